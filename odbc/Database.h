#pragma once

#include "odbc/Handles.h"
#include "odbc/Session.h"
#include "odbc/StatementTrace.h"

#include <functional>
#include <memory>
#include <string>

namespace odbc {

struct LoginParameters {
  std::string userName;
  std::string password;
  int timeoutSeconds = 0;  // how long the login may take; 0 for no limit
};

// A database connection through a data source (the alias). The connection
// is made when the first user needs it (see Use) and dropped again when
// none uses it any more.
class Database {
 public:
  // `login` is asked for the parameters each time a connection is made; it
  // may raise a failure to refuse the login.
  Database(Session& session, std::string alias, std::function<LoginParameters()> login);

  // Holds the connection open for as long as it lives.
  class Use {
   public:
    explicit Use(Database& database);
    ~Use();
    Use(Use&& other) noexcept : database_(std::exchange(other.database_, nullptr)) {}
    Use& operator=(Use&&) = delete;
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

   private:
    Database* database_;
  };

  // The open connection; only while a Use of it exists.
  SQLHDBC connection() const;

  // Gives up the open connection with a statement whose rows are still
  // coming, for a run that is ending (Connection::abandon); a later use
  // connects anew.
  void abandon() noexcept;

  // A new statement on the open connection, cancelled by the driver once it
  // has run longer than the query timeout.
  StatementHandle newStatement() const;

  // Seconds a statement may run; 0 (the default) for no limit.
  void setQueryTimeout(int seconds) { queryTimeout_ = seconds; }

  // Records the statement in the trace, then runs it on `statement`; once
  // the run is interrupted, neither (sys::Interrupted), and an interruption
  // while it runs cancels it.
  // Returns false when the driver reports that no row was affected
  // (SQL_NO_DATA), which for an execute is a success.
  bool execute(SQLHSTMT statement, const std::string& sql) const;

  // An identifier quoted the way the data source wants it.
  std::string quoteIdentifier(std::string_view name) const;

  StatementTrace& trace() { return trace_; }

 private:
  void enter();
  void leave() noexcept;

  Session& session_;
  std::string alias_;
  std::function<LoginParameters()> login_;
  StatementTrace trace_;
  std::unique_ptr<Connection> connection_;
  char quote_ = 0;  // none when the data source quotes no identifiers
  int queryTimeout_ = 0;
  int users_ = 0;
};

}  // namespace odbc
