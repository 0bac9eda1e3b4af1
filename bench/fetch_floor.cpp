// The floor a driver sets for the dump: the same query through the same data
// source, fetched in blocks into the same six bound columns, rows discarded.
#include "odbc/Api.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const char* what) {
  if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO || rc == SQL_NO_DATA) return;
  SQLCHAR state[6], text[512];
  SQLINTEGER native;
  SQLSMALLINT length;
  SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length);
  std::fprintf(stderr, "%s failed: %s\n", what, text);
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  const char* dsn = argc > 1 ? argv[1] : "OrvaneCS";
  constexpr SQLULEN kRows = 512;
  SQLHENV env;
  SQLHDBC dbc;
  SQLHSTMT stmt;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  check(SQLConnect(dbc, (SQLCHAR*)dsn, SQL_NTS, nullptr, 0, nullptr, 0), SQL_HANDLE_DBC, dbc, "SQLConnect");
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
  check(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kRows), 0),
        SQL_HANDLE_STMT, stmt, "SQLSetStmtAttr");
  SQLULEN fetched = 0;
  SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
  check(SQLExecDirect(stmt, (SQLCHAR*)"SELECT * FROM EventAudit ORDER BY AuditID\r\n", SQL_NTS),
        SQL_HANDLE_STMT, stmt, "SQLExecDirect");

  std::vector<SQLBIGINT> id(kRows), event(kRows);
  std::vector<SQL_TIMESTAMP_STRUCT> date(kRows);
  std::vector<char> user(kRows * 129), computer(kRows * 65), logon(kRows * 129);
  std::vector<SQLLEN> indicators(6 * kRows);
  SQLBindCol(stmt, 1, SQL_C_SBIGINT, id.data(), 8, &indicators[0]);
  SQLBindCol(stmt, 2, SQL_C_TYPE_TIMESTAMP, date.data(), sizeof(SQL_TIMESTAMP_STRUCT), &indicators[kRows]);
  SQLBindCol(stmt, 3, SQL_C_SBIGINT, event.data(), 8, &indicators[2 * kRows]);
  SQLBindCol(stmt, 4, SQL_C_CHAR, user.data(), 129, &indicators[3 * kRows]);
  SQLBindCol(stmt, 5, SQL_C_CHAR, computer.data(), 65, &indicators[4 * kRows]);
  SQLBindCol(stmt, 6, SQL_C_CHAR, logon.data(), 129, &indicators[5 * kRows]);
  unsigned long long rows = 0;
  for (;;) {
    SQLRETURN rc = SQLFetch(stmt);
    if (rc == SQL_NO_DATA) break;
    check(rc, SQL_HANDLE_STMT, stmt, "SQLFetch");
    rows += fetched;
  }
  std::printf("%llu\n", rows);
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
}
