/*
 * Reads and writes the audit switch, column Rev of dbo.System, with every identifier passed
 * through quoteIdentifier. open proves the column can be read and then keeps a Database::Use in
 * use_, which is what isOpen tests. set needs an open switch. It takes the key columns from the
 * catalog, reads the first row in key order with its key values, and updates Rev through that key,
 * or inserts a row when the table has none.
 */
#include "data/RevSwitch.h"

#include "base/Failure.h"
#include "odbc/Catalog.h"
#include "odbc/Parameters.h"
#include "odbc/Statement.h"

namespace data {
namespace {

constexpr const char* kSchema = "dbo";
constexpr const char* kTable = "System";
constexpr const char* kColumn = "Rev";
// What messages call the switch and its table.
constexpr const char* kName = "tblSystem";
constexpr const char* kTableName = "dbo.System";

std::string failureText(const std::string& what) { return std::string(kName) + ": " + what; }

}  // namespace

std::string RevSwitch::table() const {
  return database_.quoteIdentifier(kSchema) + "." + database_.quoteIdentifier(kTable);
}

std::string RevSwitch::names(const std::vector<std::string>& columns, const char* separator,
                             const char* after) const {
  std::string text;
  // Each quoted name is followed by `after` and joined by `separator`: for key {A, B}, " AND " and
  // " = ?", this gives A = ? AND B = ? with both names quoted; an empty list gives "".
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i != 0) text += separator;
    text += database_.quoteIdentifier(columns[i]) + after;
  }
  return text;
}

std::string RevSwitch::select(const std::vector<std::string>& columns,
                              const std::vector<std::string>& orderBy) const {
  std::string sql = "SELECT " + names(columns, ", ") + " FROM " + table();
  if (!orderBy.empty()) sql += " ORDER BY " + names(orderBy, ", ");
  return sql;
}

// Some drivers report a missing table or column only when a row is fetched.
// The key is not looked for yet: finding it is a catalog call that costs
// some servers more than the whole read.
void RevSwitch::open() {
  if (isOpen()) return;
  // The Use is moved into use_ only after the fetch returns, so a read that fails leaves the
  // switch closed.
  odbc::Database::Use use(database_);
  odbc::Statement read(database_);
  read.execute(select({kColumn}, {}));
  read.fetch();
  use_.emplace(std::move(use));
}

// The primary key, or else the first unique index: either finds the row.
std::vector<std::string> RevSwitch::keyColumns() {
  odbc::Statement catalog(database_);
  std::vector<std::string> key = odbc::primaryKeyColumns(catalog, kSchema, kTable);
  if (key.empty()) key = odbc::uniqueIndexColumns(catalog, kSchema, kTable);
  return key;
}

void RevSwitch::set(std::optional<int> value) {
  if (!isOpen()) throw base::Failure(failureText("Cannot perform this operation on a closed dataset"));
  std::vector<std::string> key = keyColumns();
  if (std::optional<std::vector<odbc::ColumnValue>> keyValues = firstRowKey(key)) {
    update(value, key, *keyValues);
  } else {
    insert(value);
  }
}

// Rev is read with the key, as the row is read for an update elsewhere.
std::optional<std::vector<odbc::ColumnValue>> RevSwitch::firstRowKey(const std::vector<std::string>& key) {
  // Rev is placed after the key, so the key values are columns 1 to key.size().
  std::vector<std::string> columns = key;
  columns.push_back(kColumn);
  odbc::Statement read(database_);
  read.execute(select(columns, key));
  if (!read.fetch()) return std::nullopt;
  std::vector<odbc::ColumnValue> values;
  for (std::size_t i = 0; i < key.size(); ++i) {
    values.push_back(odbc::readColumnValue(read.get(), static_cast<SQLUSMALLINT>(i + 1)));
  }
  return values;
}

void RevSwitch::update(std::optional<int> value, const std::vector<std::string>& key,
                       std::vector<odbc::ColumnValue>& keyValues) {
  // Checked only now because firstRowKey still tells, with no key, whether a row exists: an empty
  // keyless table gets its insert, and a filled one fails here.
  if (key.empty()) {
    throw base::Failure(failureText(std::string(kTableName) +
                                    " has neither a primary key nor a unique index, so its row cannot be "
                                    "located for the update"));
  }
  odbc::Statement write(database_);
  odbc::IntegerParameter rev(value);
  // Parameter 1 is Rev and the key values follow from 2, in the order of SET then WHERE: for key
  // {A, B}, parameters 2 and 3 carry A and B.
  odbc::bindParameter(write.get(), 1, rev);
  for (std::size_t i = 0; i < keyValues.size(); ++i) {
    odbc::bindParameter(write.get(), static_cast<SQLUSMALLINT>(i + 2), keyValues[i]);
  }
  std::string sql = "UPDATE " + table() + " SET " + names({kColumn}, ", ", " = ?") + " WHERE " +
                    names(key, " AND ", " = ?");
  // An execute that returns false counts as no rows changed, and no rows fails rather than passing
  // in silence.
  SQLLEN rows = write.execute(sql) ? write.rowCount() : 0;
  if (rows <= 0) {
    throw base::Failure(failureText("the row of " + std::string(kTableName) +
                                    " to be updated was not found on the server; nothing was changed"));
  }
}

void RevSwitch::insert(std::optional<int> value) {
  odbc::Statement write(database_);
  odbc::IntegerParameter rev(value);
  odbc::bindParameter(write.get(), 1, rev);
  // Only Rev is named, so the other columns are left to the table's own defaults.
  write.execute("INSERT INTO " + table() + " (" + names({kColumn}, ", ") + ") VALUES (?)");
}

}  // namespace data
