// Dumps killed with SIGKILL at random moments: after each, the target is the
// old file or the new one, whole, whether the dump replaced a file or made
// a new one.

#include "support/DumpActors.h"
#include "support/Expected.h"
#include "support/KestruneFixture.h"

#include <chrono>
#include <csignal>
#include <random>
#include <thread>
#include <unistd.h>

namespace {

const std::string kPrevious = "the previous dump\r\n";
// Two of the writer's buffers' worth.
constexpr int kRows = 200, kWidth = 10000;
// Four parts of 25 kills each, which CTest may run side by side.
constexpr int kKillsPerPart = 25;

class DumpCrash : public KestruneTest, public ::testing::WithParamInterface<int> {};

}  // namespace

TEST_P(DumpCrash, AKilledDumpLeavesTheOldFileOrTheNewOneWhole) {
  dbo(kWideEventAudit);
  dbo(auditRowsStatement(kRows, kWidth));
  ::mkdir(path("out").c_str(), 0755);
  const std::string file = path("out/EventAudit.txt"), complete = dumpOfRows(kRows, kWidth);

  // A run killed never gets to a sanitizer's leak check, whose slower
  // allocations it need not pay for either.
  const RunOptions options = {.environment = {{"ASAN_OPTIONS", "exitcode=99:detect_leaks=0"}}};
  // How long a whole dump takes here, so that the kills fall anywhere in it.
  auto started = std::chrono::steady_clock::now();
  RunResult whole = run({"/dumpaudit", file}, options);
  auto duration = std::chrono::steady_clock::now() - started;
  ASSERT_EQ(whole.out, kBanner + "Audit file dumped.\n");
  ASSERT_EQ(readFile(file), complete);

  std::mt19937 random(static_cast<unsigned>(GetParam()) * 7919u + 1);
  std::uniform_int_distribution<long long> moment(
      0, std::chrono::duration_cast<std::chrono::microseconds>(duration).count() * 6 / 5);
  int leftBehind = 0;
  for (int kill = 0; kill < kKillsPerPart; ++kill) {
    bool replacing = kill % 2 == 0;
    for (const std::string& name : namesIn(path("out"))) ::unlink(path("out/" + name).c_str());
    if (replacing) writeFile(file, kPrevious);
    StartedRun run = start({"/dumpaudit", file}, options);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    ::kill(run.pid, SIGKILL);
    finish(run);
    SCOPED_TRACE("kill " + std::to_string(kill) + (replacing ? ", replacing" : ", making a new file"));
    bool there = ::access(file.c_str(), F_OK) == 0;
    std::string now = readFile(file);
    if (replacing) {
      EXPECT_TRUE(now == kPrevious || now == complete) << "the file holds " << now.size() << " bytes";
    } else {
      EXPECT_TRUE(!there || now == complete) << "the file holds " << now.size() << " bytes";
    }
    // Only a kill between naming the complete file and renaming it leaves
    // a name behind: a hidden one, holding the whole dump.
    for (const std::string& name : namesIn(path("out"))) {
      if (name == "EventAudit.txt") continue;
      ++leftBehind;
      EXPECT_EQ(name.rfind(".EventAudit.txt.", 0), 0u) << name;
      EXPECT_EQ(readFile(path("out/" + name)), complete) << name;
    }
  }
  RecordProperty("hidden_files_left", leftBehind);
}

INSTANTIATE_TEST_SUITE_P(Parts, DumpCrash, ::testing::Range(0, 4));
