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
    described_ = describeResult(s, name_);
    bool readWhole = std::any_of(described_.begin(), described_.end(),
                                 [](const ResultColumn& column) { return column.readWhole; });
    if (readWhole) {
      fetch(fetch_.emplace<RowFetch>(s, described_, name_));
    } else {
      fetch(fetch_.emplace<BlockFetch>(s, described_, name_));
    }
  } catch (...) {
    close();
    throw;
  }
}

template <class Fetch>
void Query::fetch(Fetch& fetch) {
  columns_ = &fetch.columns();
  eof_ = !fetch.fetch();
  rows_ = eof_ ? 0 : fetch.rows();
}

void Query::next() {
  requireOpen();
  if (eof_) return;
  if (auto* block = std::get_if<BlockFetch>(&fetch_)) {
    fetch(*block);
  } else {
    fetch(std::get<RowFetch>(fetch_));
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
  fetch_.emplace<std::monostate>();  // the buffers, once nothing is bound to them
  columns_ = nullptr;
  rows_ = 0;
  described_.clear();
  use_.reset();
  eof_ = true;
}

std::size_t Query::fieldIndex(std::string_view column) const {
  requireOpen();
  for (std::size_t i = 0; i < described_.size(); ++i) {
    if (base::equalIgnoringAsciiCase(described_[i].name, column)) return i;
  }
  throw base::Failure(name_ + ": Field '" + std::string(column) + "' not found");
}

}  // namespace odbc
