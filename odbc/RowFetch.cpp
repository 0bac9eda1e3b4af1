#include "odbc/RowFetch.h"

#include "odbc/ColumnData.h"
#include "odbc/Diagnostics.h"

#include <optional>

namespace odbc {

static_assert(sizeof(SQL_TIMESTAMP_STRUCT) >= sizeof(SQLBIGINT));

RowFetch::RowFetch(SQLHSTMT s, const std::vector<ResultColumn>& columns, const std::string& query)
    : statement_(s), query_(query), rowsets_(s, 1), values_(columns.size()), columns_(columns.size()) {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    columns_[i].kind_ = columns[i].kind;
    columns_[i].indicators_ = &values_[i].indicator;
    if (!isText(columns[i].kind)) {
      columns_[i].data_ = values_[i].fixed;
      columns_[i].longest_ = sizeof values_[i].fixed;
    }
  }
}

bool RowFetch::fetch() {
  if (!rowsets_.fetch(query_)) return false;
  for (std::size_t i = 0; i < values_.size(); ++i) {
    Value& value = values_[i];
    ColumnValues& column = columns_[i];
    auto number = static_cast<SQLUSMALLINT>(i + 1);
    if (!isText(column.kind_)) {
      check(SQLGetData(statement_, number, cTypeOf(column.kind_), value.fixed, sizeof value.fixed, &value.indicator),
            SQL_HANDLE_STMT, statement_, "SQLGetData");
      continue;
    }
    std::optional<std::string> text = readColumnData(statement_, number, cTypeOf(column.kind_));
    value.indicator = text ? static_cast<SQLLEN>(text->size()) : SQL_NULL_DATA;
    value.text = text ? std::move(*text) : std::string();
    column.longest_ = value.text.size();
    value.text.append(kReadablePastText, '\0');
    column.data_ = value.text.data();
  }
  return true;
}

}  // namespace odbc
