#pragma once

#include "odbc/FieldValue.h"
#include "odbc/ResultSet.h"

#include <optional>
#include <string>
#include <vector>

namespace odbc {

// The rows of a result with a value too long for a buffer made up front,
// fetched one row at a time: each value is read with SQLGetData, a long
// text in pieces until all of it has come.
class RowFetch {
 public:
  // `query` names the query in messages.
  RowFetch(SQLHSTMT statement, const std::vector<ResultColumn>& columns, const std::string& query);
  RowFetch(const RowFetch&) = delete;
  RowFetch& operator=(const RowFetch&) = delete;

  // Moves to the first row, then to each next one; false past the last.
  bool next();

  // A value of the current row.
  FieldValue value(std::size_t column) const {
    const Value& value = values_[column];
    if (isText(value.kind)) {
      if (!value.text) return {value.kind};
      return {value.kind, value.text->data(), value.text->size()};
    }
    if (value.indicator == SQL_NULL_DATA) return {value.kind};
    return {value.kind, value.fixed, static_cast<std::size_t>(value.indicator)};
  }

 private:
  struct Value {
    FieldKind kind;
    // An integer or a date and time, as the driver wrote it.
    alignas(SQL_TIMESTAMP_STRUCT) alignas(SQLBIGINT) char fixed[sizeof(SQL_TIMESTAMP_STRUCT)];
    SQLLEN indicator = SQL_NULL_DATA;
    std::optional<std::string> text;  // nullopt for NULL
  };

  SQLHSTMT statement_;
  std::string query_;
  Rowsets rowsets_;
  std::vector<Value> values_;
};

}  // namespace odbc
