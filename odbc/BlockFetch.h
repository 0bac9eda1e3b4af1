#pragma once

#include "odbc/FieldValue.h"
#include "odbc/ResultSet.h"

#include <string>
#include <vector>

namespace odbc {

// The rows of a result whose every value has a size known up front, fetched
// a block of rows at a time into buffers bound to the columns: one call
// into the driver for many rows, and no copy of a value before its reader
// sees it.
class BlockFetch {
 public:
  // Binds every column of the result; `query` names the query in messages.
  BlockFetch(SQLHSTMT statement, const std::vector<ResultColumn>& columns, const std::string& query);
  BlockFetch(const BlockFetch&) = delete;
  BlockFetch& operator=(const BlockFetch&) = delete;

  // Moves to the first row, then to each next one; false past the last.
  bool next() {
    if (++row_ < rowsets_.fetched()) return true;
    row_ = 0;
    return rowsets_.fetch(query_);
  }

  // A value of the current row. A text longer than its column's declared
  // size fails: the driver cut it to fit its buffer.
  FieldValue value(std::size_t column) const {
    const Buffer& buffer = buffers_[column];
    SQLLEN indicator = buffer.indicators[row_];
    if (indicator == SQL_NULL_DATA) return {buffer.kind};
    if (isText(buffer.kind) && (indicator == SQL_NO_TOTAL || indicator >= buffer.width)) {
      tooLong(column);
    }
    return {buffer.kind, buffer.data.data() + row_ * static_cast<std::size_t>(buffer.width),
            static_cast<std::size_t>(indicator)};
  }

 private:
  struct Buffer {
    FieldKind kind;
    std::string name;
    SQLLEN width;  // bytes of one row's value
    std::vector<char> data;
    std::vector<SQLLEN> indicators;
  };

  static SQLULEN setRowArraySize(SQLHSTMT statement);
  [[noreturn]] void tooLong(std::size_t column) const;

  std::string query_;
  SQLULEN rowArraySize_;
  Rowsets rowsets_;
  std::vector<Buffer> buffers_;
  SQLULEN row_ = 0;  // in the rowset; next() makes the first fetch
};

}  // namespace odbc
