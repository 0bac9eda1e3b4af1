/*
 * Wraps the ODBC statement calls made on a Statement's handle, passing each return code to check,
 * or to checkAllowingNoData where running out is expected.
 */
#include "odbc/Statement.h"

#include "odbc/Diagnostics.h"

namespace odbc {

void Statement::executeBatch(const std::string& sql) {
  execute(sql);
  // The empty body only advances through results until SQLMoreResults reports none.
  while (checkAllowingNoData(SQLMoreResults(get()), SQL_HANDLE_STMT, get(), "SQLMoreResults")) {
  }
}

bool Statement::fetch() { return checkAllowingNoData(SQLFetch(get()), SQL_HANDLE_STMT, get(), "SQLFetch"); }

void Statement::closeCursor() { check(SQLFreeStmt(get(), SQL_CLOSE), SQL_HANDLE_STMT, get(), "SQLFreeStmt"); }

SQLLEN Statement::rowCount() {
  SQLLEN rows = 0;
  check(SQLRowCount(get(), &rows), SQL_HANDLE_STMT, get(), "SQLRowCount");
  return rows;
}

}  // namespace odbc
