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
  columns_.resize(columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) {
    SQLLEN width = widthOf(columns[i]);
    buffers_.push_back({columns[i].name, width,
                        std::vector<char>(static_cast<std::size_t>(width) * rowArraySize_ + kReadablePastText, '\0'),
                        std::vector<SQLLEN>(rowArraySize_, SQL_NULL_DATA)});
    Buffer& buffer = buffers_.back();
    const FieldKind kind = columns[i].kind;
    // A text fills its buffer less the terminator.
    const SQLLEN longest = width - (kind == FieldKind::WideText ? SQLLEN{sizeof(SQLWCHAR)} : kind == FieldKind::Text ? 1 : 0);
    columns_[i] = ColumnValues(kind, buffer.data.data(), static_cast<std::size_t>(width), buffer.indicators.data(),
                               static_cast<std::size_t>(longest));
    check(SQLBindCol(s, static_cast<SQLUSMALLINT>(i + 1), cTypeOf(kind), buffer.data.data(), width,
                     buffer.indicators.data()),
          SQL_HANDLE_STMT, s, "SQLBindCol");
  }
}

bool BlockFetch::fetch() {
  if (!rowsets_.fetch(query_)) return false;
  const std::size_t rows = this->rows();
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (!isText(columns_[i].kind())) continue;
    static_assert(SQL_NULL_DATA == -1 && SQL_NO_TOTAL < -1);
    // One test a value: NULL (-1) becomes 0, SQL_NO_TOTAL (-4) the largest
    // number, a text that filled the buffer the width and more.
    const auto limit = static_cast<SQLULEN>(buffers_[i].width);
    const SQLLEN* indicators = buffers_[i].indicators.data();
    bool cut = false;
    for (std::size_t row = 0; row < rows; ++row) cut |= static_cast<SQLULEN>(indicators[row] + 1) > limit;
    if (cut) tooLong(i);
  }
  return true;
}

void BlockFetch::tooLong(std::size_t column) const {
  throw base::Failure(query_ + ": a value of column '" + buffers_[column].name +
                      "' is longer than the column's declared size");
}

}  // namespace odbc
