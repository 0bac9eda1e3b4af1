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

TEST_F(TdsAuditDump, WritesEveryRowByteForByteWhateverTheClientCharset) {
  // Text is fetched as UTF-16 and written as UTF-8: FreeTDS's client
  // character set (ISO-8859-1 unless the data source names one, with no
  // place for the euro sign) no longer shows in the file.
  for (const char* keywords : {"", "ClientCharset = UTF-8\n", "ClientCharset = CP1252\n", "ClientCharset = ISO-8859-1\n"}) {
    defineTdsDataSource(keywords);
    RunResult result = run({"/DumpAudit"});
    EXPECT_EQ(result.status, 0) << keywords << result.err;
    EXPECT_EQ(result.out, kBanner + "Audit file dumped.\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(readFile(path("EventAudit.txt")), expectedDump("M\xC3\xBCller\xE2\x82\xAC")) << keywords;
  }
}

namespace {

// The characters of one text in columns of three code pages: the server
// keeps what each column's code page holds and stores "?" for the rest.
class TdsDumpEncoding : public TdsTest {
 protected:
  void SetUp() override {
    TdsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    createCollatedEventAudit();
    for (int row = 1; row <= 2; ++row) {
      execute("INSERT INTO dbo.EventAudit (AuditDate, EventID, WinUser, WinComputer, LogonUser) VALUES"
              " ('2026-12-15 14:30:05', " + std::to_string(row) + ", " + kText + ", " + kText + ", " + kText + ")");
    }
  }

  static inline const std::string kText = "N'\u20ac \u00fc \u0142 \u015b \u017c \u0416\u0436'";
};

}  // namespace

TEST_F(TdsDumpEncoding, EveryColumnsCharactersReachTheFileWhateverTheClientCharset) {
  ASSERT_EQ(select("SELECT WinUser, WinComputer, LogonUser FROM dbo.EventAudit WHERE EventID = 1"),
            "\u20ac \u00fc \u0142 \u015b \u017c ??|\u20ac ? ? ? ? \u0416\u0436|\u20ac \u00fc ? ? ? ??\n");
  struct Case {
    const char* encoding;
    std::string polish, cyrillic, latin, warning;
  } cases[] = {
      {"UTF-8", "\xE2\x82\xAC \xC3\xBC \xC5\x82 \xC5\x9B \xC5\xBC ??", "\xE2\x82\xAC ? ? ? ? \xD0\x96\xD0\xB6",
       "\xE2\x82\xAC \xC3\xBC ? ? ? ??", ""},
      // Code page 1250 has every Polish letter and no Cyrillic one.
      {"CP1250", "\x80 \xFC \xB3 \x9C \xBF ??", "\x80 ? ? ? ? ??", "\x80 \xFC ? ? ? ??",
       "kestrune: warning: 2 values held characters that CP1250 cannot hold; they are written as \"?\"\n"},
  };
  for (const Case& c : cases) {
    std::string line = "\t12/15/2026 14:30:05\t%\t" + c.polish + "\t" + c.cyrillic + "\t" + c.latin + "\r\n";
    std::string expected = "AuditID\tAuditDate\tEventID\tWinUser\tWinComputer\tLogonUser\r\n";
    for (const char* row : {"1", "2"}) {
      std::string rowLine = line;
      rowLine.replace(rowLine.find('%'), 1, row);
      expected += row + rowLine;
    }
    for (const char* keywords : {"", "ClientCharset = UTF-8\n", "ClientCharset = CP1252\n", "ClientCharset = ISO-8859-1\n"}) {
      defineTdsDataSource(keywords);
      RunResult result = run({"/dumpaudit"}, {.environment = {{"KESTRUNE_DUMP_ENCODING", c.encoding}}});
      EXPECT_EQ(result.status, 0) << c.encoding << " " << keywords;
      EXPECT_EQ(result.out, kBanner + "Audit file dumped.\n") << c.encoding << " " << keywords;
      EXPECT_EQ(result.err, c.warning) << c.encoding << " " << keywords;
      EXPECT_EQ(readFile(path("EventAudit.txt")), expected) << c.encoding << " " << keywords;
    }
  }
}
