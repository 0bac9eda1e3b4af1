#pragma once

#include "odbc/BlockFetch.h"
#include "odbc/Database.h"
#include "odbc/FieldValue.h"
#include "odbc/RowFetch.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace odbc {

// A statement that returns rows, given as a list of lines and sent with CR
// LF after each line. Its rows are walked one by one, and the
// current row's values are handed over as typed values (see FieldValue.h);
// columns are found by name.
class Query {
 public:
  Query(Database& database, std::string name);
  ~Query();
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  // The statement text, one entry a line.
  std::vector<std::string>& sql() { return sql_; }

  void open();
  bool active() const { return statement_.get() != SQL_NULL_HANDLE; }
  bool eof() const { return eof_; }
  void next();
  void close() noexcept;

  // The position of a column of the result, found without regard to case;
  // a failure naming the query and the column when there is none.
  std::size_t fieldIndex(std::string_view column) const;

  // The value of the column at `field` in the current row, valid until the
  // query moves on or closes. Only while open and not at the end.
  FieldValue value(std::size_t field) const {
    if (const auto* block = std::get_if<BlockFetch>(&rows_)) return block->value(field);
    return std::get<RowFetch>(rows_).value(field);
  }

 private:
  std::string statementText() const;  // the lines, each ended by CR LF
  void requireOpen() const;

  Database& database_;
  std::string name_;
  std::vector<std::string> sql_;

  std::optional<Database::Use> use_;
  StatementHandle statement_;
  std::vector<ResultColumn> columns_;
  // How the rows are fetched: in blocks into bound buffers, or one at a
  // time when a value must be read whole (see ResultColumn::readWhole).
  std::variant<std::monostate, BlockFetch, RowFetch> rows_;
  bool eof_ = true;
};

}  // namespace odbc
