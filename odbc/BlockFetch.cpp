#include "odbc/BlockFetch.h"

#include "odbc/Diagnostics.h"

#include <algorithm>

namespace odbc {
namespace {

// Rows fetched at a time; large enough that the driver, not the round trips
// through the driver manager, sets the pace.
constexpr SQLULEN kRowsPerBlock = 512;

// Bytes of one value's buffer.
SQLLEN widthOf(const ResultColumn& column) {
  switch (column.kind) {
    case FieldKind::Integer: return sizeof(SQLBIGINT);
    case FieldKind::DateTime: return sizeof(SQL_TIMESTAMP_STRUCT);
    // The declared size counts characters: at most that many UTF-16 units
    // from a column of SQL Server's, and the terminator. A driver cuts a
    // longer value and may not say by how much (SQL_NO_TOTAL).
    case FieldKind::WideText: return static_cast<SQLLEN>((column.size + 1) * sizeof(SQLWCHAR));
    case FieldKind::Text: break;
  }
  // Room for the hexadecimal of binary data, a number's sign and point, and
  // the terminator.
  return static_cast<SQLLEN>(std::max<SQLULEN>(column.size * 4, 64) + 1);
}

}  // namespace

SQLULEN BlockFetch::setRowArraySize(SQLHSTMT s) {
  SQLRETURN rc = SQLSetStmtAttr(s, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kRowsPerBlock), 0);
  if (!succeeded(rc)) return 1;  // a driver without block fetches
  SQLULEN size = kRowsPerBlock;
  if (rc == SQL_SUCCESS_WITH_INFO) {  // the driver chose a size of its own
    check(SQLGetStmtAttr(s, SQL_ATTR_ROW_ARRAY_SIZE, &size, 0, nullptr), SQL_HANDLE_STMT, s, "SQLGetStmtAttr");
  }
  return size;
}

BlockFetch::BlockFetch(SQLHSTMT s, const std::vector<ResultColumn>& columns, const std::string& query)
    : query_(query), rowArraySize_(setRowArraySize(s)), rowsets_(s, rowArraySize_) {
  buffers_.reserve(columns.size());
  for (const ResultColumn& column : columns) {
    SQLLEN width = widthOf(column);
    buffers_.push_back({column.kind, column.name, width,
                        std::vector<char>(static_cast<std::size_t>(width) * rowArraySize_, '\0'),
                        std::vector<SQLLEN>(rowArraySize_, SQL_NULL_DATA)});
  }
  for (std::size_t i = 0; i < buffers_.size(); ++i) {
    Buffer& buffer = buffers_[i];
    check(SQLBindCol(s, static_cast<SQLUSMALLINT>(i + 1), cTypeOf(buffer.kind), buffer.data.data(), buffer.width,
                     buffer.indicators.data()),
          SQL_HANDLE_STMT, s, "SQLBindCol");
  }
}

void BlockFetch::tooLong(std::size_t column) const {
  throw base::Failure(query_ + ": a value of column '" + buffers_[column].name +
                      "' is longer than the column's declared size");
}

}  // namespace odbc
