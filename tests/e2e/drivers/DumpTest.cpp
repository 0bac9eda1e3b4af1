#include "support/DriverFixture.h"
#include "support/Expected.h"
#include "support/Interruptions.h"

#include <csignal>

// /DumpAudit where both drivers' databases behave alike: a failed or an
// interrupted dump leaves the previous file as it was, and nothing else.
using Dump = DriverTest;
INSTANTIATE_ON_EACH_DRIVER(Dump);

using namespace std::chrono_literals;

TEST_P(Dump, FailedDumpLeavesThePreviousFileAndNoTemporary) {
  struct Case {
    const char* setUp;
    std::string error;
  } cases[] = {
      {"ALTER TABLE dbo.EventAudit DROP COLUMN LogonUser", "Error: qryWork: Field 'LogonUser' not found\n"},
      {"DROP TABLE dbo.EventAudit", "Error: " + dialect().noEventAuditToRead + "\n"},
  };
  for (const Case& c : cases) {
    sql("DROP TABLE IF EXISTS dbo.EventAudit");
    createAuditTable();
    insertAuditRows("(1, '2026-01-02 03:04:05', 1, 'a', 'b', 'c')");
    sql(c.setUp);
    writeFile(path("EventAudit.txt"), "the previous dump\r\n");
    RunResult result = run({"/dumpaudit"});
    EXPECT_EQ(result.status, 2) << c.setUp;
    EXPECT_EQ(result.out, kBanner + c.error);
    EXPECT_EQ(readFile(path("EventAudit.txt")), "the previous dump\r\n");
    EXPECT_EQ(filesLeft({"EventAudit.txt"}), Names{}) << "a temporary file was left behind";
  }
}

TEST_P(Dump, InterruptedOrKilledDumpLeavesThePreviousFileAndEndsByTheSignal) {
  if (const std::string& why = whyUnnamedFilesOfARunCannotBeSeen(); !why.empty()) GTEST_SKIP() << why;
  fillAuditTable();
  // The run removes its temporary file on the first three; on SIGKILL the
  // system does, as the file has no name.
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    writeFile(path("EventAudit.txt"), "the previous dump\r\n");
    StartedRun started = start({"/dumpaudit"});
    Watchdog watchdog(started, 180s);
    EXPECT_NE(waitForDumpData(directory_, "EventAudit.txt"), "") << "the dump wrote nothing";
    ::kill(started.pid, signal);
    RunResult result = finish(started);
    EXPECT_FALSE(watchdog.fired()) << "the run did not end";
    EXPECT_EQ(result.signal, signal) << result.err;
    EXPECT_EQ(result.status, 128 + signal);
    EXPECT_EQ(result.out, kBanner) << "no success line";
    EXPECT_EQ(readFile(path("EventAudit.txt")), "the previous dump\r\n");
    EXPECT_EQ(filesLeft({"EventAudit.txt"}), Names{}) << "a temporary file was left behind";
  }
}
