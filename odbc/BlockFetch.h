#pragma once

#include "odbc/ColumnValues.h"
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

  // The next block of rows; false past the last row. A text longer than its
  // column's declared size fails: the driver cut it to fit its buffer.
  bool fetch();
  // The rows of the last block.
  std::size_t rows() const { return static_cast<std::size_t>(rowsets_.fetched()); }
  // The values of each column in those rows; each column's longest() holds
  // for the whole result.
  const std::vector<ColumnValues>& columns() const { return columns_; }

 private:
  struct Buffer {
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
  std::vector<ColumnValues> columns_;  // views of buffers_
};

}  // namespace odbc
