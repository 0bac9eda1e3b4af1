#include "odbc/Catalog.h"

#include "odbc/ColumnData.h"
#include "odbc/Diagnostics.h"
#include "odbc/WideText.h"

#include <map>
#include <optional>

namespace odbc {
namespace {

// The columns of SQLPrimaryKeys' result that are read here.
namespace primary_keys {
constexpr SQLUSMALLINT kColumnName = 4;
constexpr SQLUSMALLINT kKeySeq = 5;  // the column's position in the key, from 1
}  // namespace primary_keys

// The columns of SQLStatistics' result that are read here, in the order
// they come.
namespace statistics {
constexpr SQLUSMALLINT kNonUnique = 4;
constexpr SQLUSMALLINT kIndexName = 6;
constexpr SQLUSMALLINT kType = 7;  // SQL_TABLE_STAT for the row about the table itself
constexpr SQLUSMALLINT kOrdinalPosition = 8;
constexpr SQLUSMALLINT kColumnName = 9;
}  // namespace statistics

// Read wide, as the names are given, so that a name beyond the code page
// comes as it is.
std::optional<std::string> textColumn(SQLHSTMT statement, SQLUSMALLINT column) {
  std::optional<std::string> data = readColumnData(statement, column, SQL_C_WCHAR);
  if (!data) return std::nullopt;
  return narrowData(*data);
}

// 0 for NULL.
SQLSMALLINT smallIntColumn(SQLHSTMT statement, SQLUSMALLINT column) {
  SQLSMALLINT value = 0;
  SQLLEN indicator = 0;
  check(SQLGetData(statement, column, SQL_C_SSHORT, &value, 0, &indicator), SQL_HANDLE_STMT, statement,
        "SQLGetData");
  return indicator == SQL_NULL_DATA ? 0 : value;
}

// The catalog functions take their names as writable buffers, in UTF-16.
struct CatalogNames {
  CatalogNames(const std::string& schema, const std::string& table)
      : schema_(wideText(schema)), table_(wideText(table)) {}
  SQLWCHAR* schema() { return schema_.empty() ? nullptr : wideArgument(schema_); }
  SQLSMALLINT schemaLength() const { return schema_.empty() ? 0 : SQL_NTS; }
  SQLWCHAR* table() { return wideArgument(table_); }

 private:
  std::u16string schema_, table_;
};

std::vector<std::string> inOrder(const std::map<SQLSMALLINT, std::string>& byPosition) {
  std::vector<std::string> columns;
  for (const auto& [position, column] : byPosition) columns.push_back(column);
  return columns;
}

}  // namespace

std::vector<std::string> primaryKeyColumns(Statement& statement, const std::string& schema,
                                           const std::string& table) {
  SQLHSTMT s = statement.get();
  CatalogNames names(schema, table);
  check(SQLPrimaryKeysW(s, nullptr, 0, names.schema(), names.schemaLength(), names.table(), SQL_NTS),
        SQL_HANDLE_STMT, s, "SQLPrimaryKeysW");
  std::map<SQLSMALLINT, std::string> key;
  while (statement.fetch()) {
    if (auto column = textColumn(s, primary_keys::kColumnName)) {
      key[smallIntColumn(s, primary_keys::kKeySeq)] = *column;
    }
  }
  statement.closeCursor();
  return inOrder(key);
}

std::vector<std::string> uniqueIndexColumns(Statement& statement, const std::string& schema,
                                            const std::string& table) {
  SQLHSTMT s = statement.get();
  CatalogNames names(schema, table);
  check(SQLStatisticsW(s, nullptr, 0, names.schema(), names.schemaLength(), names.table(), SQL_NTS,
                      SQL_INDEX_UNIQUE, SQL_QUICK),
        SQL_HANDLE_STMT, s, "SQLStatisticsW");
  std::optional<std::string> chosen;
  std::map<SQLSMALLINT, std::string> index;
  while (statement.fetch()) {
    SQLSMALLINT nonUnique = smallIntColumn(s, statistics::kNonUnique);
    std::optional<std::string> name = textColumn(s, statistics::kIndexName);
    SQLSMALLINT type = smallIntColumn(s, statistics::kType);
    if (type == SQL_TABLE_STAT || nonUnique != SQL_FALSE || !name) continue;
    if (!chosen) chosen = name;
    if (*name != *chosen) continue;
    SQLSMALLINT position = smallIntColumn(s, statistics::kOrdinalPosition);
    if (auto column = textColumn(s, statistics::kColumnName)) index[position] = *column;
  }
  statement.closeCursor();
  return inOrder(index);
}

}  // namespace odbc
