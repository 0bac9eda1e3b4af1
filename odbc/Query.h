#pragma once

#include "base/DateTimeText.h"
#include "odbc/Database.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace odbc {

// A statement given as a list of lines, sent with CR LF after each line.
// A statement that returns rows is fetched in blocks of rows into bound
// buffers; columns are found by name and read as text.
class Query {
 public:
  Query(Database& database, std::string name);
  ~Query();
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  // The statement text, one entry a line.
  std::vector<std::string>& sql() { return sql_; }

  // Runs a statement that returns no rows.
  void execSQL();

  void open();
  bool active() const { return statement_.get() != SQL_NULL_HANDLE; }
  bool eof() const { return eof_; }
  void next();
  void close() noexcept;

  // The position of a column of the result, found without regard to case;
  // a failure naming the query and the column when there is none.
  std::size_t fieldIndex(std::string_view column) const;

  // The current row's values of the columns at `fields` as text, each but
  // the first after `separator`, then `terminator`: integers in decimal,
  // dates and times as the locale's default date-time text, everything else
  // as the driver gives it; NULL as nothing. Valid until the next call.
  std::string_view rowText(std::span<const std::size_t> fields, char separator, std::string_view terminator);

 private:
  enum class Kind { Integer, DateTime, Text };
  struct Column {
    std::string name;
    Kind kind = Kind::Text;
    SQLLEN width = 0;  // bytes of one value in the buffer
    std::size_t longest = 0;  // the most bytes of a value's text
    std::vector<char> data;
    std::vector<SQLLEN> indicators;
  };

  static SQLSMALLINT cTypeOf(Kind kind);
  std::string statementText() const;  // the lines, each ended by CR LF
  void requireOpen() const;
  void bindColumns();
  void fetchBlock();
  void getRowData();
  char* writeText(const Column& column, std::size_t row, char* out) const;

  Database& database_;
  std::string name_;
  std::vector<std::string> sql_;

  std::optional<Database::Use> use_;
  StatementHandle statement_;
  std::vector<Column> columns_;
  bool bound_ = true;  // false: one row at a time, read with SQLGetData
  SQLULEN rowArraySize_ = 1;
  SQLULEN rowsFetched_ = 0;
  std::vector<SQLUSMALLINT> rowStatus_;
  std::size_t row_ = 0;
  bool eof_ = true;
  std::optional<base::DateTimeFormat> dateTimeFormat_;
  std::size_t longestBound_ = 0;  // the longest text of any one bound column
  std::string rowText_;
};

}  // namespace odbc
