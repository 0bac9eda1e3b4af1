/*
 * Reads a result one row at a time: Rowsets fetches with a row-array size of 1, then each column's
 * value is taken with SQLGetData, in ascending column order, into values_, which columns_ views.
 * Integers and dates land in a fixed buffer per column; a text is read whole into a string padded
 * with zero bytes past its end.
 */
#include "odbc/RowFetch.h"

#include "odbc/ColumnData.h"
#include "odbc/Diagnostics.h"

#include <optional>

namespace odbc {

static_assert(sizeof(SQL_TIMESTAMP_STRUCT) >= sizeof(SQLBIGINT));

RowFetch::RowFetch(SQLHSTMT s, const std::vector<ResultColumn>& columns, const std::string& query)
    : statement_(s), query_(query), rowsets_(s, 1), values_(columns.size()), columns_(columns.size()) {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const FieldKind kind = columns[i].kind;
    // A text column's view has no data until a fetch gives it a string.
    columns_[i] = isText(kind) ? ColumnValues(kind, nullptr, 0, &values_[i].indicator, 0)
                               : ColumnValues(kind, values_[i].fixed, 0, &values_[i].indicator, sizeof values_[i].fixed);
  }
}

bool RowFetch::fetch() {
  if (!rowsets_.fetch(query_)) return false;
  for (std::size_t i = 0; i < values_.size(); ++i) {
    Value& value = values_[i];
    auto number = static_cast<SQLUSMALLINT>(i + 1);
    const FieldKind kind = columns_[i].kind();
    if (!isText(kind)) {
      check(SQLGetData(statement_, number, cTypeOf(kind), value.fixed, sizeof value.fixed, &value.indicator),
            SQL_HANDLE_STMT, statement_, "SQLGetData");
      continue;
    }
    std::optional<std::string> text = readColumnData(statement_, number, cTypeOf(kind));
    value.indicator = text ? static_cast<SQLLEN>(text->size()) : SQL_NULL_DATA;
    value.text = text ? std::move(*text) : std::string();
    const std::size_t length = value.text.size();
    value.text.append(kReadablePastText, '\0');
    // The view is rebuilt each row because assigning and appending may move the string's bytes.
    columns_[i] = ColumnValues(kind, value.text.data(), 0, &value.indicator, length);
  }
  return true;
}

}  // namespace odbc
