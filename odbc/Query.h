#pragma once

#include "odbc/BlockFetch.h"
#include "odbc/Database.h"
#include "odbc/ColumnValues.h"
#include "odbc/RowFetch.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace odbc {

// A statement that returns rows, given as a list of lines and sent with CR
// LF after each line. Its rows are walked a fetch at a time (a block of
// rows, or one), and each column's values in them are handed over as a
// typed view (see ColumnValues.h); columns are found by name.
class Query {
 public:
  Query(Database& database, std::string name);
  ~Query();
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  // The statement text, one entry a line.
  std::vector<std::string>& sql() { return sql_; }

  // Runs the statement and fetches its first rows.
  void open();
  bool active() const { return statement_.get() != SQL_NULL_HANDLE; }
  // Whether no rows are left: true after the last fetch found none.
  bool eof() const { return eof_; }
  // Fetches the next rows.
  void next();
  void close() noexcept;

  // The position of a column of the result, found without regard to case;
  // a failure naming the query and the column when there is none.
  std::size_t fieldIndex(std::string_view column) const;

  // The rows fetched last, numbered from 0; only while not at the end.
  std::size_t rows() const { return rows_; }
  // The values of the column at `field` in those rows, valid until the
  // query closes; each next() puts the next rows' values there.
  const ColumnValues& values(std::size_t field) const { return (*columns_)[field]; }
  // Whether a column's longest() holds for every row of the result, not
  // only for those fetched last.
  bool longestHoldsForAllRows() const { return std::holds_alternative<BlockFetch>(fetch_); }

 private:
  std::string statementText() const;  // the lines, each ended by CR LF
  void requireOpen() const;
  // The next rows of fetch_, or the end.
  template <class Fetch>
  void fetch(Fetch& fetch);

  Database& database_;
  std::string name_;
  std::vector<std::string> sql_;

  std::optional<Database::Use> use_;
  StatementHandle statement_;
  std::vector<ResultColumn> described_;
  // How the rows are fetched: in blocks into bound buffers, or one at a
  // time when a value must be read whole (see ResultColumn::readWhole).
  std::variant<std::monostate, BlockFetch, RowFetch> fetch_;
  const std::vector<ColumnValues>* columns_ = nullptr;  // those of fetch_
  std::size_t rows_ = 0;
  bool eof_ = true;
};

}  // namespace odbc
