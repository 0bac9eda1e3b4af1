#include "odbc/Query.h"

#include "base/AsciiCase.h"
#include "odbc/Cancellation.h"
#include "odbc/ColumnData.h"
#include "odbc/Diagnostics.h"
#include "sys/Locale.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace odbc {
namespace {

// Rows fetched at a time; large enough that the driver, not the round trips
// through the driver manager, sets the pace.
constexpr SQLULEN kRowsPerBlock = 512;

// "-9223372036854775808".
constexpr std::size_t kLongestInteger = 20;

// Text values up to this long are copied as a block of this size; bound
// text buffers are wider (at least 65 bytes).
constexpr std::size_t kShortText = 32;

// Text columns declared wider than this, or of unknown width, are read one
// row at a time instead of into bound buffers.
constexpr SQLULEN kWidestBoundText = 8000;

}  // namespace

SQLSMALLINT Query::cTypeOf(Kind kind) {
  switch (kind) {
    case Kind::Integer: return SQL_C_SBIGINT;
    case Kind::DateTime: return SQL_C_TYPE_TIMESTAMP;
    case Kind::Text: break;
  }
  return SQL_C_CHAR;
}

Query::Query(Database& database, std::string name) : database_(database), name_(std::move(name)) {}

Query::~Query() { close(); }

std::string Query::statementText() const {
  std::string text;
  for (const std::string& line : sql_) text.append(line).append("\r\n");
  return text;
}

void Query::requireOpen() const {
  if (!active()) throw base::Failure(name_ + ": Cannot perform this operation on a closed dataset");
}

void Query::execSQL() {
  Database::Use use(database_);
  StatementHandle statement = database_.newStatement();
  SQLHSTMT s = statement.get();
  database_.execute(s, statementText());
  // A server may report a failure only with a later result of the batch.
  for (;;) {
    SQLRETURN rc = SQLMoreResults(s);
    if (!checkAllowingNoData(rc, SQL_HANDLE_STMT, s, "SQLMoreResults")) break;
  }
}

void Query::open() {
  close();
  use_.emplace(database_);
  try {
    statement_ = database_.newStatement();
    SQLHSTMT s = statement_.get();
    SQLRETURN rc = SQLSetStmtAttr(s, SQL_ATTR_ROW_ARRAY_SIZE,
                                  reinterpret_cast<SQLPOINTER>(kRowsPerBlock), 0);
    rowArraySize_ = succeeded(rc) ? kRowsPerBlock : 1;  // a driver without block fetches
    if (rc == SQL_SUCCESS_WITH_INFO) {
      check(SQLGetStmtAttr(s, SQL_ATTR_ROW_ARRAY_SIZE, &rowArraySize_, 0, nullptr),
            SQL_HANDLE_STMT, s, "SQLGetStmtAttr");
    }
    database_.execute(s, statementText());
    bindColumns();
    fetchBlock();
  } catch (...) {
    close();
    throw;
  }
}

void Query::bindColumns() {
  SQLHSTMT s = statement_.get();
  SQLSMALLINT count = 0;
  check(SQLNumResultCols(s, &count), SQL_HANDLE_STMT, s, "SQLNumResultCols");
  if (count <= 0) throw base::Failure(name_ + ": the statement returned no result set");

  bound_ = true;
  for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(count); ++i) {
    SQLCHAR name[256];
    SQLSMALLINT nameLength = 0, sqlType = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    check(SQLDescribeCol(s, i, name, sizeof name, &nameLength, &sqlType, &size, &digits, &nullable),
          SQL_HANDLE_STMT, s, "SQLDescribeCol");
    Column column;
    column.name = reinterpret_cast<const char*>(name);
    switch (sqlType) {
      case SQL_TINYINT:
      case SQL_SMALLINT:
      case SQL_INTEGER:
      case SQL_BIGINT:
        column.kind = Kind::Integer;
        column.width = sizeof(SQLBIGINT);
        column.longest = kLongestInteger;
        break;
      case SQL_TYPE_TIMESTAMP:
      case SQL_TYPE_DATE:
      case SQL_TIMESTAMP:
      case SQL_DATE:
        column.kind = Kind::DateTime;
        column.width = sizeof(SQL_TIMESTAMP_STRUCT);
        if (!dateTimeFormat_) dateTimeFormat_ = sys::localeDateTimeFormat();
        column.longest = dateTimeFormat_->longest();
        break;
      default:
        column.kind = Kind::Text;
        if (size == 0 || size > kWidestBoundText || sqlType == SQL_LONGVARCHAR ||
            sqlType == SQL_WLONGVARCHAR || sqlType == SQL_LONGVARBINARY) {
          bound_ = false;  // read whole with SQLGetData: no buffer of that size up front
          column.width = 1;
        } else {
          // Room for the value in the client's character set (up to four
          // bytes a character), the hexadecimal of binary data and a
          // number's sign and point.
          column.width = static_cast<SQLLEN>(std::max<SQLULEN>(size * 4, 64) + 1);
          column.longest = static_cast<std::size_t>(column.width) - 1;  // longer values are refused
        }
        break;
    }
    columns_.push_back(std::move(column));
  }

  if (!bound_ && rowArraySize_ != 1) {
    check(SQLSetStmtAttr(s, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN{1}), 0),
          SQL_HANDLE_STMT, s, "SQLSetStmtAttr");
    rowArraySize_ = 1;
  }
  longestBound_ = 0;
  for (const Column& column : columns_) longestBound_ = std::max(longestBound_, column.longest);
  rowStatus_.assign(rowArraySize_, SQL_ROW_SUCCESS);
  check(SQLSetStmtAttr(s, SQL_ATTR_ROWS_FETCHED_PTR, &rowsFetched_, 0), SQL_HANDLE_STMT, s,
        "SQLSetStmtAttr");
  check(SQLSetStmtAttr(s, SQL_ATTR_ROW_STATUS_PTR, rowStatus_.data(), 0), SQL_HANDLE_STMT, s,
        "SQLSetStmtAttr");
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    Column& column = columns_[i];
    column.data.assign(static_cast<std::size_t>(column.width) * rowArraySize_, '\0');
    column.indicators.assign(rowArraySize_, SQL_NULL_DATA);
    if (!bound_) continue;
    check(SQLBindCol(s, static_cast<SQLUSMALLINT>(i + 1), cTypeOf(column.kind),
                     column.data.data(), column.width, column.indicators.data()),
          SQL_HANDLE_STMT, s, "SQLBindCol");
  }
}

void Query::fetchBlock() {
  SQLHSTMT s = statement_.get();
  row_ = 0;
  rowsFetched_ = 0;
  SQLRETURN rc;
  {
    StatementInFlight inFlight(s);
    rc = SQLFetch(s);
  }
  eof_ = !checkAllowingNoData(rc, SQL_HANDLE_STMT, s, "SQLFetch") || rowsFetched_ == 0;
  if (eof_) return;
  for (SQLULEN i = 0; i < rowsFetched_; ++i) {
    if (rowStatus_[i] == SQL_ROW_ERROR) {
      throw DatabaseFailure(readDiagnostics(SQL_HANDLE_STMT, s),
                            name_ + ": the driver could not read row " + std::to_string(i + 1) +
                                " of a block");
    }
  }
  if (!bound_) getRowData();
}

void Query::getRowData() {
  SQLHSTMT s = statement_.get();
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    Column& column = columns_[i];
    auto number = static_cast<SQLUSMALLINT>(i + 1);
    if (column.kind != Kind::Text) {
      check(SQLGetData(s, number, cTypeOf(column.kind), column.data.data(),
                       column.width, column.indicators.data()),
            SQL_HANDLE_STMT, s, "SQLGetData");
      continue;
    }
    // Long text arrives in pieces.
    if (auto text = readColumnData(s, number, SQL_C_CHAR)) {
      column.data.assign(text->begin(), text->end());
      column.indicators[0] = static_cast<SQLLEN>(text->size());
      column.longest = text->size();
    } else {
      column.indicators[0] = SQL_NULL_DATA;
      column.longest = 0;
    }
  }
}

void Query::next() {
  requireOpen();
  if (eof_) return;
  if (++row_ >= rowsFetched_) fetchBlock();
}

void Query::close() noexcept {
  // Rows left unread after a failure are not read to their end, as the
  // driver would do when the statement is freed: the connection is given
  // up, and the run ends at once.
  if (statement_ && !eof_) {
    statement_.release();
    database_.abandonConnection();
  }
  statement_.reset();
  columns_.clear();
  use_.reset();
  eof_ = true;
  row_ = 0;
  rowsFetched_ = 0;
}

std::size_t Query::fieldIndex(std::string_view column) const {
  requireOpen();
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (base::equalIgnoringAsciiCase(columns_[i].name, column)) return i;
  }
  throw base::Failure(name_ + ": Field '" + std::string(column) + "' not found");
}

char* Query::writeText(const Column& column, std::size_t row, char* out) const {
  SQLLEN indicator = column.indicators[row];
  if (indicator == SQL_NULL_DATA) return out;
  const char* value = column.data.data() + row * static_cast<std::size_t>(column.width);
  switch (column.kind) {
    case Kind::Integer: {
      SQLBIGINT number;
      std::memcpy(&number, value, sizeof number);
      return std::to_chars(out, out + kLongestInteger, number).ptr;
    }
    case Kind::DateTime: {
      SQL_TIMESTAMP_STRUCT t;
      std::memcpy(&t, value, sizeof t);
      return dateTimeFormat_->write(out, {t.year, t.month, t.day, t.hour, t.minute, t.second});
    }
    case Kind::Text:
      if (bound_) {
        if (indicator == SQL_NO_TOTAL || indicator >= column.width) {
          throw base::Failure(name_ + ": a value of column '" + column.name +
                             "' is longer than the column's declared size");
        }
        // A short value is copied as one block of fixed size: a bound value
        // has more room than that, and so has the row's text after it.
        if (indicator <= static_cast<SQLLEN>(kShortText)) {
          std::memcpy(out, value, kShortText);
          return out + indicator;
        }
      }
      std::memcpy(out, value, static_cast<std::size_t>(indicator));
      return out + indicator;
  }
  return out;
}

std::string_view Query::rowText(std::span<const std::size_t> fields, char separator,
                                std::string_view terminator) {
  requireOpen();
  std::size_t longest = fields.size() + terminator.size();
  if (bound_) {
    longest += fields.size() * longestBound_;
  } else {
    for (std::size_t field : fields) longest += columns_[field].longest;
  }
  if (rowText_.size() < longest + kShortText) rowText_.resize(longest + kShortText);
  std::size_t row = bound_ ? row_ : 0;
  char* start = rowText_.data();
  char* out = start;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i != 0) *out++ = separator;
    out = writeText(columns_[fields[i]], row, out);
  }
  out = std::copy(terminator.begin(), terminator.end(), out);
  return {start, static_cast<std::size_t>(out - start)};
}

}  // namespace odbc
