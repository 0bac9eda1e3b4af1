/*
 * Runs the same tests against SQLite or a T-SQL server, as the test parameter chooses. For T-SQL,
 * SetUp makes a TdsDatabase and writes the ODBC driver and data source files, and puts the
 * password in the runs' environment. Each helper then goes to the server when tds_ is set and to
 * the SQLite schema otherwise. dialect() gives the statements and messages the tests expect for
 * each driver.
 */
#include "support/DriverFixture.h"

#include "support/Expected.h"
#include "support/TdsDatabase.h"
#include "support/TdsServerTexts.h"

namespace {

const Dialect kSQLite = {
    .systemKey = "ID",
    .editSystem = kEditSystem,
    .postSystem = kPostSystem,
    .firstRow = "1|Orvane|",
    .secondRow = "2|Second row|",
    .countEventAudit = "SELECT count(*) FROM dbo.sqlite_master WHERE name = 'EventAudit'",
    .refusePrimaryKey = "",
    .primaryKeyRefused = "[SQLite]near \"WITH\": syntax error (1)",
    .noEventAuditToDrop = "[SQLite]no such table: dbo.EventAudit (1)",
    .noEventAuditToRead = "[SQLite]no such table: EventAudit (1)",
    .noRevColumn = "[SQLite]no such column: Rev (1)\n",
};

const Dialect kTSql = {
    .systemKey = "SystemID",
    .editSystem = "SELECT \"SystemID\", \"Rev\" FROM \"dbo\".\"System\" ORDER BY \"SystemID\"\n",
    .postSystem = "UPDATE \"dbo\".\"System\" SET \"Rev\" = ? WHERE \"SystemID\" = ?\n",
    .firstRow = "1|Orvane|86|",
    .secondRow = "2|Second row|1|",
    .countEventAudit = "SELECT count(*) FROM sys.tables WHERE name = 'EventAudit'",
    // Another table's constraint has the name of the audit table's key.
    .refusePrimaryKey = "CREATE TABLE dbo.Other (ID int NOT NULL CONSTRAINT PK_SecAudit PRIMARY KEY)",
    .primaryKeyRefused = server_says::kPrimaryKeyNameTaken,
    .noEventAuditToDrop = server_says::kNoEventAuditToDrop,
    .noEventAuditToRead = server_says::kNoEventAuditToRead,
    .noRevColumn = server_says::kNoRevColumn + ".\n",
};

}  // namespace

DriverTest::DriverTest() = default;
DriverTest::~DriverTest() = default;

namespace {

const char* nameOf(Driver driver) { return driver == Driver::SQLite ? "SQLite" : "TSql"; }

}  // namespace

std::string driverName(const ::testing::TestParamInfo<Driver>& info) { return nameOf(info.param); }

void PrintTo(Driver driver, std::ostream* out) { *out << nameOf(driver); }

const Dialect& DriverTest::dialect() const { return GetParam() == Driver::SQLite ? kSQLite : kTSql; }

void DriverTest::SetUp() {
  KestruneTest::SetUp();
  // With SQLite, tds_ stays null, so every helper below falls back to the SQLite schema.
  if (IsSkipped() || HasFatalFailure() || GetParam() == Driver::SQLite) return;
  std::optional<TdsServer> server = TdsServer::fromEnvironment();
  // With no server configured, the T-SQL cases are skipped rather than failed.
  if (!server) GTEST_SKIP() << TdsServer::kNotConfigured;
  try {
    tds_ = std::make_unique<TdsDatabase>(*server);
  } catch (const std::exception& failure) {
    // FAIL() returns from SetUp, so no ODBC files are written and tds_ stays null.
    FAIL() << failure.what();
  }
  writeFile(path("odbcinst.ini"), freeTdsDriverEntry());
  writeFile(path("odbc.ini"), tdsDataSource(*server, tds_->name()));
  environment_["KESTRUNE_DATABASE_PASSWORD"] = TdsDatabase::kPassword;
}

void DriverTest::TearDown() {
  tds_.reset();
  KestruneTest::TearDown();
}

void DriverTest::sql(const std::string& statements) {
  if (!tds_) return dboAsSchema(statements);
  try {
    tds_->execute(statements);
  } catch (const std::exception& failure) {
    FAIL() << failure.what();
  }
}

std::string DriverTest::rows(const std::string& query) {
  if (!tds_) return queryAsSchema(query);
  try {
    return tds_->select(query);
  } catch (const std::exception& failure) {
    // A failing query comes back as text starting "failed: " instead of failing the test. A
    // comparison with the expected rows then shows the server's message.
    return std::string("failed: ") + failure.what();
  }
}

void DriverTest::createAuditTable() {
  if (tds_) return sql(kCreateTdsEventAudit);
  createEventAudit();
}

void DriverTest::insertAuditRows(const std::string& values) {
  const std::string insert =
      "INSERT INTO dbo.EventAudit (AuditID, AuditDate, EventID, WinUser, WinComputer, LogonUser) VALUES " + values;
  // On T-SQL the explicit AuditID values are wrapped in IDENTITY_INSERT ON and OFF, sent as one
  // batch with the insert.
  sql(tds_ ? "SET IDENTITY_INSERT dbo.EventAudit ON; " + insert + "; SET IDENTITY_INSERT dbo.EventAudit OFF" : insert);
}

void DriverTest::fillAuditTable() {
  // SQLite gets a million rows from fillEventAudit. On T-SQL the table is created first, then each
  // statement of kFillTdsEventAudit runs in order.
  if (!tds_) return fillEventAudit(1000000);
  createAuditTable();
  for (const std::string& statement : kFillTdsEventAudit) sql(statement);
}
