// sample-sql DATA_SOURCE [STATEMENT...]
// Runs each statement through the ODBC data source, logged in as Kestrune
// itself would be (its settings file and environment), and prints the rows
// of each result: a line per row, columns joined by "|", NULL as "NULL".
// Without statements on the command line, each line of standard input is
// one (so that a statement holding a password is on no command line).
// Status 0 when every statement ran, 2 after the first that failed (its
// message on standard error), 1 for a wrong command line.
#include "base/Failure.h"
#include "data/Settings.h"
#include "odbc/Diagnostics.h"
#include "odbc/Handles.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

void printRows(SQLHSTMT statement) {
  SQLSMALLINT columns = 0;
  odbc::check(SQLNumResultCols(statement, &columns), SQL_HANDLE_STMT, statement, "SQLNumResultCols");
  while (columns > 0 && odbc::checkAllowingNoData(SQLFetch(statement), SQL_HANDLE_STMT, statement, "SQLFetch")) {
    std::string line;
    for (SQLUSMALLINT column = 1; column <= static_cast<SQLUSMALLINT>(columns); ++column) {
      char value[4096];
      SQLLEN indicator = 0;
      odbc::check(SQLGetData(statement, column, SQL_C_CHAR, value, sizeof value, &indicator), SQL_HANDLE_STMT,
                  statement, "SQLGetData");
      if (column != 1) line += "|";
      line += indicator == SQL_NULL_DATA ? "NULL" : value;
    }
    std::cout << line << "\n";
  }
}

void run(SQLHDBC connection, const std::string& sql) {
  auto statement = odbc::StatementHandle::allocate(SQL_HANDLE_DBC, connection);
  SQLHSTMT s = statement.get();
  std::string text = sql;
  // A statement without a result (DDL) may answer SQL_NO_DATA.
  bool result = odbc::checkAllowingNoData(SQLExecDirect(s, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS),
                                          SQL_HANDLE_STMT, s, "SQLExecDirect");
  while (result) {
    printRows(s);
    result = odbc::checkAllowingNoData(SQLMoreResults(s), SQL_HANDLE_STMT, s, "SQLMoreResults");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: sample-sql DATA_SOURCE [STATEMENT...]\n";
    return 1;
  }
  std::vector<std::string> statements(argv + 2, argv + argc);
  if (statements.empty()) {
    for (std::string line; std::getline(std::cin, line);) {
      if (!line.empty()) statements.push_back(line);
    }
  }
  try {
    std::vector<std::string> warnings;
    data::Settings settings = data::loadSettings(warnings);
    for (const std::string& warning : warnings) std::cerr << "sample-sql: " << warning << "\n";
    if (!settings.DatabasePassword) throw base::Failure(data::missingPasswordMessage());
    odbc::EnvironmentHandle environment = odbc::allocateEnvironment();
    odbc::Connection connection(environment.get(), argv[1], settings.DatabaseUserName, *settings.DatabasePassword,
                                settings.DatabaseLoginTimeout);
    for (const std::string& statement : statements) run(connection.get(), statement);
  } catch (const base::Failure& failure) {
    std::cout.flush();
    std::cerr << "sample-sql: " << failure.message() << "\n";
    return 2;
  }
  return std::cout.flush() ? 0 : 2;
}
