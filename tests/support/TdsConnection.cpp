/*
 * Wraps one FreeTDS ODBC connection for test code. It builds a connection string with braced
 * values, runs batches and reads their rows as text, and looks up primary keys. Each ODBC call
 * goes through the odbc check helpers. Their DatabaseFailure is caught at each method's boundary
 * and rethrown as std::runtime_error, carrying the SQL or context and every diagnostic record. The
 * environment handle is declared before the connection handle, so the connection handle is
 * destroyed first.
 */
#include "support/TdsConnection.h"

#include "odbc/Diagnostics.h"

#include <map>
#include <stdexcept>

namespace {

// `text` between `open` and `close`, with each `close` in it doubled.
std::string quoted(const std::string& open, char close, const std::string& text) {
  // For example, quoted("[", ']', "a]b") gives [a]]b], and braced("x}y") gives {x}}y}.
  std::string quoted = open;
  for (char c : text) {
    if (c == close) quoted.push_back(close);
    quoted.push_back(c);
  }
  return quoted + close;
}

// A value in an ODBC connection string.
std::string braced(const std::string& value) { return quoted("{", '}', value); }

// The driver's records with their SQLSTATEs, a line each.
std::string describe(const odbc::DatabaseFailure& failure) {
  // A failure without records still says what failed.
  if (failure.records().empty()) return failure.what();
  std::string text;
  for (const odbc::DiagnosticRecord& record : failure.records()) text += record.sqlState + " " + record.text + "\n";
  return text;
}

}  // namespace

TdsConnection::TdsConnection(const TdsServer& server, const std::string& database, const std::string& user,
                             const std::string& password) {
  try {
    environment_ = odbc::allocateEnvironment();
    connection_ = odbc::ConnectionHandle::allocate(SQL_HANDLE_ENV, environment_.get());
    // Every value but the port is braced, so a ; or = in a password stays part of it.
    std::string text = "DRIVER=" + braced(FREETDS_ODBC_DRIVER) + ";SERVER=" + braced(server.host) +
                       ";PORT=" + server.port + ";DATABASE=" + braced(database) + ";UID=" + braced(user) +
                       ";PWD=" + braced(password) + ";TDS_Version=7.4;ClientCharset=UTF-8";
    odbc::check(SQLDriverConnect(connection_.get(), nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS,
                                 nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT),
                SQL_HANDLE_DBC, connection_.get(), "SQLDriverConnect");
  } catch (const odbc::DatabaseFailure& failure) {
    throw std::runtime_error("connecting to " + database + " as " + user + ": " + describe(failure));
  }
}

// The body runs before the member destructors, so the disconnect comes before the connection
// handle is freed.
TdsConnection::~TdsConnection() { SQLDisconnect(connection_.get()); }

std::string TdsConnection::run(const std::string& sql, bool keepRows) {
  try {
    auto statement = odbc::StatementHandle::allocate(SQL_HANDLE_DBC, connection_.get());
    SQLHSTMT s = statement.get();
    std::string rows;
    // A statement without a result (DDL, SET) answers SQL_NO_DATA; the
    // batch's later statements may still have one.
    bool result = odbc::checkAllowingNoData(
        SQLExecDirect(s, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS), SQL_HANDLE_STMT, s,
        "SQLExecDirect");
    // `first` is true only for the batch's first result. With keepRows, later results are fetched
    // but not kept.
    for (bool first = true;; first = false) {
      SQLSMALLINT columns = 0;
      // After SQL_NO_DATA there is no result to count, so columns stays 0 and the fetch loop is
      // skipped.
      if (result) odbc::check(SQLNumResultCols(s, &columns), SQL_HANDLE_STMT, s, "SQLNumResultCols");
      while (columns > 0 && odbc::checkAllowingNoData(SQLFetch(s), SQL_HANDLE_STMT, s, "SQLFetch")) {
        for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(columns); ++i) {
          char value[8192];
          SQLLEN indicator = 0;
          odbc::check(SQLGetData(s, i, SQL_C_CHAR, value, sizeof value, &indicator), SQL_HANDLE_STMT, s,
                      "SQLGetData");
          if (first && keepRows) {
            // Columns are joined with |; for example, a row of 1 and NULL gives "1|NULL".
            if (i != 1) rows += "|";
            rows += indicator == SQL_NULL_DATA ? "NULL" : std::string(value);
          }
        }
        if (first && keepRows) rows += "\n";
      }
      if (!odbc::checkAllowingNoData(SQLMoreResults(s), SQL_HANDLE_STMT, s, "SQLMoreResults")) break;
      // Every later result gets its columns counted, even when the first statement had none.
      result = true;
    }
    return rows;
  } catch (const odbc::DatabaseFailure& failure) {
    throw std::runtime_error(sql + ": " + describe(failure));
  }
}

std::vector<std::string> TdsConnection::primaryKey(const std::string& table) {
  try {
    auto statement = odbc::StatementHandle::allocate(SQL_HANDLE_DBC, connection_.get());
    SQLHSTMT s = statement.get();
    // Only the dbo schema is searched. The copies exist because the ODBC call takes non-const
    // pointers.
    std::string schema = "dbo", name = table;
    odbc::check(SQLPrimaryKeys(s, nullptr, 0, reinterpret_cast<SQLCHAR*>(schema.data()), SQL_NTS,
                               reinterpret_cast<SQLCHAR*>(name.data()), SQL_NTS),
                SQL_HANDLE_STMT, s, "SQLPrimaryKeys");
    // Of SQLPrimaryKeys' result: COLUMN_NAME and KEY_SEQ.
    constexpr SQLUSMALLINT kColumnName = 4, kKeySequence = 5;
    // Keying by KEY_SEQ returns the names in key order, whatever order the driver sends them in. A
    // repeated sequence keeps the last name.
    std::map<int, std::string> columns;
    while (odbc::checkAllowingNoData(SQLFetch(s), SQL_HANDLE_STMT, s, "SQLFetch")) {
      char column[256] = {};
      SQLSMALLINT position = 0;
      SQLLEN indicator = 0;
      odbc::check(SQLGetData(s, kColumnName, SQL_C_CHAR, column, sizeof column, &indicator), SQL_HANDLE_STMT, s,
                  "SQLGetData(COLUMN_NAME)");
      // A fixed-size C type ignores the buffer length, hence 0.
      odbc::check(SQLGetData(s, kKeySequence, SQL_C_SSHORT, &position, 0, &indicator), SQL_HANDLE_STMT, s,
                  "SQLGetData(KEY_SEQ)");
      columns[position] = column;
    }
    std::vector<std::string> key;
    for (auto& [position, column] : columns) key.push_back(column);
    return key;
  } catch (const odbc::DatabaseFailure& failure) {
    throw std::runtime_error("the primary key of dbo." + table + ": " + describe(failure));
  }
}

std::string bracketed(const std::string& name) { return quoted("[", ']', name); }

std::string unicodeLiteral(const std::string& text) { return quoted("N'", '\'', text); }
