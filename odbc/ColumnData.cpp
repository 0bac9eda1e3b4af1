/*
 * Reads one variable-length value of the current row by calling SQLGetData again and again into a
 * 4096-byte buffer, appending each piece until the driver reports that the rest fit.
 */
#include "odbc/ColumnData.h"

#include "odbc/Diagnostics.h"

namespace odbc {

std::optional<std::string> readColumnData(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT cType) {
  // Each piece but the last fills the buffer less its terminator.
  const SQLLEN terminator = cType == SQL_C_CHAR ? 1 : cType == SQL_C_WCHAR ? sizeof(SQLWCHAR) : 0;
  std::string value;
  char chunk[4096];
  for (;;) {
    SQLLEN indicator = 0;
    SQLRETURN rc = SQLGetData(statement, column, cType, chunk, sizeof chunk, &indicator);
    if (!checkAllowingNoData(rc, SQL_HANDLE_STMT, statement, "SQLGetData")) break;
    if (indicator == SQL_NULL_DATA) return std::nullopt;
    SQLLEN room = static_cast<SQLLEN>(sizeof chunk) - terminator;
    // SQL_NO_TOTAL, or a count larger than the room, means this piece was cut; a 5000-byte
    // SQL_C_CHAR value appends 4095 bytes, then the remaining 905.
    bool more = indicator == SQL_NO_TOTAL || indicator > room;
    value.append(chunk, static_cast<std::size_t>(more ? room : indicator));
    if (!more) break;
  }
  return value;
}

}  // namespace odbc
