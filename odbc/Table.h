#pragma once

#include "odbc/Database.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace odbc {

class Table;

// One integer column of a table's current row, written and never read: the
// value set while the row is being edited reaches the server when the row is
// posted.
class IntegerField {
 public:
  IntegerField(Table& table, std::string column) : table_(table), column_(std::move(column)) {}

  void setValue(int value);
  void setNull();

  const std::string& column() const { return column_; }
  const std::optional<int>& value() const { return value_; }
  bool modified() const { return modified_; }

 private:
  friend class Table;
  Table& table_;
  std::string column_;
  std::optional<int> value_;
  bool modified_ = false;
};

// A table positioned on its first row in key order. Opening reads the
// fields' columns, so a missing table or column fails the open; beginning an
// edit finds the key and reads the first row in key order, as it is then. A
// posted row is found on the server by its key columns alone and only the
// fields set during the edit are written, so the rest of the row and the
// other rows stay as they are. Each read closes its cursor at once: no
// result set stays pending on the connection.
class Table {
 public:
  enum class State { Closed, Browse, Edit, Insert };

  // `name` is the component's name, used in messages; `tableName` is the
  // table on the server, optionally qualified by its schema ("dbo.System").
  Table(Database& database, std::string name, std::string tableName);
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  IntegerField& addIntegerField(std::string column);
  void setBeforeClose(std::function<void()> handler) { beforeClose_ = std::move(handler); }

  void open();
  // Starts editing the current row; on a table without rows, a new row.
  void edit();
  // Writes the row being edited or inserted to the server.
  void post();
  // Runs the before-close handler, then closes.
  void close();
  // Closes without the handler: a row being edited is lost.
  void discard() noexcept;

  State state() const { return state_; }

 private:
  friend class IntegerField;

  struct Value {
    SQLSMALLINT cType = SQL_C_CHAR;
    SQLSMALLINT sqlType = SQL_VARCHAR;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
    std::vector<char> data;
    SQLLEN indicator = 0;  // the length of the data, or SQL_NULL_DATA
  };

  void requireOpen() const;
  void requireEditing() const;
  void readFields();
  std::string selectColumns(const std::vector<std::string>& keyColumns) const;
  void findKeyColumns();
  void readFirstRow();
  static Value readKeyValue(SQLHSTMT statement, SQLUSMALLINT column);
  void postUpdate();
  void postInsert();
  std::vector<IntegerField*> changedFields() const;
  std::string qualifiedName() const;
  std::string quotedTableName() const;

  Database& database_;
  std::string name_;
  std::string schema_, table_;
  std::vector<std::unique_ptr<IntegerField>> fields_;
  std::function<void()> beforeClose_;

  std::optional<Database::Use> use_;
  State state_ = State::Closed;
  std::vector<std::string> keyColumns_;
  std::vector<Value> key_;  // of the current row
  bool hasRow_ = false;
};

}  // namespace odbc
