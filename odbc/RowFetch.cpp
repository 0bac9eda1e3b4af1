#include "odbc/RowFetch.h"

#include "odbc/ColumnData.h"
#include "odbc/Diagnostics.h"

namespace odbc {

static_assert(sizeof(SQL_TIMESTAMP_STRUCT) >= sizeof(SQLBIGINT));

RowFetch::RowFetch(SQLHSTMT s, const std::vector<ResultColumn>& columns, const std::string& query)
    : statement_(s), query_(query), rowsets_(s, 1) {
  values_.resize(columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) values_[i].kind = columns[i].kind;
}

bool RowFetch::next() {
  if (!rowsets_.fetch(query_)) return false;
  for (std::size_t i = 0; i < values_.size(); ++i) {
    Value& value = values_[i];
    auto number = static_cast<SQLUSMALLINT>(i + 1);
    if (isText(value.kind)) {
      value.text = readColumnData(statement_, number, cTypeOf(value.kind));
    } else {
      check(SQLGetData(statement_, number, cTypeOf(value.kind), value.fixed, sizeof value.fixed, &value.indicator),
            SQL_HANDLE_STMT, statement_, "SQLGetData");
    }
  }
  return true;
}

}  // namespace odbc
