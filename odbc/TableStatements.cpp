/*
 * Builds the SQL text for a table from its schema, its name and lists of columns. Every identifier
 * is quoted by the Database's quoteIdentifier, and every value is left as a "?" placeholder to be
 * bound.
 */
#include "odbc/TableStatements.h"

namespace odbc {

TableStatements::TableStatements(const Database& database, std::string schema, std::string table)
    : database_(database), schema_(std::move(schema)), table_(std::move(table)) {}

// Unquoted, for messages: "dbo.System", or "System" with no schema.
std::string TableStatements::qualifiedName() const { return schema_.empty() ? table_ : schema_ + "." + table_; }

std::string TableStatements::table() const {
  std::string name;
  // The schema and the table are quoted separately and joined by a dot.
  if (!schema_.empty()) name = database_.quoteIdentifier(schema_) + ".";
  return name + database_.quoteIdentifier(table_);
}

std::string TableStatements::names(const std::vector<std::string>& columns, std::string_view separator,
                                   std::string_view after) const {
  std::string text;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // For ["a", "b"] with ", " and " = ?" this gives a = ?, b = ? with each name quoted; an empty
    // list gives an empty string.
    if (i != 0) text += separator;
    text += database_.quoteIdentifier(columns[i]);
    text += after;
  }
  return text;
}

std::string TableStatements::select(const std::vector<std::string>& columns,
                                    const std::vector<std::string>& orderBy) const {
  std::string sql = "SELECT " + (columns.empty() ? std::string("*") : names(columns, ", ")) + " FROM " + table();
  if (!orderBy.empty()) sql += " ORDER BY " + names(orderBy, ", ");
  return sql;
}

std::string TableStatements::update(const std::vector<std::string>& columns,
                                    const std::vector<std::string>& keyColumns) const {
  // keyColumns must not be empty; Table::postUpdate checks this before calling.
  return "UPDATE " + table() + " SET " + names(columns, ", ", " = ?") + " WHERE " +
         names(keyColumns, " AND ", " = ?");
}

std::string TableStatements::insert(const std::vector<std::string>& columns) const {
  if (columns.empty()) return "INSERT INTO " + table() + " DEFAULT VALUES";
  std::string marks;
  // One mark for each column: three columns give "?, ?, ?".
  for (std::size_t i = 0; i < columns.size(); ++i) marks += i == 0 ? "?" : ", ?";
  return "INSERT INTO " + table() + " (" + names(columns, ", ") + ") VALUES (" + marks + ")";
}

}  // namespace odbc
