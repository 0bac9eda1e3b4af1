// The floor a driver sets for the dump: the same query through the same data
// source, fetched in blocks into the same six bound columns, rows discarded.
//
//   fetch_floor [DSN [ROWS_PER_BLOCK [PACKET_SIZE]]]
//
// The login, when the data source needs one, comes from the variables
// kestrune reads (KESTRUNE_DATABASE_USER, KESTRUNE_DATABASE_PASSWORD).
// ROWS_PER_BLOCK is the row-array size (512 by default, as kestrune's);
// PACKET_SIZE, when given and not 0, is set as SQL_ATTR_PACKET_SIZE before
// connecting. Prints the rows fetched, and the packet size the connection
// ended up with on standard error.
#include "odbc/Api.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const char* what) {
  if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO || rc == SQL_NO_DATA) return;
  SQLCHAR state[6] = "", text[512] = "";
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length);
  std::fprintf(stderr, "%s failed: %s\n", what, text);
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  const char* dsn = argc > 1 ? argv[1] : "OrvaneCS";
  const SQLULEN rowsPerBlock = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 512;
  const SQLULEN packetSize = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 0;
  const char* user = std::getenv("KESTRUNE_DATABASE_USER");
  const char* password = std::getenv("KESTRUNE_DATABASE_PASSWORD");
  if (rowsPerBlock == 0) {
    std::fprintf(stderr, "usage: fetch_floor [DSN [ROWS_PER_BLOCK [PACKET_SIZE]]]\n");
    return 2;
  }

  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
    std::fprintf(stderr, "SQLAllocHandle failed\n");
    return 1;
  }
  check(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
        SQL_HANDLE_ENV, env, "SQLSetEnvAttr");
  check(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_HANDLE_ENV, env, "SQLAllocHandle");
  if (packetSize != 0) {
    check(SQLSetConnectAttr(dbc, SQL_ATTR_PACKET_SIZE, reinterpret_cast<SQLPOINTER>(packetSize), 0),
          SQL_HANDLE_DBC, dbc, "SQLSetConnectAttr");
  }
  check(SQLConnect(dbc, (SQLCHAR*)dsn, SQL_NTS, (SQLCHAR*)user, user ? SQL_NTS : 0, (SQLCHAR*)password,
                   password ? SQL_NTS : 0),
        SQL_HANDLE_DBC, dbc, "SQLConnect");
  SQLUINTEGER negotiated = 0;
  if (SQL_SUCCEEDED(SQLGetConnectAttr(dbc, SQL_ATTR_PACKET_SIZE, &negotiated, 0, nullptr))) {
    std::fprintf(stderr, "packet size %lu\n", static_cast<unsigned long>(negotiated));
  }
  check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_HANDLE_DBC, dbc, "SQLAllocHandle");
  check(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rowsPerBlock), 0),
        SQL_HANDLE_STMT, stmt, "SQLSetStmtAttr");
  SQLULEN fetched = 0;
  check(SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0), SQL_HANDLE_STMT, stmt,
        "SQLSetStmtAttr");
  check(SQLExecDirect(stmt, (SQLCHAR*)"SELECT * FROM EventAudit ORDER BY AuditID\r\n", SQL_NTS),
        SQL_HANDLE_STMT, stmt, "SQLExecDirect");

  std::vector<SQLBIGINT> id(rowsPerBlock), event(rowsPerBlock);
  std::vector<SQL_TIMESTAMP_STRUCT> date(rowsPerBlock);
  std::vector<char> user_(rowsPerBlock * 129), computer(rowsPerBlock * 65), logon(rowsPerBlock * 129);
  std::vector<SQLLEN> indicators(6 * rowsPerBlock);
  struct Binding {
    SQLSMALLINT type;
    SQLPOINTER data;
    SQLLEN width;
  };
  const Binding bindings[] = {
      {SQL_C_SBIGINT, id.data(), 8},
      {SQL_C_TYPE_TIMESTAMP, date.data(), sizeof(SQL_TIMESTAMP_STRUCT)},
      {SQL_C_SBIGINT, event.data(), 8},
      {SQL_C_CHAR, user_.data(), 129},
      {SQL_C_CHAR, computer.data(), 65},
      {SQL_C_CHAR, logon.data(), 129},
  };
  for (SQLUSMALLINT i = 0; i < 6; ++i) {
    check(SQLBindCol(stmt, i + 1, bindings[i].type, bindings[i].data, bindings[i].width,
                     &indicators[i * rowsPerBlock]),
          SQL_HANDLE_STMT, stmt, "SQLBindCol");
  }
  unsigned long long rows = 0;
  for (;;) {
    SQLRETURN rc = SQLFetch(stmt);
    if (rc == SQL_NO_DATA) break;
    check(rc, SQL_HANDLE_STMT, stmt, "SQLFetch");
    rows += fetched;
  }
  std::printf("%llu\n", rows);
  check(SQLFreeHandle(SQL_HANDLE_STMT, stmt), SQL_HANDLE_DBC, dbc, "SQLFreeHandle");
  check(SQLDisconnect(dbc), SQL_HANDLE_DBC, dbc, "SQLDisconnect");
  check(SQLFreeHandle(SQL_HANDLE_DBC, dbc), SQL_HANDLE_ENV, env, "SQLFreeHandle");
  return SQL_SUCCEEDED(SQLFreeHandle(SQL_HANDLE_ENV, env)) ? 0 : 1;
}
