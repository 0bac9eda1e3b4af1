#include "support/Expected.h"
#include "support/KestruneFixture.h"
#include "support/WineTexts.h"

#include <chrono>
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Kestrune.exe as a person runs it: at a console, on a desktop that shows
// its windows. A failure while the module is created waits in a message box
// until someone answers it; where no box can be shown, it is written to the
// console instead. The desktop is an Xvfb server of the test's own; the
// console is a terminal that `script` gives the run, with standard output
// sent to a file so that only standard error stays the console.
namespace {

using namespace std::chrono_literals;


// A console run of /stopaudit, given a terminal of its own by `script`,
// ended by `timeout` should it not end by itself; its standard output and
// status go to out.txt and status.txt, the console to console.txt.
class AtAConsole : public KestruneTest {
 protected:
  std::string stopAuditAtAConsole() {
    return "timeout 120 script -qec " +
           shellWord("wine " + program_.back() + " /stopaudit >" + path("out.txt") + "; echo $? >" +
                  path("status.txt")) +
           " /dev/null </dev/null >" + path("console.txt") + " 2>&1";
  }
};

class WindowsMessageBox : public AtAConsole {
 protected:
  void SetUp() override {
    AtAConsole::SetUp();
    keepLineBreaks_ = true;
    startDisplay();
  }

  void TearDown() override {
    if (xvfb_ > 0) {
      ::kill(xvfb_, SIGTERM);
      ::waitpid(xvfb_, nullptr, 0);
    }
    AtAConsole::TearDown();
  }

  // Xvfb picks a free display and writes its number to the pipe it is given.
  void startDisplay() {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    xvfb_ = ::fork();
    if (xvfb_ == 0) {
      ::close(ready[0]);
      std::string fd = std::to_string(ready[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
      _exit(127);
    }
    ::close(ready[1]);
    std::string number;
    pollfd fd = {ready[0], POLLIN, 0};
    char chunk[16];
    ssize_t n = 0;
    while (number.find('\n') == std::string::npos && ::poll(&fd, 1, 20000) > 0 &&
           (n = ::read(ready[0], chunk, sizeof chunk)) > 0) {
      number.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(ready[0]);
    ASSERT_NE(number.find('\n'), std::string::npos) << "Xvfb did not start";
    display_ = ":" + number.substr(0, number.find('\n'));
  }

  RunResult onDisplay(const std::string& script) {
    return runShell(script, {.environment = {{"DISPLAY", display_}}});
  }

  std::string boxWindow() {
    return onDisplay("xdotool search --name '^Kestrune$'").out;
  }

  // Waits for a file the console run writes when it ends.
  bool waitForFile(const std::string& file, std::chrono::seconds limit) {
    for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
      if (!readFile(file).empty()) return true;
      std::this_thread::sleep_for(200ms);
    }
    return false;
  }

  pid_t xvfb_ = -1;
  std::string display_;
};

// The same console with no display at all, as a scheduled task or a service
// has none: the runs get no DISPLAY, so Wine can show no box.
using WindowsWithoutDisplay = AtAConsole;

}  // namespace

TEST_F(WindowsMessageBox, OpenFailureAtTheConsoleWaitsInABoxUntilItIsAnswered) {
  dbo("DROP TABLE System");
  // In the background, ended by `timeout` should nothing answer the box.
  RunResult started = onDisplay(stopAuditAtAConsole() + " &");
  ASSERT_EQ(started.status, 0) << started.err;

  RunResult found = onDisplay("timeout 60 xdotool search --sync --name '^Kestrune$'");
  ASSERT_EQ(found.status, 0) << "no window captioned Kestrune within a minute: " << found.err
                             << readFile(path("console.txt"));
  std::string window = found.out.substr(0, found.out.find('\n'));

  RunResult text = onDisplay("wine " + shellWord(KESTRUNE_WINDOWS_MESSAGE_BOX_TEXT) + " Kestrune");
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, "[SQLite]no such table: dbo.System (1)");
  // The run waits for the answer: the banner is out, nothing after it.
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(readFile(path("status.txt")), "");
  EXPECT_EQ(readFile(path("out.txt")), windowsLines(kBanner));

  RunResult answered = onDisplay("xdotool windowfocus --sync " + window + " key Return");
  EXPECT_EQ(answered.status, 0) << answered.err;
  ASSERT_TRUE(waitForFile(path("status.txt"), 60s)) << "the run did not go on after the box was answered";
  EXPECT_EQ(readFile(path("status.txt")), "2\n");
  EXPECT_EQ(readFile(path("out.txt")), windowsLines(kBanner + kClosedSystemTable));
  EXPECT_EQ(boxWindow(), "");
  // What the box showed is not written to the console as well.
  EXPECT_EQ(readFile(path("console.txt")).find("no such table"), std::string::npos);
}

// MessageBoxW answers 0 where it cannot show the box: the text goes to
// standard error, which is the console, and the run goes on.
TEST_F(WindowsWithoutDisplay, OpenFailureAtTheConsoleGoesToStandardErrorWhenNoBoxCanBeShown) {
  dbo("DROP TABLE System");
  RunResult ran = runShell(stopAuditAtAConsole());
  EXPECT_EQ(ran.status, 0) << ran.err << readFile(path("console.txt"));
  EXPECT_EQ(readFile(path("status.txt")), "2\n");
  EXPECT_EQ(readFile(path("out.txt")), windowsLines(kBanner + kClosedSystemTable));
  // Wine's console adds terminal controls of its own around what it is given.
  std::string console = readFile(path("console.txt"));
  const std::string text = "Kestrune: [SQLite]no such table: dbo.System (1)";
  EXPECT_NE(console.find(text), std::string::npos) << console;
  EXPECT_EQ(console.find(text), console.rfind(text)) << console;
}
