#include "odbc/Transaction.h"

#include "odbc/Diagnostics.h"

namespace odbc {
namespace {

SQLRETURN setAutoCommit(SQLHDBC connection, SQLULEN mode) {
  return SQLSetConnectAttr(connection, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(mode), SQL_IS_UINTEGER);
}

}  // namespace

Transaction::Transaction(Database& database) : database_(database), use_(database) {
  SQLHDBC connection = database_.connection();
  check(setAutoCommit(connection, SQL_AUTOCOMMIT_OFF), SQL_HANDLE_DBC, connection,
        "SQLSetConnectAttr(SQL_ATTR_AUTOCOMMIT)");
  open_ = true;
}

// A rollback that fails leaves the work to the server, which rolls back what
// a connection that goes away had not committed.
Transaction::~Transaction() {
  if (!open_) return;
  try {
    SQLHDBC connection = database_.connection();
    SQLEndTran(SQL_HANDLE_DBC, connection, SQL_ROLLBACK);
    setAutoCommit(connection, SQL_AUTOCOMMIT_ON);
  } catch (const base::Failure&) {
    // The connection was given up meanwhile.
  }
}

void Transaction::commit() {
  SQLHDBC connection = database_.connection();
  check(SQLEndTran(SQL_HANDLE_DBC, connection, SQL_COMMIT), SQL_HANDLE_DBC, connection, "SQLEndTran");
  open_ = false;
  check(setAutoCommit(connection, SQL_AUTOCOMMIT_ON), SQL_HANDLE_DBC, connection,
        "SQLSetConnectAttr(SQL_ATTR_AUTOCOMMIT)");
}

}  // namespace odbc
