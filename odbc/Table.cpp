/*
 * Implements Table's life cycle. open takes a Database::Use and reads the field columns up to the
 * first row. edit finds the key columns and reads the first row's key values, then IntegerField
 * setters record values in edits_. post sends only the recorded fields, as an UPDATE located by
 * the saved key values or as an INSERT, then returns to Browse. Each read or write uses its own
 * StatementHandle local to the method, and close runs the before-close handler before discard
 * drops the Use and the row state.
 */
#include "odbc/Table.h"

#include "odbc/Catalog.h"
#include "odbc/ColumnData.h"
#include "odbc/Diagnostics.h"
#include "odbc/SqlType.h"

#include <algorithm>

namespace odbc {
namespace {

bool fetch(SQLHSTMT statement) {
  return checkAllowingNoData(SQLFetch(statement), SQL_HANDLE_STMT, statement, "SQLFetch");
}

// The C type a key value is carried in between reading and writing it back,
// chosen so that the value makes the round trip unchanged.
SQLSMALLINT carrierType(SQLSMALLINT sqlType) {
  // Integers go through a signed 64-bit value, binary and wide text keep their own C types, and
  // any other class goes through narrow character text.
  switch (classifySqlType(sqlType)) {
    case SqlTypeClass::Integer: return SQL_C_SBIGINT;
    case SqlTypeClass::Binary: return SQL_C_BINARY;
    case SqlTypeClass::WideCharacter: return SQL_C_WCHAR;
    default: return SQL_C_CHAR;
  }
}

// Splits at the first dot only: "dbo.System" gives ("dbo", "System"), "System" gives ("",
// "System"), and "a.b.c" gives ("a", "b.c").
std::pair<std::string, std::string> schemaAndTable(const std::string& tableName) {
  std::size_t dot = tableName.find('.');
  if (dot == std::string::npos) return {"", tableName};
  return {tableName.substr(0, dot), tableName.substr(dot + 1)};
}

// The values of the changed fields, bound as the first parameters of a
// statement; they live as long as the statement may read them.
class FieldParameters {
 public:
  // Value i is bound as parameter i + 1, with the indicator SQL_NULL_DATA for a nullopt. Both
  // vectors are sized before any binding, so the addresses handed to the driver never move while
  // the statement may read them.
  template <class Change>
  FieldParameters(SQLHSTMT statement, const std::vector<Change>& changes)
      : values_(changes.size()), indicators_(changes.size()) {
    for (std::size_t i = 0; i < changes.size(); ++i) {
      values_[i] = changes[i].value.value_or(0);
      indicators_[i] = changes[i].value ? 0 : SQL_NULL_DATA;
      check(SQLBindParameter(statement, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_SLONG,
                             SQL_INTEGER, 0, 0, &values_[i], 0, &indicators_[i]),
            SQL_HANDLE_STMT, statement, "SQLBindParameter");
    }
  }

 private:
  std::vector<SQLINTEGER> values_;
  std::vector<SQLLEN> indicators_;
};

template <class Change>
std::vector<std::string> columnsOf(const std::vector<Change>& changes) {
  // The column names come out in the same order in which FieldParameters binds their values, so
  // each placeholder gets its value.
  std::vector<std::string> columns;
  for (const Change& change : changes) columns.push_back(change.column);
  return columns;
}

}  // namespace

void IntegerField::setValue(int value) { table_.setFieldValue(index_, value); }

void IntegerField::setNull() { table_.setFieldValue(index_, std::nullopt); }

// schemaAndTable runs once for each half. statements_ is built from schema_ and table_, so those
// members must stay declared before it.
Table::Table(Database& database, std::string name, std::string tableName)
    : database_(database),
      name_(std::move(name)),
      schema_(schemaAndTable(tableName).first),
      table_(schemaAndTable(tableName).second),
      statements_(database, schema_, table_) {}

// Destruction discards without running the before-close handler.
Table::~Table() { discard(); }

IntegerField& Table::addIntegerField(std::string column) {
  // A field's index is its position in fields_, and edits_ grows with it so that setFieldValue can
  // use that index.
  fields_.push_back(std::make_unique<IntegerField>(*this, fields_.size(), std::move(column)));
  edits_.resize(fields_.size());
  return *fields_.back();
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
  // A second open does nothing. The Use is moved into use_ only after readFields succeeds, so a
  // failed read leaves the table Closed and the local Use goes with the exception.
  if (state_ != State::Closed) return;
  Database::Use use(database_);
  readFields();
  use_.emplace(std::move(use));
  state_ = State::Browse;
}

std::vector<std::string> Table::fieldColumns() const {
  std::vector<std::string> columns;
  for (const auto& field : fields_) columns.push_back(field->column());
  return columns;
}

// Reads the fields' columns up to the first row (some drivers report a
// failure only when a row is fetched), so that the open fails as reading the
// row would. The key is not needed until an edit, and finding it is a catalog
// call that costs some servers more than the whole read.
void Table::readFields() {
  StatementHandle statement = database_.newStatement();
  database_.execute(statement.get(), statements_.select(fieldColumns()));
  // The fetch result is ignored, so an empty table still opens.
  fetch(statement.get());
}

// The primary key, or else the first unique index: either locates the row.
void Table::findKeyColumns() {
  StatementHandle statement = database_.newStatement();
  keyColumns_ = primaryKeyColumns(statement.get(), schema_, table_);
  // Both catalog calls may return nothing, which leaves keyColumns_ empty; postUpdate then refuses
  // to update.
  if (keyColumns_.empty()) keyColumns_ = uniqueIndexColumns(statement.get(), schema_, table_);
}

Table::KeyValue Table::readKeyValue(SQLHSTMT s, SQLUSMALLINT column) {
  KeyValue value;
  // The column name is not used. The call is made for the type, size and digits, which postUpdate
  // binds back unchanged.
  SQLCHAR name[256];
  SQLSMALLINT nameLength = 0, nullable = 0;
  check(SQLDescribeCol(s, column, name, sizeof name, &nameLength, &value.sqlType, &value.size, &value.digits,
                       &nullable),
        SQL_HANDLE_STMT, s, "SQLDescribeCol");
  value.cType = carrierType(value.sqlType);
  // An integer key is kept as the raw bytes of its 64-bit value, with the indicator SQLGetData
  // set.
  if (value.cType == SQL_C_SBIGINT) {
    SQLBIGINT number = 0;
    check(SQLGetData(s, column, SQL_C_SBIGINT, &number, 0, &value.indicator), SQL_HANDLE_STMT, s, "SQLGetData");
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

// The key columns, then the fields' columns, of the first row in key order.
void Table::readFirstRow() {
  // Key columns come first, so they are result columns 1 to keyColumns_.size() for readKeyValue;
  // the field columns are selected but not read.
  std::vector<std::string> columns = keyColumns_;
  for (std::string& column : fieldColumns()) columns.push_back(std::move(column));
  StatementHandle statement = database_.newStatement();
  SQLHSTMT s = statement.get();
  database_.execute(s, statements_.select(columns, keyColumns_));
  key_.clear();
  hasRow_ = fetch(s);
  // Without a row, key_ stays empty and edit switches to Insert.
  for (std::size_t i = 0; hasRow_ && i < keyColumns_.size(); ++i) {
    key_.push_back(readKeyValue(s, static_cast<SQLUSMALLINT>(i + 1)));
  }
  // Each new edit starts with no field set.
  edits_.assign(fields_.size(), {});
}

void Table::edit() {
  requireOpen();
  // While already editing, the row read and any fields set so far are kept.
  if (state_ == State::Edit || state_ == State::Insert) return;
  findKeyColumns();
  readFirstRow();
  state_ = hasRow_ ? State::Edit : State::Insert;
}

void Table::setFieldValue(std::size_t index, std::optional<int> value) {
  requireEditing();
  // index must be below fields_.size(), as an IntegerField's own index is. Setting a field twice
  // keeps the last value.
  edits_[index] = {true, value};
}

void Table::post() {
  requireOpen();
  // A successful postUpdate leaves Browse, so the Insert check after it does not fire; in Browse,
  // post does nothing.
  if (state_ == State::Edit) postUpdate();
  if (state_ == State::Insert) postInsert();
}

std::vector<Table::Change> Table::changes() const {
  std::vector<Change> changes;
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (edits_[i].set) changes.push_back({fields_[i]->column(), edits_[i].value});
  }
  return changes;
}

void Table::postUpdate() {
  std::vector<Change> changed = changes();
  // With no field set, nothing is sent and the edit simply ends.
  if (changed.empty()) {
    state_ = State::Browse;
    return;
  }
  if (keyColumns_.empty()) {
    throw base::Failure(name_ + ": " + statements_.qualifiedName() +
                        " has neither a primary key nor a unique index, so its row cannot be "
                        "located for the update");
  }
  StatementHandle statement = database_.newStatement();
  SQLHSTMT s = statement.get();
  // The changed values take parameters 1 to n, matching the SET list, and the key values follow
  // from n + 1, matching the WHERE list.
  FieldParameters values(s, changed);
  auto parameter = static_cast<SQLUSMALLINT>(changed.size());
  for (KeyValue& key : key_) {
    // A column size of 0 is replaced by the data length, with 1 as the minimum: indicator 5 gives
    // 5, and SQL_NULL_DATA (-1) gives 1.
    SQLULEN size = key.size != 0 ? key.size : static_cast<SQLULEN>(std::max<SQLLEN>(key.indicator, 1));
    // The buffers bound here belong to key_, which must stay unchanged until the execute below.
    check(SQLBindParameter(s, ++parameter, SQL_PARAM_INPUT, key.cType, key.sqlType, size, key.digits,
                           key.data.data(), static_cast<SQLLEN>(key.data.size()), &key.indicator),
          SQL_HANDLE_STMT, s, "SQLBindParameter");
  }
  SQLLEN rows = 0;
  // When execute returns false (no row affected), rows stays 0 and the update fails below;
  // otherwise SQLRowCount gives the count.
  if (database_.execute(s, statements_.update(columnsOf(changed), keyColumns_))) {
    check(SQLRowCount(s, &rows), SQL_HANDLE_STMT, s, "SQLRowCount");
  }
  // On this failure the state stays Edit and edits_ is kept, so post can be called again or the
  // table discarded.
  if (rows <= 0) {
    throw base::Failure(name_ + ": the row of " + statements_.qualifiedName() +
                        " to be updated was not found on the server; nothing was changed");
  }
  edits_.assign(fields_.size(), {});
  state_ = State::Browse;
}

void Table::postInsert() {
  std::vector<Change> changed = changes();
  {
    // The scope ends the parameters and the handle right after the execute.
    StatementHandle statement = database_.newStatement();
    FieldParameters values(statement.get(), changed);
    // An insert with no field set becomes "INSERT ... DEFAULT VALUES".
    database_.execute(statement.get(), statements_.insert(columnsOf(changed)));
  }
  // The next edit reads the row back, with the key the server gave it.
  edits_.assign(fields_.size(), {});
  state_ = State::Browse;
}

void Table::close() {
  if (state_ == State::Closed) return;
  // The handler runs while the table is still open. If it throws, discard is skipped and the table
  // stays open.
  if (beforeClose_) beforeClose_();
  discard();
}

void Table::discard() noexcept {
  // discard is noexcept because the destructor calls it; resetting use_ drops the Database::Use
  // that open took.
  state_ = State::Closed;
  hasRow_ = false;
  key_.clear();
  use_.reset();
}

}  // namespace odbc
