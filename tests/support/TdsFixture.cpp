/*
 * Extends the base fixture with a fresh T-SQL database per test. SetUp creates it, writes the
 * driver and data-source files into the test directory, and passes the password through the
 * environment. TearDown drops it before the base teardown runs. The helpers forward to the
 * database and turn its exceptions into test failures.
 */
#include "support/TdsFixture.h"

#include "support/TdsConnection.h"

const std::string TdsTest::kPassword = TdsDatabase::kPassword;

TdsTest::TdsTest() = default;
TdsTest::~TdsTest() = default;

void TdsTest::SetUp() {
  KestruneTest::SetUp();
  // Nothing is set up once the base fixture has skipped or failed.
  if (IsSkipped() || HasFatalFailure()) return;
  server_ = TdsServer::fromEnvironment();
  if (!server_) GTEST_SKIP() << TdsServer::kNotConfigured;
  try {
    tds_ = std::make_unique<TdsDatabase>(*server_);
  } catch (const std::exception& failure) {
    // FAIL returns from SetUp, so the lines below never reach a null database.
    FAIL() << failure.what();
  }
  database_ = tds_->name();
  writeFile(path("odbcinst.ini"), freeTdsDriverEntry());
  defineTdsDataSource();
  environment_["KESTRUNE_DATABASE_PASSWORD"] = kPassword;
}

void TdsTest::TearDown() {
  // After a skipped or failed SetUp, tds_ is null and reset does nothing.
  tds_.reset();
  KestruneTest::TearDown();
}

void TdsTest::defineTdsDataSource(const std::string& keywords, const std::string& database) {
  writeFile(path("odbc.ini"), tdsDataSource(*server_, database.empty() ? database_ : database, keywords));
}

void TdsTest::disconnect() { tds_->disconnect(); }

void TdsTest::endOtherSessions() {
  try {
    tds_->endOtherSessions();
  } catch (const std::exception& failure) {
    ADD_FAILURE() << "ending the other sessions: " << failure.what();
  }
}

void TdsTest::execute(const std::string& sql) {
  try {
    tds_->execute(sql);
  } catch (const std::exception& failure) {
    FAIL() << failure.what();
  }
}

void TdsTest::executeAsAdministrator(const std::string& sql) {
  try {
    // A temporary connection serves each call and closes at the end of the statement.
    TdsConnection(*server_, "master", server_->adminUser, server_->adminPassword).run(sql, false);
  } catch (const std::exception& failure) {
    FAIL() << failure.what();
  }
}

std::string TdsTest::select(const std::string& sql) {
  try {
    return tds_->select(sql);
  } catch (const std::exception& failure) {
    // select reports a failure as its text rather than failing, so a test can compare that text.
    return std::string("failed: ") + failure.what();
  }
}

std::vector<std::string> TdsTest::primaryKeyColumns(const std::string& table) { return tds_->primaryKey(table); }

void TdsTest::createTdsEventAudit() { execute(kCreateTdsEventAudit); }

void TdsTest::createCollatedEventAudit() {
  execute(
      "CREATE TABLE dbo.EventAudit (AuditID bigint IDENTITY(1, 1) NOT NULL PRIMARY KEY,"
      " AuditDate datetime NOT NULL, EventID int NOT NULL,"
      " WinUser varchar(32) COLLATE Polish_CI_AS NULL,"
      " WinComputer varchar(15) COLLATE Cyrillic_General_CI_AS NULL,"
      " LogonUser varchar(32) NULL)");
}
