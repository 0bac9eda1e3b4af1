#include "support/Expected.h"
#include "support/Interruptions.h"
#include "support/TdsFixture.h"
#include "support/TdsServerTexts.h"

#include <csignal>

// A run from a scheduler against a T-SQL server that is slow, goes away,
// or is interrupted: it ends, says why, and leaves no debris.
namespace {

using namespace std::chrono_literals;

class TdsUnattended : public TdsTest {
 protected:
  // About a million audit rows, made by doubling: more than the socket
  // buffers hold, so the server is still sending while the dump runs.
  void fillEventAudit() {
    createTdsEventAudit();
    execute("INSERT INTO dbo.EventAudit (AuditDate, EventID, WinUser, WinComputer, LogonUser)"
            " VALUES ('2026-12-01 08:00:00', 1, 'user', 'PC-1', 'logon')");
    for (int i = 0; i < 20; ++i) {
      execute("INSERT INTO dbo.EventAudit (AuditDate, EventID, WinUser, WinComputer, LogonUser)"
              " SELECT DATEADD(second, AuditID, AuditDate), EventID + 1, WinUser, WinComputer, LogonUser"
              " FROM dbo.EventAudit");
    }
  }

  // Runs /dumpaudit and, once rows are being written, does `act` to it.
  template <typename Act>
  RunResult dumpAndThen(Act act) {
    writeFile(path("EventAudit.txt"), "the previous dump\r\n");
    StartedRun started = start({"/dumpaudit"});
    Watchdog watchdog(started, 180s);
    EXPECT_NE(waitForDumpData(directory_, "EventAudit.txt"), "") << "the dump wrote nothing";
    act(started);
    RunResult result = finish(started);
    EXPECT_FALSE(watchdog.fired()) << "the run did not end";
    EXPECT_EQ(readFile(path("EventAudit.txt")), "the previous dump\r\n");
    EXPECT_EQ(leftTemporaries(directory_), 0) << "a temporary file was left behind";
    return result;
  }
};

}  // namespace

TEST_F(TdsUnattended, StatementTimeoutCancelsADropThatWaitsForALock) {
  ASSERT_EQ(run({"/startaudit"}).status, 0);
  // Another session is in the middle of writing to the audit table.
  execute("BEGIN TRANSACTION; INSERT INTO dbo.EventAudit (EventID) VALUES (1)");
  StartedRun started = start({"/stopaudit"}, {.environment = {{"KESTRUNE_DATABASE_QUERY_TIMEOUT", "2"}}});
  Watchdog watchdog(started, 60s);
  RunResult result = finish(started);
  EXPECT_FALSE(watchdog.fired()) << "the drop was still waiting after a minute";
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, kBanner + "Error: " + server_says::kQueryTimeout + "\n");
  // The switch went off first, as always; the table is still there. (This
  // server does not cancel a statement waiting for a lock when asked to, and
  // drops the table once the other session lets go; SQL Server does cancel.)
  EXPECT_EQ(select("SELECT Rev FROM dbo.System WHERE SystemID = 1"), "NULL\n");
  EXPECT_EQ(select("SELECT count(*) FROM sys.tables WHERE name = 'EventAudit'"), "1\n");
  execute("ROLLBACK");
}

TEST_F(TdsUnattended, InterruptedDumpRemovesItsTemporaryFileAndEndsByTheSignal) {
  fillEventAudit();
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    RunResult result = dumpAndThen([signal](const StartedRun& started) { ::kill(started.pid, signal); });
    EXPECT_EQ(result.signal, signal) << result.err;
    EXPECT_EQ(result.out, kBanner) << "no success line";
  }
}

TEST_F(TdsUnattended, ConnectionLostMidDumpIsReportedAndKeepsThePreviousFile) {
  fillEventAudit();
  // Held still while its session is ended, so that the server cannot have
  // sent the last row first; the rows in the socket buffers come, then the end.
  RunResult result = dumpAndThen([this](const StartedRun& started) {
    ::kill(started.pid, SIGSTOP);
    endOtherSessions();
    ::kill(started.pid, SIGCONT);
  });
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, kBanner + "Error: " + server_says::kConnectionLost + "\n");
}
