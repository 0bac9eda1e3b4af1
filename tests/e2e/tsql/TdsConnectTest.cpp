/*
 * End-to-end tests of logging in to a T-SQL server through FreeTDS. They cover a rejected
 * password, which must never appear in the output or the trace, an unknown database, a login over
 * required encryption, and a password with non-ASCII characters. Each run reads its credentials
 * and data source from the environment and the fixture's odbc.ini, and failures end with status 2.
 */
#include "support/Expected.h"
#include "support/TdsFixture.h"
#include "support/TdsServerTexts.h"

// Logging in to a T-SQL server: refusals as the server words them, and
// encryption where the server offers it.
using TdsConnect = TdsTest;

TEST_F(TdsConnect, RejectedLoginIsReportedWithEveryRecordAndNeverShowsThePassword) {
  const std::string wrong = "Not-the-password-42";
  RunOptions options{.environment = {{"KESTRUNE_DATABASE_PASSWORD", wrong}, {"KESTRUNE_TRACE_SQL", path("trace.sql")}}};

  RunResult stop = run({"/stopaudit"}, options);
  EXPECT_EQ(stop.status, 2);
  // /stopaudit reports the login failure on stderr and only then prints the closed-table message.
  // /startaudit reports it as an Error line on stdout.
  EXPECT_EQ(stop.err, "kestrune: " + server_says::kLoginFailed + ".\n");
  EXPECT_EQ(stop.out, kBanner + kClosedSystemTable);

  RunResult start = run({"/startaudit"}, options);
  EXPECT_EQ(start.status, 2);
  EXPECT_EQ(start.out, kBanner + "Error: " + server_says::kLoginFailed + "\n");

  // Both runs' output and the trace are joined into one string, so a single search covers every
  // place the password could leak.
  std::string everything = stop.out + stop.err + start.out + start.err + readFile(path("trace.sql"));
  EXPECT_EQ(everything.find(wrong), std::string::npos);
  EXPECT_EQ(everything.find(kPassword), std::string::npos);
  // Rev is still NULL, so neither run changed the System row.
  EXPECT_EQ(select("SELECT Rev FROM dbo.System WHERE SystemID = 1"), "NULL\n");
}

TEST_F(TdsConnect, UnknownDatabaseIsReported) {
  // The second argument names the database the data source points to.
  defineTdsDataSource("", "nosuchdb");
  RunResult result = run({"/stopaudit"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "kestrune: " + server_says::kNoSuchDatabase + ".\n");
  EXPECT_EQ(result.out, kBanner + kClosedSystemTable);
}

TEST_F(TdsConnect, SwitchAndDumpWorkOverAnEncryptedLogin) {
  if (!server_->tls) GTEST_SKIP() << "the T-SQL server offers no TLS: set KESTRUNE_TEST_TDS_TLS=1 for one that does";
  // FreeTDS refuses to go on unencrypted when encryption is required.
  defineTdsDataSource("Encryption = require\n");
  RunResult start = run({"/startaudit"});
  EXPECT_EQ(start.out, kBanner + "Auditing started.\n") << start.err;
  execute("INSERT INTO dbo.EventAudit (EventID, AuditDate) VALUES (7, '2026-12-16 10:11:12')");
  RunResult dump = run({"/dumpaudit"});
  EXPECT_EQ(dump.out, kBanner + "Audit file dumped.\n") << dump.err;
  // The dump produced over the encrypted login matches, byte for byte, one produced without
  // encryption.
  EXPECT_EQ(readFile(path("EventAudit.txt")),
            "AuditID\tAuditDate\tEventID\tWinUser\tWinComputer\tLogonUser\r\n1\t12/16/2026 10:11:12\t7\t\t\t\r\n");
  RunResult stop = run({"/stopaudit"});
  EXPECT_EQ(stop.out, kBanner + "Auditing stopped.\n") << stop.err;
}

TEST_F(TdsConnect, APasswordBeyondAsciiArrivesIntactWithoutAClientCharset) {
  // The login's name and password go to the driver as UTF-16: read in
  // FreeTDS's default ISO-8859-1, the UTF-8 bytes of "\u00e4" would be two
  // other characters.
  const std::string login = "kpw_" + database_, password = "P\u00e4ssw\u00f6rd1!";
  executeAsAdministrator("CREATE LOGIN [" + login + "] WITH PASSWORD = N'" + password + "', DEFAULT_DATABASE = [" +
                         database_ + "]");
  createTdsEventAudit();
  execute("INSERT INTO dbo.EventAudit (EventID, AuditDate) VALUES (7, '2026-12-16 10:11:12')");
  execute("CREATE USER [" + login + "] FOR LOGIN [" + login + "]");
  // The new login is only granted SELECT, which is enough for /dumpaudit, since it reads System
  // and EventAudit.
  execute("GRANT SELECT ON dbo.System TO [" + login + "]; GRANT SELECT ON dbo.EventAudit TO [" + login + "]");
  RunResult result = run({"/dumpaudit"}, {.environment = {{"KESTRUNE_DATABASE_USER", login},
                                                          {"KESTRUNE_DATABASE_PASSWORD", password}}});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, kBanner + "Audit file dumped.\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(readFile(path("EventAudit.txt")),
            "AuditID\tAuditDate\tEventID\tWinUser\tWinComputer\tLogonUser\r\n1\t12/16/2026 10:11:12\t7\t\t\t\r\n");
  disconnect();
  executeAsAdministrator("DROP LOGIN [" + login + "]");
}
