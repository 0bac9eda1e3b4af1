#pragma once

#include "odbc/Database.h"

#include <string>

namespace odbc {

// One statement on the database's open connection, freed when it goes:
// run, then its rows read one at a time where it returns any.
class Statement {
 public:
  // Only while a Database::Use of `database` exists.
  explicit Statement(const Database& database)
      : database_(database), handle_(database.newStatement()) {}
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  SQLHSTMT get() const { return handle_.get(); }

  // Runs `sql` as Database::execute does; false when the driver reports that
  // no row was affected.
  bool execute(const std::string& sql) { return database_.execute(get(), sql); }

  // Runs a batch that returns no rows, and reads every result it gives: a
  // server may report a failure only with a later one.
  void executeBatch(const std::string& sql);

  // Moves to the next row; false past the last.
  bool fetch();

  // Ends the rows of the last statement, so that another can run.
  void closeCursor();

  // The rows the last statement changed.
  SQLLEN rowCount();

 private:
  const Database& database_;
  StatementHandle handle_;
};

}  // namespace odbc
