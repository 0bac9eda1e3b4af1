#pragma once

#include "odbc/Api.h"

namespace odbc {

// The statements whose calls are under way, so that another thread can
// cancel them (SQLCancel, which ODBC allows from another thread while a call
// runs; for SQL Server it is an attention). One lives for the length of a
// call that may wait on the server: executing a statement, fetching rows.
// None begins once the run is interrupted: the call is refused with
// sys::Interrupted instead.
class StatementInFlight {
 public:
  explicit StatementInFlight(SQLHSTMT statement);
  ~StatementInFlight();
  StatementInFlight(const StatementInFlight&) = delete;
  StatementInFlight& operator=(const StatementInFlight&) = delete;

 private:
  SQLHSTMT statement_;
};

// Cancels every call under way; from any thread.
void cancelStatementsInFlight() noexcept;

}  // namespace odbc
