// The floor a driver sets for the dump: the same query through the same data
// source, fetched in blocks into bound columns of the same C types as
// kestrune's, rows discarded.
//
//   fetch_floor [--char] [--date-text] [DSN [ROWS_PER_BLOCK [PACKET_SIZE]]]
//
// Each result column is described and bound by its SQL type: integers as
// SQL_C_SBIGINT, dates and timestamps as SQL_C_TYPE_TIMESTAMP, character
// columns as SQL_C_WCHAR into (n + 1) x 2 bytes for a column of size n, and
// any other column as SQL_C_CHAR. With --char, character columns are bound
// as SQL_C_CHAR instead, into max(4 n, 64) + 1 bytes, as kestrune bound them
// before it fetched wide characters: the floor of the narrow fetch, in the
// driver's client character set. With --date-text, dates and timestamps are
// bound as SQL_C_CHAR into 32 bytes: what the driver's own text of a date
// costs against its SQL_TIMESTAMP_STRUCT.
//
// The login, when the data source needs one, comes from the variables
// kestrune reads (KESTRUNE_DATABASE_USER, KESTRUNE_DATABASE_PASSWORD).
// ROWS_PER_BLOCK is the row-array size (512 by default, as kestrune's);
// PACKET_SIZE, when given and not 0, is set as SQL_ATTR_PACKET_SIZE before
// connecting. Prints the rows fetched, and the packet size the connection
// ended up with on standard error. A value that does not fit its buffer
// stops it, since a floor that truncates is no floor.
#include "odbc/Api.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void fail(SQLSMALLINT type, SQLHANDLE handle, const char* what) {
  SQLCHAR state[6] = "", text[512] = "";
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length);
  std::fprintf(stderr, "%s failed: %s %s\n", what, state, text);
  std::exit(1);
}

void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const char* what) {
  if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO || rc == SQL_NO_DATA) return;
  fail(type, handle, what);
}

// The widest character column bound; longer ones kestrune reads in pieces.
constexpr SQLULEN kWidestBoundText = 8000;

struct Column {
  SQLSMALLINT cType = SQL_C_CHAR;
  SQLLEN width = 0;
  std::vector<char> data;
  std::vector<SQLLEN> indicators;
};

Column describe(SQLHSTMT stmt, SQLUSMALLINT number, bool narrow, bool dateText) {
  SQLCHAR name[256];
  SQLSMALLINT nameLength = 0, sqlType = 0, digits = 0, nullable = 0;
  SQLULEN size = 0;
  check(SQLDescribeCol(stmt, number, name, sizeof name, &nameLength, &sqlType, &size, &digits,
                       &nullable),
        SQL_HANDLE_STMT, stmt, "SQLDescribeCol");
  Column column;
  switch (sqlType) {
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
      column.cType = SQL_C_SBIGINT;
      column.width = sizeof(SQLBIGINT);
      return column;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TIMESTAMP:
    case SQL_DATE:
      column.cType = dateText ? SQL_C_CHAR : SQL_C_TYPE_TIMESTAMP;
      column.width = dateText ? 32 : sizeof(SQL_TIMESTAMP_STRUCT);
      return column;
    default: break;
  }
  if (size == 0 || size > kWidestBoundText) {
    std::fprintf(stderr, "column %s: no bound buffer for a size of %lu\n",
                 reinterpret_cast<const char*>(name), static_cast<unsigned long>(size));
    std::exit(1);
  }
  const bool character = sqlType == SQL_CHAR || sqlType == SQL_VARCHAR || sqlType == SQL_WCHAR ||
                         sqlType == SQL_WVARCHAR;
  if (character && !narrow) {
    column.cType = SQL_C_WCHAR;
    column.width = static_cast<SQLLEN>((size + 1) * sizeof(SQLWCHAR));
  } else {
    column.cType = SQL_C_CHAR;
    column.width = static_cast<SQLLEN>(std::max<SQLULEN>(size * 4, 64) + 1);
  }
  return column;
}

const char* const kUsage = "usage: fetch_floor [--char] [--date-text] [DSN [ROWS_PER_BLOCK [PACKET_SIZE]]]\n";

}  // namespace

int main(int argc, char** argv) {
  bool narrow = false, dateText = false;
  for (; argc > 1; --argc, ++argv) {
    if (std::strcmp(argv[1], "--char") == 0) {
      narrow = true;
    } else if (std::strcmp(argv[1], "--date-text") == 0) {
      dateText = true;
    } else {
      break;
    }
  }
  if (argc > 1 && argv[1][0] == '-') {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const char* dsn = argc > 1 ? argv[1] : "OrvaneCS";
  const SQLULEN rowsPerBlock = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 512;
  const SQLULEN packetSize = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 0;
  const char* user = std::getenv("KESTRUNE_DATABASE_USER");
  const char* password = std::getenv("KESTRUNE_DATABASE_PASSWORD");
  if (rowsPerBlock == 0) {
    std::fputs(kUsage, stderr);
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

  SQLSMALLINT count = 0;
  check(SQLNumResultCols(stmt, &count), SQL_HANDLE_STMT, stmt, "SQLNumResultCols");
  std::vector<Column> columns;
  for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(count); ++i) {
    Column column = describe(stmt, i, narrow, dateText);
    column.data.resize(static_cast<std::size_t>(column.width) * rowsPerBlock);
    column.indicators.resize(rowsPerBlock);
    check(SQLBindCol(stmt, i, column.cType, column.data.data(), column.width,
                     column.indicators.data()),
          SQL_HANDLE_STMT, stmt, "SQLBindCol");
    columns.push_back(std::move(column));
  }
  unsigned long long rows = 0;
  for (;;) {
    SQLRETURN rc = SQLFetch(stmt);
    if (rc == SQL_NO_DATA) break;
    if (rc != SQL_SUCCESS) fail(SQL_HANDLE_STMT, stmt, "SQLFetch");
    rows += fetched;
  }
  std::printf("%llu\n", rows);
  check(SQLFreeHandle(SQL_HANDLE_STMT, stmt), SQL_HANDLE_DBC, dbc, "SQLFreeHandle");
  check(SQLDisconnect(dbc), SQL_HANDLE_DBC, dbc, "SQLDisconnect");
  check(SQLFreeHandle(SQL_HANDLE_DBC, dbc), SQL_HANDLE_ENV, env, "SQLFreeHandle");
  return SQL_SUCCEEDED(SQLFreeHandle(SQL_HANDLE_ENV, env)) ? 0 : 1;
}
