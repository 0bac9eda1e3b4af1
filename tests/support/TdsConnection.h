#pragma once

#include "odbc/Handles.h"
#include "support/TdsServer.h"

#include <string>
#include <vector>

// One ODBC connection of the test itself to the T-SQL server, through the
// FreeTDS driver, on the project's own handle owners. Every call's result is
// checked; a failure is a std::runtime_error with the driver's records.
class TdsConnection {
 public:
  TdsConnection(const TdsServer& server, const std::string& database, const std::string& user,
                const std::string& password);
  ~TdsConnection();
  TdsConnection(const TdsConnection&) = delete;
  TdsConnection& operator=(const TdsConnection&) = delete;

  // Runs a batch. With `keepRows`, the rows of its first result: one line
  // per row, columns joined by "|", NULL as "NULL".
  std::string run(const std::string& sql, bool keepRows);

  // The key columns SQLPrimaryKeys reports for a dbo table, in key order.
  std::vector<std::string> primaryKey(const std::string& table);

 private:
  odbc::EnvironmentHandle environment_;
  odbc::ConnectionHandle connection_;
};

// T-SQL text for the tests' own statements.
std::string bracketed(const std::string& name);
std::string unicodeLiteral(const std::string& text);
