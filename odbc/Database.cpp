/*
 * Opens a Connection only when needed, counting users through Database::Use: the first enter asks
 * the login callback, connects and reads the data source's identifier quote, and the last leave
 * drops the connection. Statements made on it get the query timeout, and execute puts each
 * statement on the cancellation list while it runs.
 */
#include "odbc/Database.h"

#include "odbc/Cancellation.h"
#include "odbc/Diagnostics.h"

namespace odbc {

Database::Database(Session& session, std::string alias, std::function<LoginParameters()> login)
    : session_(session), alias_(std::move(alias)), login_(std::move(login)) {}

Database::Use::Use(Database& database) : database_(&database) { database.enter(); }

Database::Use::~Use() {
  if (database_ != nullptr) database_->leave();
}

void Database::enter() {
  if (!connection_) {
    LoginParameters login = login_();
    auto connection = std::make_unique<Connection>(session_.environment(), alias_, login.userName,
                                                   login.password, login.timeoutSeconds);
    // Overwrites the password with zeros once the connection has been made, so that this local's
    // text does not stay in memory.
    login.password.assign(login.password.size(), '\0');
    SQLWCHAR quote[8] = {};
    SQLSMALLINT length = 0;  // in bytes
    check(SQLGetInfoW(connection->get(), SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof quote, &length),
          SQL_HANDLE_DBC, connection->get(), "SQLGetInfoW");
    // " " means no quoting; so does a character beyond ASCII, which no
    // driver uses.
    quote_ = quote[0] == u' ' || quote[0] >= 0x80 ? 0 : static_cast<char>(quote[0]);
    connection_ = std::move(connection);
  }
  ++users_;
}

void Database::leave() noexcept {
  // Only the last user's leave drops the connection; after abandon it is already gone, and the
  // reset does nothing.
  if (--users_ == 0) connection_.reset();
}

SQLHDBC Database::connection() const {
  if (!connection_) throw base::Failure(alias_ + ": the connection was given up after a failure");
  return connection_->get();
}

void Database::abandon() noexcept {
  if (connection_) connection_->abandon();
  connection_.reset();
}

StatementHandle Database::newStatement() const {
  StatementHandle statement = StatementHandle::allocate(SQL_HANDLE_DBC, connection());
  if (queryTimeout_ > 0) {
    check(SQLSetStmtAttr(statement.get(), SQL_ATTR_QUERY_TIMEOUT,
                         reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(queryTimeout_)), 0),
          SQL_HANDLE_STMT, statement.get(), "SQLSetStmtAttr(SQL_ATTR_QUERY_TIMEOUT)");
  }
  return statement;
}

bool Database::execute(SQLHSTMT statement, const std::string& sql) const {
  SQLRETURN rc;
  {
    // The guard's scope closes before the result is checked, so the statement is off the
    // cancellation list by the time a failure is raised.
    StatementInFlight inFlight(statement);
    trace_.record(sql);
    rc = SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())),
                       static_cast<SQLINTEGER>(sql.size()));
  }
  return checkAllowingNoData(rc, SQL_HANDLE_STMT, statement, "SQLExecDirect");
}

// With quote_ '"', the name a"b becomes "a""b"; with no quote character, the name is returned as
// given.
std::string Database::quoteIdentifier(std::string_view name) const {
  if (quote_ == 0) return std::string(name);
  std::string quoted(1, quote_);
  for (char c : name) {
    if (c == quote_) quoted.push_back(quote_);  // doubled inside
    quoted.push_back(c);
  }
  quoted.push_back(quote_);
  return quoted;
}

}  // namespace odbc
