#pragma once

#include "odbc/Api.h"
#include "odbc/ColumnValues.h"

#include <string>
#include <vector>

namespace odbc {

// A column of a statement's result, as the driver describes it.
struct ResultColumn {
  std::string name;
  SQLSMALLINT sqlType = 0;
  SQLULEN size = 0;  // the declared size; 0 when the driver does not know it
  FieldKind kind = FieldKind::Text;
  // Too long, or of too uncertain a length, for a buffer made up front (a
  // long type, a text of unknown or very large size): read whole, in pieces.
  bool readWhole = false;
};

// The C type the values of a kind are fetched as.
SQLSMALLINT cTypeOf(FieldKind kind);

// The columns of the result the statement has just produced; a failure
// naming `query` when it produced none.
std::vector<ResultColumn> describeResult(SQLHSTMT statement, const std::string& query);

// Fetches a statement's rows a rowset at a time, with the fetched count and
// row status array where the driver writes them. It stays where it was made
// for as long as the statement fetches.
class Rowsets {
 public:
  // `rows` is the statement's row-array size.
  Rowsets(SQLHSTMT statement, SQLULEN rows);
  Rowsets(const Rowsets&) = delete;
  Rowsets& operator=(const Rowsets&) = delete;

  // The next rowset; false past the last row. A row the driver could not
  // read fails the fetch, naming `query`.
  bool fetch(const std::string& query);
  // The rows of the last rowset.
  SQLULEN fetched() const { return fetched_; }

 private:
  SQLHSTMT statement_;
  SQLULEN fetched_ = 0;
  std::vector<SQLUSMALLINT> status_;
};

}  // namespace odbc
