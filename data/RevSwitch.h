#pragma once

#include "odbc/Database.h"
#include "odbc/Parameters.h"

#include <optional>
#include <string>
#include <vector>

namespace data {

// The audit switch: the column Rev of the first row of dbo.System in key
// order, the key being the table's primary key, or else its first unique
// index, as the driver's catalog gives them. Only Rev is ever written; the
// other columns and rows are Orvane's and stay as they are. Messages call
// the switch tblSystem.
class RevSwitch {
 public:
  explicit RevSwitch(odbc::Database& database) : database_(database) {}

  // Reads Rev up to the first row, so that a table or column that cannot be
  // read fails here. An open switch holds the connection open.
  void open();
  bool isOpen() const { return use_.has_value(); }

  // Sets Rev of the first row as it is now: the row is read with its key,
  // then updated through that key; a table without rows gets a row with only
  // Rev set. NULL for nullopt. A switch that is not open fails.
  void set(std::optional<int> value);

 private:
  std::vector<std::string> keyColumns();
  std::string select(const std::vector<std::string>& columns, const std::vector<std::string>& orderBy) const;
  // The key of the first row in key order; nullopt when there is no row.
  std::optional<std::vector<odbc::ColumnValue>> firstRowKey(const std::vector<std::string>& key);
  void update(std::optional<int> value, const std::vector<std::string>& key,
              std::vector<odbc::ColumnValue>& keyValues);
  void insert(std::optional<int> value);
  // `columns` quoted, each followed by `after`, with `separator` between them.
  std::string names(const std::vector<std::string>& columns, const char* separator, const char* after = "") const;
  std::string table() const;

  odbc::Database& database_;
  std::optional<odbc::Database::Use> use_;
};

}  // namespace data
