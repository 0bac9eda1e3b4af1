#include "support/TdsFixture.h"

#include <sql.h>
#include <sqlext.h>

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <stdexcept>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

const char* const TdsServer::kNotConfigured =
    "no T-SQL server configured: set KESTRUNE_TEST_TDS_SERVER, KESTRUNE_TEST_TDS_PORT, "
    "KESTRUNE_TEST_TDS_ADMIN_USER and KESTRUNE_TEST_TDS_ADMIN_PASSWORD (see README)";

// A login password holding characters a connection string would have to
// escape (FreeTDS reads a braced value up to the first "}", so none of those).
const std::string TdsTest::kPassword = "Orv4ne;Pr{og=1";

namespace {

std::string variable(const char* name, const char* fallback = "") {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

// A value in an ODBC connection string: braced, with "}" doubled.
std::string braced(const std::string& value) {
  std::string text = "{";
  for (char c : value) {
    if (c == '}') text.push_back('}');
    text.push_back(c);
  }
  return text + "}";
}

std::string diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
  std::string text;
  SQLCHAR state[6], message[1024];
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  for (SQLSMALLINT i = 1; SQL_SUCCEEDED(SQLGetDiagRec(type, handle, i, state, &native, message, sizeof message, &length)); ++i) {
    text += std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(message) + "\n";
  }
  return text;
}

// Runs a command without a shell; its status and what it printed.
std::pair<int, std::string> runCommand(const std::vector<std::string>& command) {
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe");
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    ::close(out[0]);
    ::close(out[1]);
    std::vector<char*> argv;
    for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    _exit(127);
  }
  ::close(out[1]);
  std::string text;
  char chunk[4096];
  for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

// Test databases are made and dropped one at a time: the server's logins
// are shared between the tests running side by side.
class ProvisionLock {
 public:
  ProvisionLock() : fd_(::open("/tmp/kestrune-tds-fixture.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~ProvisionLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  ProvisionLock(const ProvisionLock&) = delete;
  ProvisionLock& operator=(const ProvisionLock&) = delete;

 private:
  int fd_;
};

std::string bracketed(const std::string& name) { return "[" + name + "]"; }
std::string unicodeLiteral(const std::string& text) {
  std::string literal = "N'";
  for (char c : text) {
    if (c == '\'') literal.push_back('\'');
    literal.push_back(c);
  }
  return literal + "'";
}

}  // namespace

std::optional<TdsServer> TdsServer::fromEnvironment() {
  TdsServer server;
  server.host = variable("KESTRUNE_TEST_TDS_SERVER");
  server.port = variable("KESTRUNE_TEST_TDS_PORT", "1433");
  server.adminUser = variable("KESTRUNE_TEST_TDS_ADMIN_USER");
  server.adminPassword = variable("KESTRUNE_TEST_TDS_ADMIN_PASSWORD");
  server.provision = variable("KESTRUNE_TEST_TDS_PROVISION");
  server.tls = variable("KESTRUNE_TEST_TDS_TLS") == "1";
  if (server.host.empty() || server.adminUser.empty() || server.adminPassword.empty()) return std::nullopt;
  if (std::string(FREETDS_ODBC_DRIVER).empty()) return std::nullopt;
  return server;
}

// One ODBC connection of the test itself, through the FreeTDS driver.
class TdsConnection {
 public:
  TdsConnection(const TdsServer& server, const std::string& database, const std::string& user,
                const std::string& password) {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
    std::string text = "DRIVER=" + braced(FREETDS_ODBC_DRIVER) + ";SERVER=" + braced(server.host) +
                       ";PORT=" + server.port + ";DATABASE=" + braced(database) + ";UID=" + braced(user) +
                       ";PWD=" + braced(password) + ";TDS_Version=7.4;ClientCharset=UTF-8";
    SQLRETURN rc = SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS, nullptr, 0,
                                    nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
      std::string error = diagnostics(SQL_HANDLE_DBC, dbc_);
      release();
      throw std::runtime_error("connecting to " + database + " as " + user + ": " + error);
    }
    connected_ = true;
  }
  ~TdsConnection() { release(); }
  TdsConnection(const TdsConnection&) = delete;
  TdsConnection& operator=(const TdsConnection&) = delete;

  // Runs a batch; the rows of its first result, formatted as select() says.
  std::string run(const std::string& sql, bool keepRows) {
    SQLHSTMT s = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &s);
    std::string rows;
    SQLRETURN rc = SQLExecDirect(s, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
    std::string error;
    for (bool first = true; error.empty(); first = false) {
      if (rc != SQL_NO_DATA && !SQL_SUCCEEDED(rc)) {
        error = diagnostics(SQL_HANDLE_STMT, s);
        break;
      }
      SQLSMALLINT columns = 0;
      if (rc != SQL_NO_DATA) SQLNumResultCols(s, &columns);
      while (columns > 0 && SQL_SUCCEEDED(rc = SQLFetch(s))) {
        for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(columns); ++i) {
          char value[8192];
          SQLLEN indicator = 0;
          SQLGetData(s, i, SQL_C_CHAR, value, sizeof value, &indicator);
          if (first && keepRows) {
            if (i != 1) rows += "|";
            rows += indicator == SQL_NULL_DATA ? "NULL" : std::string(value);
          }
        }
        if (first && keepRows) rows += "\n";
      }
      if (rc != SQL_NO_DATA && !SQL_SUCCEEDED(rc)) {
        error = diagnostics(SQL_HANDLE_STMT, s);
        break;
      }
      rc = SQLMoreResults(s);
      if (rc == SQL_NO_DATA) break;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, s);
    if (!error.empty()) throw std::runtime_error(sql + ": " + error);
    return rows;
  }

  std::vector<std::string> primaryKey(const std::string& table) {
    SQLHSTMT s = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &s);
    std::string name = table;
    std::map<int, std::string> columns;
    if (SQL_SUCCEEDED(SQLPrimaryKeys(s, nullptr, 0, (SQLCHAR*)"dbo", SQL_NTS,
                                     reinterpret_cast<SQLCHAR*>(name.data()), SQL_NTS))) {
      while (SQL_SUCCEEDED(SQLFetch(s))) {
        char column[256] = {};
        SQLSMALLINT position = 0;
        SQLLEN indicator = 0;
        SQLGetData(s, 4, SQL_C_CHAR, column, sizeof column, &indicator);
        SQLGetData(s, 5, SQL_C_SSHORT, &position, 0, &indicator);
        columns[position] = column;
      }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, s);
    std::vector<std::string> key;
    for (auto& [position, column] : columns) key.push_back(column);
    return key;
  }

 private:
  void release() {
    if (connected_) SQLDisconnect(dbc_);
    connected_ = false;
    if (dbc_ != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    if (env_ != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env_);
    dbc_ = SQL_NULL_HDBC;
    env_ = SQL_NULL_HENV;
  }

  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
  bool connected_ = false;
};

TdsTest::TdsTest() = default;
TdsTest::~TdsTest() = default;

void TdsTest::SetUp() {
  KestruneTest::SetUp();
  server_ = TdsServer::fromEnvironment();
  if (!server_) GTEST_SKIP() << TdsServer::kNotConfigured;

  static std::atomic<int> counter{0};
  database_ = "kestrune_t" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
  {
    ProvisionLock lock;
    if (!server_->provision.empty()) {
      auto [status, output] = runCommand({server_->provision, database_, kLogin, kPassword});
      ASSERT_EQ(status, 0) << server_->provision << " " << database_ << ": " << output;
    } else {
      TdsConnection admin(*server_, "master", server_->adminUser, server_->adminPassword);
      admin.run("CREATE DATABASE " + bracketed(database_), false);
      admin.run("IF SUSER_ID(N'OrvaneProg') IS NULL CREATE LOGIN [OrvaneProg] WITH PASSWORD = " +
                    unicodeLiteral(kPassword) + ", CHECK_POLICY = OFF",
                false);
      admin.run("ALTER LOGIN [OrvaneProg] WITH PASSWORD = " + unicodeLiteral(kPassword), false);
      admin.run("ALTER AUTHORIZATION ON DATABASE::" + bracketed(database_) + " TO [OrvaneProg]", false);
    }
  }
  writeFile(path("odbcinst.ini"), "[FreeTDS Test]\nDriver = " FREETDS_ODBC_DRIVER "\nDontDLClose = 1\n");
  defineTdsDataSource();
  environment_["KESTRUNE_DATABASE_PASSWORD"] = kPassword;
  // Columns of Orvane's own around the switch; the key is the server's to give.
  execute(
      "CREATE TABLE dbo.System (SystemID int IDENTITY(1, 1) NOT NULL CONSTRAINT PK_System PRIMARY KEY,"
      " Name varchar(40) NULL, Version int NULL, Rev int NULL)");
  execute(
      "SET IDENTITY_INSERT dbo.System ON;"
      " INSERT INTO dbo.System (SystemID, Name, Version, Rev) VALUES (1, 'Orvane', 86, NULL), (2, 'Second row', 1, 7);"
      " SET IDENTITY_INSERT dbo.System OFF");
}

void TdsTest::TearDown() {
  disconnect();
  if (server_ && !database_.empty() && !::testing::Test::IsSkipped()) {
    ProvisionLock lock;
    try {
      if (!server_->provision.empty()) {
        auto [status, output] = runCommand({server_->provision, "--drop", database_});
        EXPECT_EQ(status, 0) << output;
      } else {
        TdsConnection admin(*server_, "master", server_->adminUser, server_->adminPassword);
        admin.run("DROP DATABASE " + bracketed(database_), false);
      }
    } catch (const std::exception& failure) {
      ADD_FAILURE() << "dropping the test database: " << failure.what();
    }
  }
  KestruneTest::TearDown();
}

void TdsTest::defineTdsDataSource(const std::string& keywords, const std::string& database) {
  writeFile(path("odbc.ini"), "[OrvaneCS]\n"
            "Driver = FreeTDS Test\n"
            "Server = " + server_->host + "\n"
            "Port = " + server_->port + "\n"
            "Database = " + (database.empty() ? database_ : database) + "\n"
            "TDS_Version = 7.4\n" + keywords);
}

TdsConnection& TdsTest::connection() {
  if (!connection_) connection_ = std::make_unique<TdsConnection>(*server_, database_, kLogin, kPassword);
  return *connection_;
}

void TdsTest::disconnect() { connection_.reset(); }

void TdsTest::endOtherSessions() {
  std::string own = select("SELECT @@SPID");
  own.erase(own.find_last_not_of('\n') + 1);
  try {
    TdsConnection admin(*server_, "master", server_->adminUser, server_->adminPassword);
    std::string sessions = admin.run("SELECT DISTINCT spid FROM sys.sysprocesses WHERE dbid = DB_ID(" +
                                         unicodeLiteral(database_) + ") AND spid <> " + own, true);
    for (std::size_t at = 0, end; (end = sessions.find('\n', at)) != std::string::npos; at = end + 1) {
      try {
        admin.run("KILL " + sessions.substr(at, end - at), false);
      } catch (const std::exception&) {
        // Gone by itself since it was listed.
      }
    }
  } catch (const std::exception& failure) {
    ADD_FAILURE() << "ending the other sessions: " << failure.what();
  }
}

void TdsTest::execute(const std::string& sql) {
  try {
    connection().run(sql, false);
  } catch (const std::exception& failure) {
    FAIL() << failure.what();
  }
}

void TdsTest::executeAsAdministrator(const std::string& sql) {
  try {
    TdsConnection(*server_, "master", server_->adminUser, server_->adminPassword).run(sql, false);
  } catch (const std::exception& failure) {
    FAIL() << failure.what();
  }
}

std::string TdsTest::select(const std::string& sql) {
  try {
    return connection().run(sql, true);
  } catch (const std::exception& failure) {
    return std::string("failed: ") + failure.what();
  }
}

std::vector<std::string> TdsTest::primaryKeyColumns(const std::string& table) {
  return connection().primaryKey(table);
}

void TdsTest::createTdsEventAudit() {
  execute(
      "CREATE TABLE dbo.EventAudit (AuditID bigint IDENTITY(1, 1) NOT NULL CONSTRAINT PK_SecAudit PRIMARY KEY,"
      " AuditDate datetime NOT NULL CONSTRAINT DF_SecAudit_AuditDate DEFAULT (getdate()), EventID int NOT NULL,"
      " WinUser varchar(32) NULL, WinComputer varchar(15) NULL, LogonUser varchar(32) NULL)");
}
