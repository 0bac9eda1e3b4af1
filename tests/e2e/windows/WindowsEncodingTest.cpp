#include "support/Expected.h"
#include "support/TdsFixture.h"

// The 64-bit Kestrune.exe under Wine against the T-SQL server of the TDS
// suites, on a data source without ClientCharset: the dump is in the
// system's ANSI code page unless DumpEncoding names another encoding, and a
// password beyond ASCII reaches the server as it is. Skipped when no server
// is configured (see TdsFixture.h).
namespace {

// "€ ü ł ś ż Жж" in columns of three code pages; the server stores "?" for
// what a column's code page lacks.
class WindowsEncoding : public TdsTest {
 protected:
  void SetUp() override {
    TdsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const std::string text = "N'\u20ac \u00fc \u0142 \u015b \u017c \u0416\u0436'";
    createCollatedEventAudit();
    execute("INSERT INTO dbo.EventAudit (AuditDate, EventID, WinUser, WinComputer, LogonUser) VALUES"
            " ('2026-12-15 14:30:05', 7, " + text + ", " + text + ", " + text + ")");
  }

  static std::string dump(const std::string& polish, const std::string& cyrillic, const std::string& latin) {
    return "AuditID\tAuditDate\tEventID\tWinUser\tWinComputer\tLogonUser\r\n"
           "1\t12/15/2026 2:30:05 PM\t7\t" + polish + "\t" + cyrillic + "\t" + latin + "\r\n";
  }
};

}  // namespace

TEST_F(WindowsEncoding, DumpIsInTheAnsiCodePageByDefaultAndInUtf8WhenAsked) {
  struct Case {
    const char* encoding;
    std::string file, warning;
  } cases[] = {
      // Wine's default locale has Windows-1252: the euro sign is 0x80, and no Polish or Cyrillic letter but the umlaut.
      {"", dump("\x80 \xFC ? ? ? ??", "\x80 ? ? ? ? ??", "\x80 \xFC ? ? ? ??"),
       "Kestrune: warning: 2 values held characters that CP1252 cannot hold; they are written as \"?\"\n"},
      {"UTF-8",
       dump("\xE2\x82\xAC \xC3\xBC \xC5\x82 \xC5\x9B \xC5\xBC ??", "\xE2\x82\xAC ? ? ? ? \xD0\x96\xD0\xB6",
            "\xE2\x82\xAC \xC3\xBC ? ? ? ??"),
       ""},
      {"CP1250", dump("\x80 \xFC \xB3 \x9C \xBF ??", "\x80 ? ? ? ? ??", "\x80 \xFC ? ? ? ??"),
       "Kestrune: warning: 1 value held characters that CP1250 cannot hold; they are written as \"?\"\n"},
  };
  for (const Case& c : cases) {
    RunResult result = run({"/dumpaudit"}, {.environment = {{"KESTRUNE_DUMP_ENCODING", c.encoding}}});
    EXPECT_EQ(result.status, 0) << c.encoding << result.err;
    EXPECT_EQ(result.out, kBanner + "Audit file dumped.\n") << c.encoding;
    EXPECT_EQ(result.err, c.warning) << c.encoding;
    EXPECT_EQ(readFile(path("EventAudit.txt")), c.file) << c.encoding;
  }
}

TEST_F(WindowsEncoding, APasswordBeyondAsciiArrivesIntact) {
  // UTF-8 bytes handed to the narrow SQLConnect would reach FreeTDS as
  // ISO-8859-1, each umlaut as two other characters.
  const std::string login = "kpw_" + database_, password = "P\u00e4ssw\u00f6rd1!";
  executeAsAdministrator("CREATE LOGIN [" + login + "] WITH PASSWORD = N'" + password + "', DEFAULT_DATABASE = [" +
                         database_ + "]");
  execute("CREATE USER [" + login + "] FOR LOGIN [" + login + "]");
  execute("GRANT SELECT ON dbo.System TO [" + login + "]; GRANT SELECT ON dbo.EventAudit TO [" + login + "]");
  RunResult result = run({"/dumpaudit"}, {.environment = {{"KESTRUNE_DATABASE_USER", login},
                                                          {"KESTRUNE_DATABASE_PASSWORD", password},
                                                          {"KESTRUNE_DUMP_ENCODING", "UTF-8"}}});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, kBanner + "Audit file dumped.\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(readFile(path("EventAudit.txt")),
            dump("\xE2\x82\xAC \xC3\xBC \xC5\x82 \xC5\x9B \xC5\xBC ??", "\xE2\x82\xAC ? ? ? ? \xD0\x96\xD0\xB6",
                 "\xE2\x82\xAC \xC3\xBC ? ? ? ??"));
  disconnect();
  executeAsAdministrator("DROP LOGIN [" + login + "]");
}

// The server's message, read wide, whatever the code page. Wine's narrow
// call would give it in UTF-8 as well, the code page the manifest asks
// for; Windows before 10 1903 ignores that and gives the ANSI code page.
TEST_F(WindowsEncoding, AServerMessageBeyondAsciiArrivesIntact) {
  const std::string user = "J\u00fcrgen\u20ac";
  RunResult result = run({"/stopaudit"}, {.environment = {{"KESTRUNE_DATABASE_USER", user},
                                                          {"KESTRUNE_MESSAGE_ENCODING", "UTF-8"}}});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("Login failed for user \"j\u00fcrgen\u20ac\""), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("\xEF\xBF\xBD"), std::string::npos) << "a character was lost: " << result.err;
}
