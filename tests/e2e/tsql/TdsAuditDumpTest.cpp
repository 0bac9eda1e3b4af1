#include "support/Expected.h"
#include "support/Interruptions.h"
#include "support/TdsFixture.h"
#include "support/TdsServerTexts.h"

// /dumpaudit of what a T-SQL server holds: real datetime values, the
// server's own ordering, and text as the driver hands it over.
namespace {

const std::string kHeader = "AuditID\tAuditDate\tEventID\tWinUser\tWinComputer\tLogonUser\r\n";

class TdsAuditDump : public TdsTest {
 protected:
  void SetUp() override {
    TdsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    createTdsEventAudit();
    execute(
        "SET IDENTITY_INSERT dbo.EventAudit ON;"
        " INSERT INTO dbo.EventAudit (AuditID, AuditDate, EventID, WinUser, WinComputer, LogonUser) VALUES"
        " (5, '2026-12-15 14:30:05.123', 2147483647, 'WinU', 'PC-15', 'Logon'),"
        " (1, '2026-01-02 00:00:00.997', -2147483648, NULL, NULL, NULL),"
        " (2, '2026-07-04 23:59:59.999', 0, 'tab' + CHAR(9) + 'here', '', ' padded '),"
        " (9007199254740993, '1999-12-31 09:08:07', -1, N'M\u00fcller\u20ac', 'x', NULL);"
        " SET IDENTITY_INSERT dbo.EventAudit OFF");
  }

  // The dump of the rows above, with `user` as the bytes WinUser of the last row becomes.
  static std::string expectedDump(const std::string& user) {
    return kHeader +
           "1\t01/02/2026\t-2147483648\t\t\t\r\n"         // .997 past midnight is still midnight
           "2\t07/05/2026\t0\ttab\there\t\t padded \r\n"  // .999 is rounded up to the next day by the server
           "5\t12/15/2026 14:30:05\t2147483647\tWinU\tPC-15\tLogon\r\n"
           "9007199254740993\t12/31/1999 09:08:07\t-1\t" + user + "\tx\t\r\n";
  }
};

}  // namespace

TEST_F(TdsAuditDump, WritesEveryRowByteForByteAsFreeTdsHandsItOver) {
  struct Case {
    const char* keywords;
    std::string user;
  } cases[] = {
      // FreeTDS's default client character set is ISO-8859-1: the euro sign has no place there.
      {"", "M\xFCller?"},
      {"ClientCharset = UTF-8\n", "M\xC3\xBCller\xE2\x82\xAC"},
      {"ClientCharset = CP1252\n", "M\xFCller\x80"},
  };
  for (const Case& c : cases) {
    defineTdsDataSource(c.keywords);
    RunResult result = run({"/DumpAudit"});
    EXPECT_EQ(result.status, 0) << c.keywords << result.err;
    EXPECT_EQ(result.out, kBanner + "Audit file dumped.\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(readFile(path("EventAudit.txt")), expectedDump(c.user)) << c.keywords;
  }
}

TEST_F(TdsAuditDump, FailedDumpLeavesThePreviousFileAndNoTemporary) {
  struct Case {
    const char* setUp;
    std::string error;
  } cases[] = {
      {"ALTER TABLE dbo.EventAudit DROP COLUMN LogonUser", "Error: qryWork: Field 'LogonUser' not found\n"},
      {"DROP TABLE dbo.EventAudit", "Error: " + server_says::kNoEventAuditToRead + "\n"},
  };
  for (const Case& c : cases) {
    execute(c.setUp);
    writeFile(path("EventAudit.txt"), "the previous dump\r\n");
    RunResult result = run({"/dumpaudit"});
    EXPECT_EQ(result.status, 2) << c.setUp;
    EXPECT_EQ(result.out, kBanner + c.error);
    EXPECT_EQ(readFile(path("EventAudit.txt")), "the previous dump\r\n");
    EXPECT_EQ(leftTemporaries(directory_), 0) << "a temporary file was left behind";
  }
}
