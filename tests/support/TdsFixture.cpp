#include "support/TdsFixture.h"

#include "support/TdsConnection.h"
#include "support/TdsProvisioning.h"

#include <atomic>
#include <unistd.h>

// A login password holding characters a connection string would have to
// escape (FreeTDS reads a braced value up to the first "}", so none of those).
const std::string TdsTest::kPassword = "Orv4ne;Pr{og=1";

TdsTest::TdsTest() = default;
TdsTest::~TdsTest() = default;

void TdsTest::SetUp() {
  KestruneTest::SetUp();
  if (IsSkipped() || HasFatalFailure()) return;
  server_ = TdsServer::fromEnvironment();
  if (!server_) GTEST_SKIP() << TdsServer::kNotConfigured;

  static std::atomic<int> counter{0};
  database_ = "kestrune_t" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
  try {
    provisionDatabase(*server_, database_, kLogin, kPassword);
  } catch (const std::exception& failure) {
    FAIL() << failure.what();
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
    try {
      dropDatabase(*server_, database_);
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

void TdsTest::createCollatedEventAudit() {
  execute(
      "CREATE TABLE dbo.EventAudit (AuditID bigint IDENTITY(1, 1) NOT NULL PRIMARY KEY,"
      " AuditDate datetime NOT NULL, EventID int NOT NULL,"
      " WinUser varchar(32) COLLATE Polish_CI_AS NULL,"
      " WinComputer varchar(15) COLLATE Cyrillic_General_CI_AS NULL,"
      " LogonUser varchar(32) NULL)");
}
