#pragma once

#include "odbc/Database.h"
#include "odbc/TableStatements.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace odbc {

class Table;

// One integer column of a table's current row, written and never read: the
// value set while the row is being edited reaches the server when the row is
// posted. The value itself is the table's, kept with the row being edited.
class IntegerField {
 public:
  IntegerField(Table& table, std::size_t index, std::string column)
      : table_(table), index_(index), column_(std::move(column)) {}

  void setValue(int value);
  void setNull();

  const std::string& column() const { return column_; }

 private:
  Table& table_;
  std::size_t index_;  // among the table's fields
  std::string column_;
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
  // Sets the value of the field at `index` for the row being edited or
  // inserted (what IntegerField's setters do); NULL for nullopt.
  void setFieldValue(std::size_t index, std::optional<int> value);
  // Writes the row being edited or inserted to the server.
  void post();
  // Runs the before-close handler, then closes.
  void close();
  // Closes without the handler: a row being edited is lost.
  void discard() noexcept;

  State state() const { return state_; }

 private:
  // A key value of the current row, kept as the driver gave it so that it
  // can be bound unchanged when the row is posted.
  struct KeyValue {
    SQLSMALLINT cType = SQL_C_CHAR;
    SQLSMALLINT sqlType = SQL_VARCHAR;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
    std::vector<char> data;
    SQLLEN indicator = 0;  // the length of the data, or SQL_NULL_DATA
  };
  // A field set during the current edit, and its value.
  struct Change {
    std::string column;
    std::optional<int> value;  // nullopt for NULL
  };

  void requireOpen() const;
  void requireEditing() const;
  void readFields();
  std::vector<std::string> fieldColumns() const;
  void findKeyColumns();
  void readFirstRow();
  static KeyValue readKeyValue(SQLHSTMT statement, SQLUSMALLINT column);
  std::vector<Change> changes() const;
  void postUpdate();
  void postInsert();

  Database& database_;
  std::string name_;
  std::string schema_, table_;
  TableStatements statements_;
  std::vector<std::unique_ptr<IntegerField>> fields_;
  std::function<void()> beforeClose_;

  std::optional<Database::Use> use_;
  State state_ = State::Closed;
  std::vector<std::string> keyColumns_;
  std::vector<KeyValue> key_;  // of the current row
  bool hasRow_ = false;
  // By field: whether the current edit set it, and to what.
  struct FieldEdit {
    bool set = false;
    std::optional<int> value;  // nullopt for NULL
  };
  std::vector<FieldEdit> edits_;
};

}  // namespace odbc
