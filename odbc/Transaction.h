#pragma once

#include "odbc/Database.h"

namespace odbc {

// Work on the database's connection in manual-commit mode: what runs while
// one lives is committed by commit(), and rolled back (SQLEndTran) when it
// goes without one, whatever made it go. It holds the connection open.
class Transaction {
 public:
  explicit Transaction(Database& database);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  void commit();

 private:
  Database& database_;
  Database::Use use_;
  bool open_ = false;
};

}  // namespace odbc
