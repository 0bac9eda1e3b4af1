#include "odbc/ResultSet.h"

#include "odbc/Cancellation.h"
#include "odbc/Diagnostics.h"
#include "odbc/SqlType.h"
#include "odbc/WideText.h"

#include <string>
#include <vector>

namespace odbc {
namespace {

// Text columns declared wider than this are read whole, row by row.
constexpr SQLULEN kWidestBufferedText = 8000;

FieldKind fieldKindOf(SQLSMALLINT sqlType) {
  switch (classifySqlType(sqlType)) {
    case SqlTypeClass::Integer: return FieldKind::Integer;
    case SqlTypeClass::DateTime: return FieldKind::DateTime;
    // Fetched as UTF-16, which drivers convert to from each column's own
    // code page, whatever their client character set.
    case SqlTypeClass::Character:
    case SqlTypeClass::WideCharacter: return FieldKind::WideText;
    default: return FieldKind::Text;
  }
}

}  // namespace

SQLSMALLINT cTypeOf(FieldKind kind) {
  switch (kind) {
    case FieldKind::Integer: return SQL_C_SBIGINT;
    case FieldKind::DateTime: return SQL_C_TYPE_TIMESTAMP;
    case FieldKind::WideText: return SQL_C_WCHAR;
    case FieldKind::Text: break;
  }
  return SQL_C_CHAR;
}

std::vector<ResultColumn> describeResult(SQLHSTMT s, const std::string& query) {
  SQLSMALLINT count = 0;
  check(SQLNumResultCols(s, &count), SQL_HANDLE_STMT, s, "SQLNumResultCols");
  if (count <= 0) throw base::Failure(query + ": the statement returned no result set");

  std::vector<ResultColumn> columns;
  for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(count); ++i) {
    // The wide form, so that no name depends on the code page in use.
    std::vector<SQLWCHAR> name(128);
    SQLSMALLINT nameLength = 0, digits = 0, nullable = 0;
    ResultColumn column;
    for (;;) {
      check(SQLDescribeColW(s, i, name.data(), static_cast<SQLSMALLINT>(name.size()), &nameLength, &column.sqlType,
                            &column.size, &digits, &nullable),
            SQL_HANDLE_STMT, s, "SQLDescribeColW");
      if (nameLength < static_cast<SQLSMALLINT>(name.size()) || name.size() >= 0x4000) break;
      name.assign(static_cast<std::size_t>(nameLength) + 1, 0);  // cut short: once more, with room for all
    }
    // Up to the terminator: drivers differ in whether they count the length
    // in characters or in bytes.
    column.name = narrowText(name.data(), name.size());
    column.kind = fieldKindOf(column.sqlType);
    column.readWhole = isText(column.kind) &&
                       (column.size == 0 || column.size > kWidestBufferedText || isLongSqlType(column.sqlType));
    columns.push_back(std::move(column));
  }
  return columns;
}

Rowsets::Rowsets(SQLHSTMT statement, SQLULEN rows) : statement_(statement), status_(rows, SQL_ROW_SUCCESS) {
  check(SQLSetStmtAttr(statement_, SQL_ATTR_ROWS_FETCHED_PTR, &fetched_, 0), SQL_HANDLE_STMT, statement_,
        "SQLSetStmtAttr");
  check(SQLSetStmtAttr(statement_, SQL_ATTR_ROW_STATUS_PTR, status_.data(), 0), SQL_HANDLE_STMT, statement_,
        "SQLSetStmtAttr");
}

bool Rowsets::fetch(const std::string& query) {
  fetched_ = 0;
  SQLRETURN rc;
  {
    StatementInFlight inFlight(statement_);
    rc = SQLFetch(statement_);
  }
  if (!checkAllowingNoData(rc, SQL_HANDLE_STMT, statement_, "SQLFetch") || fetched_ == 0) {
    return false;
  }
  for (SQLULEN i = 0; i < fetched_; ++i) {
    if (status_[i] == SQL_ROW_ERROR) {
      throw DatabaseFailure(readDiagnostics(SQL_HANDLE_STMT, statement_),
                            query + ": the driver could not read row " + std::to_string(i + 1) + " of a block");
    }
  }
  return true;
}

}  // namespace odbc
