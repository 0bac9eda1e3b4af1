#include "support/Expected.h"
#include "support/Interruptions.h"
#include "support/KestruneFixture.h"
#include "support/WineTexts.h"

#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>

// Ctrl-C during a dump of Kestrune.exe under Wine, which hands a SIGINT of
// the process to its console control handlers as CTRL_C_EVENT.
namespace {

using namespace std::chrono_literals;

// The process running Kestrune.exe in `directory`: Wine starts it as a
// process of its own, beside the launcher the test started.
int windowsProcessIn(const std::string& directory) {
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return -1;
  int found = -1;
  while (dirent* entry = ::readdir(proc)) {
    std::string pid = entry->d_name;
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    char cwd[4096];
    ssize_t length = ::readlink(("/proc/" + pid + "/cwd").c_str(), cwd, sizeof cwd - 1);
    if (length <= 0 || std::string(cwd, static_cast<std::size_t>(length)) != directory) continue;
    std::ifstream in("/proc/" + pid + "/cmdline", std::ios::binary);
    std::string command((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (command.find("Kestrune.exe") != std::string::npos && command.find("start.exe") == std::string::npos &&
        command.find("cmd.exe") == std::string::npos) {
      found = std::stoi(pid);
    }
  }
  ::closedir(proc);
  return found;
}

}  // namespace

// A dump of a million rows over a previous file, long enough to be caught
// while it writes.
class WindowsInterrupt : public KestruneTest {
 protected:
  void SetUp() override {
    KestruneTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    createEventAudit();
    dbo("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000)"
        " INSERT INTO EventAudit SELECT i, datetime(1764547200 + i * 37, 'unixepoch'), i % 97, 'user', 'PC', 'l'"
        " FROM n");
    writeFile(path("EventAudit.txt"), "the previous dump\r\n");
  }

  void signalKestrune(int signal) {
    int windowsProcess = windowsProcessIn(directory_);
    EXPECT_GT(windowsProcess, 0) << "no Kestrune.exe process found";
    if (windowsProcess > 0) ::kill(windowsProcess, signal);
  }
};

// An interrupted run ends with STATUS_CONTROL_C_EXIT, as Windows ends a
// program on Ctrl-C; Wine's launcher passes on its low byte.
constexpr unsigned kControlCExit = 0xC000013A;

TEST_F(WindowsInterrupt, CtrlCDuringADumpRemovesTheTemporaryFile) {
  StartedRun started = start({"/dumpaudit"});
  Watchdog watchdog(started, 180s);
  EXPECT_NE(waitForDumpData(directory_, "EventAudit.txt", 120s), "") << "the dump wrote nothing";
  signalKestrune(SIGINT);
  RunResult result = finish(started);
  EXPECT_FALSE(watchdog.fired()) << "the run did not end";
  EXPECT_EQ(result.status, static_cast<int>(kControlCExit & 0xFF));
  EXPECT_EQ(result.out, kBanner) << "no success line";
  EXPECT_EQ(readFile(path("EventAudit.txt")), "the previous dump\r\n");
  EXPECT_EQ(leftTemporaries(directory_), 0) << "a temporary file was left behind";
}

// What taskkill /F does: the process ends at once, no handler runs. The
// temporary file, hidden while it is written, goes with the process all the
// same, as the system removes it when its handle is closed.
TEST_F(WindowsInterrupt, AForcedEndLeavesNoHiddenTemporaryFileBehind) {
  StartedRun started = start({"/dumpaudit"});
  Watchdog watchdog(started, 180s);
  std::string temporary = waitForDumpData(directory_, "EventAudit.txt", 120s);
  EXPECT_NE(temporary, "") << "the dump wrote nothing";
  RunResult shown = runShell("wine attrib " + shellWord(temporary));
  EXPECT_NE(attributeLetters(shown.out).find('H'), std::string::npos)
      << "the temporary file is not hidden: " << shown.out;
  signalKestrune(SIGKILL);
  RunResult result = finish(started);
  EXPECT_FALSE(watchdog.fired()) << "the run did not end";
  EXPECT_EQ(result.out, kBanner) << "no success line";
  EXPECT_EQ(readFile(path("EventAudit.txt")), "the previous dump\r\n");
  // Wine's server closes the process's handles once it has seen it go.
  for (auto end = std::chrono::steady_clock::now() + 10s;
       leftTemporaries(directory_) != 0 && std::chrono::steady_clock::now() < end;) {
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(leftTemporaries(directory_), 0) << "a temporary file was left behind";
}

// What a batch file sees: cmd's ERRORLEVEL after a dump interrupted at its
// console, the status as a signed number.
TEST_F(WindowsInterrupt, CmdSeesTheControlCExitStatus) {
  std::thread console([&] {
    runShell("wine cmd /v:on /c " + shellWord(windowsPath(program_.back()) + " /dumpaudit & echo status=!ERRORLEVEL!") +
             " >cmd.txt 2>&1 </dev/null");
  });
  EXPECT_NE(waitForDumpData(directory_, "EventAudit.txt", 120s), "") << "the dump wrote nothing";
  signalKestrune(SIGINT);
  console.join();
  EXPECT_EQ(readFile(path("cmd.txt")), windowsLines(kBanner) + "status=" + std::to_string(static_cast<int>(kControlCExit)) + "\r\n");
  EXPECT_EQ(readFile(path("EventAudit.txt")), "the previous dump\r\n");
  EXPECT_EQ(leftTemporaries(directory_), 0) << "a temporary file was left behind";
}
