#pragma once

#include "odbc/Database.h"

#include <string>
#include <string_view>
#include <vector>

namespace odbc {

// The text of the statements a table reads and writes its row with, its
// name and columns quoted as the data source wants them (which it tells
// once connected). Values are always parameters ("?"), never text.
class TableStatements {
 public:
  // `schema` may be empty for none.
  TableStatements(const Database& database, std::string schema, std::string table);

  // "SELECT a, b FROM t", "SELECT * FROM t" for no columns, then
  // " ORDER BY k, l" for the columns to order by, if any.
  std::string select(const std::vector<std::string>& columns, const std::vector<std::string>& orderBy = {}) const;
  // "UPDATE t SET a = ?, b = ? WHERE k = ? AND l = ?".
  std::string update(const std::vector<std::string>& columns, const std::vector<std::string>& keyColumns) const;
  // "INSERT INTO t (a, b) VALUES (?, ?)", "INSERT INTO t DEFAULT VALUES" for no columns.
  std::string insert(const std::vector<std::string>& columns) const;

  // The table as given: "dbo.System".
  std::string qualifiedName() const;

 private:
  std::string table() const;
  // Each name quoted and followed by `after`, with `separator` between them.
  std::string names(const std::vector<std::string>& columns, std::string_view separator,
                    std::string_view after = "") const;

  const Database& database_;
  std::string schema_, table_;
};

}  // namespace odbc
