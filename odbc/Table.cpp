#include "odbc/Table.h"

#include "odbc/ColumnData.h"
#include "odbc/Diagnostics.h"

#include <algorithm>
#include <map>

namespace odbc {
namespace {

std::optional<std::string> textColumn(SQLHSTMT statement, SQLUSMALLINT column) {
  return readColumnData(statement, column, SQL_C_CHAR);
}

SQLSMALLINT smallIntColumn(SQLHSTMT statement, SQLUSMALLINT column) {
  SQLSMALLINT value = 0;
  SQLLEN indicator = 0;
  check(SQLGetData(statement, column, SQL_C_SSHORT, &value, 0, &indicator), SQL_HANDLE_STMT,
        statement, "SQLGetData");
  return indicator == SQL_NULL_DATA ? 0 : value;
}

bool fetch(SQLHSTMT statement) {
  return checkAllowingNoData(SQLFetch(statement), SQL_HANDLE_STMT, statement, "SQLFetch");
}

SQLCHAR* sqlText(std::string& text) { return reinterpret_cast<SQLCHAR*>(text.data()); }

// The C type a key value is carried in between reading and writing it back,
// chosen so that the value makes the round trip unchanged.
SQLSMALLINT carrierType(SQLSMALLINT sqlType) {
  switch (sqlType) {
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT: return SQL_C_SBIGINT;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: return SQL_C_BINARY;
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR: return SQL_C_WCHAR;
    default: return SQL_C_CHAR;
  }
}

// The values of fields, bound as the first parameters of a statement; they
// live as long as the statement may read them.
class FieldParameters {
 public:
  FieldParameters(SQLHSTMT statement, const std::vector<IntegerField*>& fields)
      : values_(fields.size()), indicators_(fields.size()) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      values_[i] = fields[i]->value().value_or(0);
      indicators_[i] = fields[i]->value() ? 0 : SQL_NULL_DATA;
      check(SQLBindParameter(statement, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT,
                             SQL_C_SLONG, SQL_INTEGER, 0, 0, &values_[i], 0, &indicators_[i]),
            SQL_HANDLE_STMT, statement, "SQLBindParameter");
    }
  }

 private:
  std::vector<SQLINTEGER> values_;
  std::vector<SQLLEN> indicators_;
};

}  // namespace

void IntegerField::setValue(int value) {
  table_.requireEditing();
  value_ = value;
  modified_ = true;
}

void IntegerField::setNull() {
  table_.requireEditing();
  value_.reset();
  modified_ = true;
}

Table::Table(Database& database, std::string name, std::string tableName)
    : database_(database), name_(std::move(name)) {
  std::size_t dot = tableName.find('.');
  if (dot == std::string::npos) {
    table_ = std::move(tableName);
  } else {
    schema_ = tableName.substr(0, dot);
    table_ = tableName.substr(dot + 1);
  }
}

Table::~Table() { discard(); }

IntegerField& Table::addIntegerField(std::string column) {
  fields_.push_back(std::make_unique<IntegerField>(*this, std::move(column)));
  return *fields_.back();
}

std::string Table::qualifiedName() const {
  return schema_.empty() ? table_ : schema_ + "." + table_;
}

std::string Table::quotedTableName() const {
  std::string name;
  if (!schema_.empty()) name = database_.quoteIdentifier(schema_) + ".";
  return name + database_.quoteIdentifier(table_);
}

void Table::requireOpen() const {
  if (state_ == State::Closed) {
    throw base::Failure(name_ + ": Cannot perform this operation on a closed dataset");
  }
}

void Table::requireEditing() const {
  requireOpen();
  if (state_ != State::Edit && state_ != State::Insert) {
    throw base::Failure(name_ + ": Dataset not in edit or insert mode");
  }
}

void Table::open() {
  if (state_ != State::Closed) return;
  Database::Use use(database_);
  readFields();
  use_.emplace(std::move(use));
  state_ = State::Browse;
}

// Reads the fields' columns up to the first row (some drivers report a
// failure only when a row is fetched), so that the open fails as reading the
// row would. The key is not needed until an edit, and finding it is a catalog
// call that costs some servers more than the whole read.
void Table::readFields() {
  StatementHandle statement = database_.newStatement();
  database_.execute(statement.get(), selectColumns({}));
  fetch(statement.get());
}

// SELECT the key columns given, then the fields' columns, from the table.
std::string Table::selectColumns(const std::vector<std::string>& keyColumns) const {
  std::vector<std::string> selected = keyColumns;
  for (const auto& field : fields_) selected.push_back(field->column());
  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < selected.size(); ++i) {
    sql += (i == 0 ? "" : ", ") + database_.quoteIdentifier(selected[i]);
  }
  if (selected.empty()) sql += '*';
  return sql + " FROM " + quotedTableName();
}

void Table::findKeyColumns() {
  keyColumns_.clear();
  StatementHandle statement = database_.newStatement();
  SQLHSTMT s = statement.get();
  std::string schema = schema_, table = table_;
  SQLCHAR* schemaArgument = schema.empty() ? nullptr : sqlText(schema);
  SQLSMALLINT schemaLength = schema.empty() ? 0 : SQL_NTS;

  check(SQLPrimaryKeys(s, nullptr, 0, schemaArgument, schemaLength, sqlText(table), SQL_NTS),
        SQL_HANDLE_STMT, s, "SQLPrimaryKeys");
  std::map<SQLSMALLINT, std::string> primary;  // by position in the key
  while (fetch(s)) {
    if (auto column = textColumn(s, 4)) primary[smallIntColumn(s, 5)] = *column;
  }
  check(SQLFreeStmt(s, SQL_CLOSE), SQL_HANDLE_STMT, s, "SQLFreeStmt");
  for (auto& [position, column] : primary) keyColumns_.push_back(column);
  if (!keyColumns_.empty()) return;

  // No primary key: the first unique index will do as well.
  check(SQLStatistics(s, nullptr, 0, schemaArgument, schemaLength, sqlText(table), SQL_NTS,
                      SQL_INDEX_UNIQUE, SQL_QUICK),
        SQL_HANDLE_STMT, s, "SQLStatistics");
  std::optional<std::string> chosen;
  std::map<SQLSMALLINT, std::string> unique;
  while (fetch(s)) {
    if (smallIntColumn(s, 7) == SQL_TABLE_STAT || smallIntColumn(s, 4) != SQL_FALSE) continue;
    std::optional<std::string> index = textColumn(s, 6);
    if (!index) continue;
    if (!chosen) chosen = index;
    if (*index != *chosen) continue;
    if (auto column = textColumn(s, 9)) unique[smallIntColumn(s, 8)] = *column;
  }
  check(SQLFreeStmt(s, SQL_CLOSE), SQL_HANDLE_STMT, s, "SQLFreeStmt");
  for (auto& [position, column] : unique) keyColumns_.push_back(column);
}

// The key value in column `column` of the current row, kept as the driver
// gave it so that it can be bound unchanged when the row is posted.
Table::Value Table::readKeyValue(SQLHSTMT s, SQLUSMALLINT column) {
  Value value;
  SQLCHAR name[256];
  SQLSMALLINT nameLength = 0, nullable = 0;
  check(SQLDescribeCol(s, column, name, sizeof name, &nameLength, &value.sqlType, &value.size,
                       &value.digits, &nullable),
        SQL_HANDLE_STMT, s, "SQLDescribeCol");
  value.cType = carrierType(value.sqlType);
  if (value.cType == SQL_C_SBIGINT) {
    SQLBIGINT number = 0;
    check(SQLGetData(s, column, SQL_C_SBIGINT, &number, 0, &value.indicator), SQL_HANDLE_STMT, s,
          "SQLGetData");
    auto bytes = reinterpret_cast<const char*>(&number);
    value.data.assign(bytes, bytes + sizeof number);
  } else if (auto data = readColumnData(s, column, value.cType)) {
    value.data.assign(data->begin(), data->end());
    value.indicator = static_cast<SQLLEN>(value.data.size());
  } else {
    value.indicator = SQL_NULL_DATA;
  }
  return value;
}

void Table::readFirstRow() {
  std::string sql = selectColumns(keyColumns_);
  for (std::size_t i = 0; i < keyColumns_.size(); ++i) {
    sql += (i == 0 ? " ORDER BY " : ", ") + database_.quoteIdentifier(keyColumns_[i]);
  }

  StatementHandle statement = database_.newStatement();
  SQLHSTMT s = statement.get();
  database_.execute(s, sql);
  key_.clear();
  hasRow_ = fetch(s);
  for (std::size_t i = 0; hasRow_ && i < keyColumns_.size(); ++i) {
    key_.push_back(readKeyValue(s, static_cast<SQLUSMALLINT>(i + 1)));
  }
  for (auto& field : fields_) {
    field->value_.reset();
    field->modified_ = false;
  }
}

void Table::edit() {
  requireOpen();
  if (state_ == State::Edit || state_ == State::Insert) return;
  findKeyColumns();
  readFirstRow();
  state_ = hasRow_ ? State::Edit : State::Insert;
}

void Table::post() {
  requireOpen();
  if (state_ == State::Edit) postUpdate();
  if (state_ == State::Insert) postInsert();
}

std::vector<IntegerField*> Table::changedFields() const {
  std::vector<IntegerField*> changed;
  for (const auto& field : fields_) {
    if (field->modified_) changed.push_back(field.get());
  }
  return changed;
}

void Table::postUpdate() {
  std::vector<IntegerField*> changed = changedFields();
  if (changed.empty()) {
    state_ = State::Browse;
    return;
  }
  if (keyColumns_.empty()) {
    throw base::Failure(name_ + ": " + qualifiedName() +
                       " has neither a primary key nor a unique index, so its row cannot be "
                       "located for the update");
  }
  std::string sql = "UPDATE " + quotedTableName() + " SET ";
  for (std::size_t i = 0; i < changed.size(); ++i) {
    sql += (i == 0 ? "" : ", ") + database_.quoteIdentifier(changed[i]->column()) + " = ?";
  }
  for (std::size_t i = 0; i < keyColumns_.size(); ++i) {
    sql += (i == 0 ? " WHERE " : " AND ") + database_.quoteIdentifier(keyColumns_[i]) + " = ?";
  }

  StatementHandle statement = database_.newStatement();
  SQLHSTMT s = statement.get();
  FieldParameters values(s, changed);
  auto parameter = static_cast<SQLUSMALLINT>(changed.size());
  for (Value& key : key_) {
    SQLULEN size = key.size != 0 ? key.size : static_cast<SQLULEN>(std::max<SQLLEN>(key.indicator, 1));
    check(SQLBindParameter(s, ++parameter, SQL_PARAM_INPUT, key.cType, key.sqlType, size,
                           key.digits, key.data.data(), static_cast<SQLLEN>(key.data.size()),
                           &key.indicator),
          SQL_HANDLE_STMT, s, "SQLBindParameter");
  }
  SQLLEN rows = 0;
  if (database_.execute(s, sql)) {
    check(SQLRowCount(s, &rows), SQL_HANDLE_STMT, s, "SQLRowCount");
  }
  if (rows <= 0) {
    throw base::Failure(name_ + ": the row of " + qualifiedName() +
                       " to be updated was not found on the server; nothing was changed");
  }
  for (IntegerField* field : changed) field->modified_ = false;
  state_ = State::Browse;
}

void Table::postInsert() {
  std::vector<IntegerField*> changed = changedFields();
  std::string sql = "INSERT INTO " + quotedTableName();
  if (changed.empty()) {
    sql += " DEFAULT VALUES";
  } else {
    std::string columns, marks;
    for (std::size_t i = 0; i < changed.size(); ++i) {
      columns += (i == 0 ? "" : ", ") + database_.quoteIdentifier(changed[i]->column());
      marks += i == 0 ? "?" : ", ?";
    }
    sql += " (" + columns + ") VALUES (" + marks + ")";
  }
  {
    StatementHandle statement = database_.newStatement();
    FieldParameters values(statement.get(), changed);
    database_.execute(statement.get(), sql);
  }
  // The next edit reads the row back, with the key the server gave it.
  for (IntegerField* field : changed) field->modified_ = false;
  state_ = State::Browse;
}

void Table::close() {
  if (state_ == State::Closed) return;
  if (beforeClose_) beforeClose_();
  discard();
}

void Table::discard() noexcept {
  state_ = State::Closed;
  hasRow_ = false;
  key_.clear();
  use_.reset();
}

}  // namespace odbc
