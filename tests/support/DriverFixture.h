#pragma once

#include "support/KestruneFixture.h"

#include <iosfwd>
#include <memory>
#include <string>

class TdsDatabase;

// The ODBC drivers a scenario that holds on both is run on: Debian's SQLite
// ODBC driver, and FreeTDS on the T-SQL server (TdsServer.h).
enum class Driver { SQLite, TSql };

// Where the drivers' databases differ in a scenario with the same outcome.
struct Dialect {
  // The key of dbo.System, and the statements that find and post its first
  // row by it, as the trace shows them.
  std::string systemKey, editSystem, postSystem;
  // dbo.System's rows, in key order, as rows() gives them, with Rev of
  // each: (1, 'Orvane', NULL) and (2, 'Second row', 7) as seeded.
  std::string systemRows(const std::string& firstRev, const std::string& secondRev) const {
    return firstRow + firstRev + "\n" + secondRow + secondRev + "\n";
  }
  std::string firstRow, secondRow;
  // A query answering "1\n" while dbo.EventAudit exists, else "0\n".
  std::string countEventAudit;
  // Makes the server refuse the second statement of /StartAudit, the
  // primary key ("" where the driver refuses its syntax anyway), and the
  // message it then gives.
  std::string refusePrimaryKey, primaryKeyRefused;
  // The messages of a missing dbo.EventAudit, on DROP TABLE and on SELECT.
  std::string noEventAuditToDrop, noEventAuditToRead;
  // What a run without the column Rev says on standard error, after the
  // program's name.
  std::string noRevColumn;
};

// The test's data source OrvaneCS on the driver of its parameter: as
// KestruneTest makes it on SQLite, or on a database of its own on the T-SQL
// server (TdsDatabase.h), where the test is skipped with one line when no
// server is configured. dbo.System is seeded on both.
class DriverTest : public KestruneTest, public ::testing::WithParamInterface<Driver> {
 protected:
  DriverTest();
  ~DriverTest() override;
  void SetUp() override;
  void TearDown() override;

  const Dialect& dialect() const;

  // Statements and queries in the test database, in what both dialects
  // share, names written dbo.Name. A query answers one line per row,
  // columns joined by "|", NULL as "NULL".
  void sql(const std::string& statements);
  std::string rows(const std::string& query);

  // dbo.EventAudit as /StartAudit makes it, empty.
  void createAuditTable();
  // Rows of dbo.EventAudit, AuditID first: "(1, '2026-01-02 03:04:05', 1, 'a', 'b', 'c'), ...".
  void insertAuditRows(const std::string& values);
  // About a million rows, more than the socket buffers hold: a dump of
  // them is still writing while a test acts on it.
  void fillAuditTable();

 private:
  std::unique_ptr<TdsDatabase> tds_;
};

// The test's suffix, SQLite or TSql, and the driver as GoogleTest shows it.
std::string driverName(const ::testing::TestParamInfo<Driver>& info);
void PrintTo(Driver driver, std::ostream* out);

#define INSTANTIATE_ON_EACH_DRIVER(fixture) \
  INSTANTIATE_TEST_SUITE_P(EachDriver, fixture, ::testing::Values(Driver::SQLite, Driver::TSql), driverName)
