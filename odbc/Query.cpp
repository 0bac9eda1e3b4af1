#include "odbc/Query.h"

#include "base/AsciiCase.h"
#include "odbc/Diagnostics.h"

#include <algorithm>

namespace odbc {

Query::Query(Database& database, std::string name) : database_(database), name_(std::move(name)) {}

Query::~Query() { close(); }

std::string Query::statementText() const {
  std::string text;
  for (const std::string& line : sql_) text.append(line).append("\r\n");
  return text;
}

void Query::requireOpen() const {
  if (!active()) throw base::Failure(name_ + ": Cannot perform this operation on a closed dataset");
}

void Query::open() {
  close();
  use_.emplace(database_);
  try {
    statement_ = database_.newStatement();
    SQLHSTMT s = statement_.get();
    database_.execute(s, statementText());
    columns_ = describeResult(s, name_);
    bool readWhole = std::any_of(columns_.begin(), columns_.end(),
                                 [](const ResultColumn& column) { return column.readWhole; });
    if (readWhole) {
      eof_ = !rows_.emplace<RowFetch>(s, columns_, name_).next();
    } else {
      eof_ = !rows_.emplace<BlockFetch>(s, columns_, name_).next();
    }
  } catch (...) {
    close();
    throw;
  }
}

void Query::next() {
  requireOpen();
  if (eof_) return;
  if (auto* block = std::get_if<BlockFetch>(&rows_)) {
    eof_ = !block->next();
  } else {
    eof_ = !std::get<RowFetch>(rows_).next();
  }
}

void Query::close() noexcept {
  // Rows left unread after a failure are not read to their end, as the
  // driver would do when the statement is freed: the connection is given
  // up, and the run ends at once.
  if (statement_ && !eof_) {
    statement_.abandon();
    database_.abandon();
  }
  statement_.close();
  rows_.emplace<std::monostate>();  // the buffers, once nothing is bound to them
  columns_.clear();
  use_.reset();
  eof_ = true;
}

std::size_t Query::fieldIndex(std::string_view column) const {
  requireOpen();
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (base::equalIgnoringAsciiCase(columns_[i].name, column)) return i;
  }
  throw base::Failure(name_ + ": Field '" + std::string(column) + "' not found");
}

}  // namespace odbc
