#pragma once

#include "support/KestruneFixture.h"
#include "support/TdsDatabase.h"
#include "support/TdsServer.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// A fresh database on the T-SQL server for each test (TdsDatabase.h);
// OrvaneCS is a FreeTDS data source on it. Skips the test when no server is
// configured.
class TdsTest : public KestruneTest {
 protected:
  TdsTest();
  ~TdsTest() override;
  void SetUp() override;
  void TearDown() override;

  // Writes odbc.ini with OrvaneCS on the test database; `keywords` are
  // added lines such as "ClientCharset = UTF-8".
  void defineTdsDataSource(const std::string& keywords = "", const std::string& database = "");

  // T-SQL in the test database as OrvaneProg, over a connection kept for
  // the test (so SET options last). A query answers one line per row,
  // columns joined by "|", NULL as "NULL", text as UTF-8.
  void execute(const std::string& sql);
  std::string select(const std::string& sql);

  // T-SQL as the server's administrator, in master (CREATE LOGIN).
  void executeAsAdministrator(const std::string& sql);

  // The key columns SQLPrimaryKeys reports for a dbo table, in key order.
  std::vector<std::string> primaryKeyColumns(const std::string& table);

  // The audit table as /startaudit makes it.
  void createTdsEventAudit();

  // An audit table whose text columns have three code pages: WinUser
  // Polish (1250), WinComputer Cyrillic (1251), LogonUser the database's.
  void createCollatedEventAudit();

  // Ends the test connection, so that nothing of the test holds locks.
  void disconnect();

  // Ends every session on the test database but the test's own, as an
  // administrator's KILL does.
  void endOtherSessions();

  static constexpr const char* kLogin = TdsDatabase::kLogin;
  static const std::string kPassword;

  std::optional<TdsServer> server_;
  std::string database_;

 private:
  std::unique_ptr<TdsDatabase> tds_;
};
