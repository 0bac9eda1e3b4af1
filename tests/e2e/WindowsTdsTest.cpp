/*
 * Runs the Windows build under Wine against a real T-SQL server through ODBC and FreeTDS, and
 * skips when no server is named. SetUp writes an odbc.ini data source for that server and puts the
 * login's password into the tool's environment. It then rebuilds dbo.System with a single row
 * whose Rev is NULL. The admin helper runs each statement over its own connection as the
 * administrator and returns the result rows as text, which the tests compare after running the
 * tool. Expected output is turned into Windows line endings through windowsLines.
 */
#include "support/Expected.h"
#include "support/KestruneFixture.h"

#include <sql.h>
#include <sqlext.h>

#include <cstdlib>

// The 64-bit Kestrune.exe under Wine against a real T-SQL server: Wine's
// ODBC layer hands the calls to this machine's unixODBC and FreeTDS. The
// server, and a database whose owner is the login the tool uses by default,
// are named by KESTRUNE_TEST_TDS_SERVER, _PORT, _DATABASE, _PASSWORD (the
// login's), _ADMIN_USER and _ADMIN_PASSWORD; scripts/test-windows provides
// them. Without them the tests are skipped.
namespace {

// An unset variable reads as empty, which SetUp takes as the signal to skip.
std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// FreeTDS keeps the braces of a braced connection-string value as part of
// it, so the administrator's name and password go in as they are: they must
// hold no character that ends or starts a value.
std::string plain(const std::string& value) {
  // This records a non-fatal failure only; the value is still returned and used.
  if (value.find_first_of(";{}") != std::string::npos) ADD_FAILURE() << "unusable in a connection string: " << value;
  return value;
}

// Each "\n" gains a "\r" in front, so "a\nb\n" becomes "a\r\nb\r\n"; text that already holds
// "\r\n" would end up with a doubled "\r".
std::string windowsLines(const std::string& text) {
  std::string lines;
  for (char c : text) {
    if (c == '\n') lines.push_back('\r');
    lines.push_back(c);
  }
  return lines;
}

class WindowsTds : public KestruneTest {
 protected:
  void SetUp() override {
    KestruneTest::SetUp();
    keepLineBreaks_ = true;
    server_ = variable("KESTRUNE_TEST_TDS_SERVER");
    // Skipping inside SetUp ends SetUp there, and the test body is not run.
    if (server_.empty()) GTEST_SKIP() << "KESTRUNE_TEST_TDS_SERVER is not set";
    port_ = variable("KESTRUNE_TEST_TDS_PORT");
    database_ = variable("KESTRUNE_TEST_TDS_DATABASE");
    // TDS_ODBC_DRIVER is pasted between string literals at compile time, so it must expand to a
    // string literal; the UTF-8 client charset lets non-ASCII values such as the umlaut in the
    // dump test survive the round trip.
    writeFile(path("odbc.ini"), "[OrvaneCS]\n"
              "Driver = " TDS_ODBC_DRIVER "\n"
              "Server = " + server_ + "\n"
              "Port = " + port_ + "\n"
              "Database = " + database_ + "\n"
              "TDS_Version = 7.4\n"
              "ClientCharset = UTF-8\n");
    // Only the login's password reaches the tool; the administrator's credentials stay in this
    // test process.
    environment_["KESTRUNE_DATABASE_PASSWORD"] = variable("KESTRUNE_TEST_TDS_PASSWORD");
    // EventAudit is dropped before System, and System is built anew, so each test starts with no
    // audit table and Rev NULL.
    admin("IF OBJECT_ID('dbo.EventAudit') IS NOT NULL DROP TABLE dbo.EventAudit");
    admin("IF OBJECT_ID('dbo.System') IS NOT NULL DROP TABLE dbo.System");
    admin("CREATE TABLE dbo.System (SystemID int NOT NULL PRIMARY KEY, Name varchar(40), Rev int)");
    admin("INSERT INTO dbo.System VALUES (1, 'Orvane', NULL)");
  }

  // One batch as the server's administrator, in the test's database; its
  // result rows as "|"-joined lines.
  std::string admin(const std::string& sql) {
    // Same server, port, database and TDS settings as odbc.ini, but as a connection string without
    // a data source, carrying the administrator's credentials.
    std::string connection = "DRIVER=" TDS_ODBC_DRIVER ";SERVER=" + server_ + ";PORT=" + port_ +
                             ";DATABASE=" + database_ + ";TDS_Version=7.4;ClientCharset=UTF-8;UID=" +
                             plain(variable("KESTRUNE_TEST_TDS_ADMIN_USER")) +
                             ";PWD=" + plain(variable("KESTRUNE_TEST_TDS_ADMIN_PASSWORD"));
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    std::string rows;
    // Success, success with info and SQL_NO_DATA all count as fine; SQL_NO_DATA is needed because
    // a batch that touches no rows, such as a conditional DROP of a missing table, returns it. Any
    // other result records the first diagnostic record together with the SQL.
    auto failed = [&](SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const char* what) {
      if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA) return false;
      SQLCHAR state[6] = {}, message[1024] = {};
      SQLINTEGER native = 0;
      SQLSMALLINT length = 0;
      SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length);
      ADD_FAILURE() << what << " for " << sql << ": " << state << " " << message;
      return true;
    };
    // The && chain stops at the first failing call, so no later call runs on a handle that was
    // never allocated.
    if (!failed(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_HANDLE_ENV, env, "SQLAllocHandle") &&
        !failed(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
                SQL_HANDLE_ENV, env, "SQLSetEnvAttr") &&
        !failed(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_HANDLE_ENV, env, "SQLAllocHandle") &&
        !failed(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(connection.data()), SQL_NTS, nullptr,
                                 0, nullptr, SQL_DRIVER_NOPROMPT),
                SQL_HANDLE_DBC, dbc, "SQLDriverConnect")) {
      if (!failed(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_HANDLE_DBC, dbc, "SQLAllocHandle") &&
          !failed(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS),
                  SQL_HANDLE_STMT, stmt, "SQLExecDirect")) {
        SQLSMALLINT columns = 0;
        if (!failed(SQLNumResultCols(stmt, &columns), SQL_HANDLE_STMT, stmt, "SQLNumResultCols")) {
          SQLRETURN rc;
          // A statement without a result set reports zero columns and skips fetching; the loop
          // ends on SQL_NO_DATA or on an error.
          while (columns > 0 && SQL_SUCCEEDED(rc = SQLFetch(stmt))) {
            for (SQLUSMALLINT i = 1; i <= columns; ++i) {
              // A longer value comes back cut to 255 bytes with a success-with-info result, which
              // failed accepts, so the row holds the shortened text.
              char value[256] = {};
              SQLLEN indicator = 0;
              if (failed(SQLGetData(stmt, i, SQL_C_CHAR, value, sizeof value, &indicator), SQL_HANDLE_STMT, stmt,
                         "SQLGetData")) {
                // Only the column loop is left; the row is still closed with "\n".
                break;
              }
              rows += (i > 1 ? "|" : "") + std::string(indicator == SQL_NULL_DATA ? "NULL" : value);
            }
            rows += "\n";
          }
        }
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
      }
      SQLDisconnect(dbc);
    }
    // The null checks cover a chain that stopped before these handles were allocated.
    if (dbc) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    if (env) SQLFreeHandle(SQL_HANDLE_ENV, env);
    return rows;
  }

  std::string server_, port_, database_;
};

}  // namespace

TEST_F(WindowsTds, StartDumpStopThroughWineAndFreeTds) {
  RunResult started = run({"/startaudit"});
  EXPECT_EQ(started.status, 0) << started.err;
  EXPECT_EQ(started.out, windowsLines(kBanner + "Auditing started.\n"));
  EXPECT_EQ(admin("SELECT Rev FROM dbo.System"), "1\n");

  // AuditID is left out, so the server numbers the rows 1 and 2, as the dump expects.
  admin("INSERT INTO dbo.EventAudit (AuditDate, EventID, WinUser, WinComputer, LogonUser)"
        " VALUES ('2026-12-15 14:30:05', 7, 'WinU', 'PC-15', 'Müller')");
  admin("INSERT INTO dbo.EventAudit (AuditDate, EventID) VALUES ('2026-01-02 00:00:00', 3)");
  RunResult dumped = run({"/dumpaudit", "audit.txt"});
  EXPECT_EQ(dumped.status, 0) << dumped.err;
  EXPECT_EQ(dumped.out, windowsLines(kBanner + "Audit file dumped.\n"));
  // The dump uses tab-separated fields with CRLF line ends, writes dates as month/day/year with
  // 12-hour time, drops the time when it is midnight, and turns NULL columns into empty fields.
  EXPECT_EQ(readFile(path("audit.txt")),
            "AuditID\tAuditDate\tEventID\tWinUser\tWinComputer\tLogonUser\r\n"
            "1\t12/15/2026 2:30:05 PM\t7\tWinU\tPC-15\tMüller\r\n"
            "2\t1/2/2026\t3\t\t\t\r\n");

  RunResult stopped = run({"/stopaudit"});
  EXPECT_EQ(stopped.status, 0) << stopped.err;
  EXPECT_EQ(stopped.out, windowsLines(kBanner + "Auditing stopped.\n"));
  EXPECT_EQ(admin("SELECT Rev FROM dbo.System"), "NULL\n");
  EXPECT_EQ(admin("SELECT COUNT(*) FROM sys.tables WHERE name = 'eventaudit'"), "0\n");
}

// A wrong password must fail like a closed System table on stdout, carry the server's login
// message on stderr, and leave Rev untouched.
TEST_F(WindowsTds, ARejectedLoginIsTheServersMessageAndNeverShowsThePassword) {
  const std::string password = "Wrong#Pass-4711";
  RunResult result = run({"/stopaudit"}, {.environment = {{"KESTRUNE_DATABASE_PASSWORD", password}}});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, windowsLines(kBanner + kClosedSystemTable));
  EXPECT_NE(result.err.find("Login failed for user \"orvaneprog\""), std::string::npos) << result.err;
  // rfind with start position 0 matches only at the beginning, so this checks that stderr begins
  // with the tool's prefix.
  EXPECT_EQ(result.err.rfind("Kestrune: ", 0), 0u) << result.err;
  EXPECT_EQ((result.out + result.err).find(password), std::string::npos);
  EXPECT_EQ(admin("SELECT Rev FROM dbo.System"), "NULL\n");
}
