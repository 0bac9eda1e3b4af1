#pragma once

#include "odbc/ColumnValues.h"
#include "odbc/ResultSet.h"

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

  // The next row; false past the last.
  bool fetch();
  // The rows of the last fetch: one.
  std::size_t rows() const { return 1; }
  // The values of each column in that row; a text column's longest() is
  // that of its value in this row.
  const std::vector<ColumnValues>& columns() const { return columns_; }

 private:
  struct Value {
    // An integer or a date and time, as the driver wrote it.
    alignas(SQL_TIMESTAMP_STRUCT) alignas(SQLBIGINT) char fixed[sizeof(SQL_TIMESTAMP_STRUCT)];
    std::string text;  // with kReadablePastText bytes after the value
    SQLLEN indicator = SQL_NULL_DATA;
  };

  SQLHSTMT statement_;
  std::string query_;
  Rowsets rowsets_;
  std::vector<Value> values_;
  std::vector<ColumnValues> columns_;  // views of values_
};

}  // namespace odbc
