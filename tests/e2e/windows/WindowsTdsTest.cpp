#include "support/Expected.h"
#include "support/TdsFixture.h"
#include "support/TdsServerTexts.h"

// The 64-bit Kestrune.exe under Wine against the T-SQL server of the TDS
// suites: Wine's ODBC layer hands the calls to this machine's unixODBC and
// FreeTDS. Skipped when no server is configured (see TdsFixture.h).
using WindowsTds = TdsTest;

namespace {

// The runs' line breaks are compared as LF (see KestruneFixture.h).
std::string withLineFeeds(std::string text) {
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  return text;
}

}  // namespace

TEST_F(WindowsTds, StartDumpAndStopAsAnAdministratorRunsThem) {
  defineTdsDataSource("ClientCharset = UTF-8\n");
  RunResult started = run({"/startaudit"});
  EXPECT_EQ(started.status, 0) << started.err;
  EXPECT_EQ(started.out, kBanner + "Auditing started.\n");
  EXPECT_EQ(started.err, "");
  EXPECT_EQ(select("SELECT Rev FROM dbo.System WHERE SystemID = 1"), "1\n");

  execute("INSERT INTO dbo.EventAudit (AuditDate, EventID, WinUser, WinComputer, LogonUser)"
          " VALUES ('2026-12-15 14:30:05', 7, 'WinU', 'PC-15', N'Müller')");
  execute("INSERT INTO dbo.EventAudit (AuditDate, EventID) VALUES ('2026-01-02 00:00:00', 3)");
  // In UTF-8: by default the file would be in the ANSI code page.
  RunResult dumped =
      run({"/dumpaudit", "Übersicht.txt"}, {.environment = {{"KESTRUNE_DUMP_ENCODING", "UTF-8"}}});
  EXPECT_EQ(dumped.status, 0) << dumped.err;
  EXPECT_EQ(dumped.out, kBanner + "Audit file dumped.\n");
  EXPECT_EQ(readFile(path("Übersicht.txt")),
            "AuditID\tAuditDate\tEventID\tWinUser\tWinComputer\tLogonUser\r\n"
            "1\t12/15/2026 2:30:05 PM\t7\tWinU\tPC-15\tMüller\r\n"
            "2\t1/2/2026\t3\t\t\t\r\n");

  RunResult stopped = run({"/stopaudit"});
  EXPECT_EQ(stopped.status, 0) << stopped.err;
  EXPECT_EQ(stopped.out, kBanner + "Auditing stopped.\n");
  EXPECT_EQ(select("SELECT count(*) FROM sys.tables WHERE name = 'EventAudit'"), "0\n");
  EXPECT_EQ(select("SELECT Rev FROM dbo.System WHERE SystemID = 1"), "NULL\n");
}

TEST_F(WindowsTds, RejectedLoginIsTheServersMessageAndNeverShowsThePassword) {
  const std::string wrong = "Not-the-password-42";
  RunResult result = run({"/stopaudit"}, {.environment = {{"KESTRUNE_DATABASE_PASSWORD", wrong}}});
  EXPECT_EQ(result.status, 2);
  // Standard error is a pipe: no one could answer a box.
  EXPECT_EQ(result.err, "Kestrune: " + withLineFeeds(server_says::kLoginFailed) + ".\n");
  EXPECT_EQ(result.out, kBanner + kClosedSystemTable);
  std::string everything = result.out + result.err;
  EXPECT_EQ(everything.find(wrong), std::string::npos);
  EXPECT_EQ(everything.find(kPassword), std::string::npos);
  EXPECT_EQ(select("SELECT Rev FROM dbo.System WHERE SystemID = 1"), "NULL\n");
}
