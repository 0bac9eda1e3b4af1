#pragma once

#include "base/Failure.h"
#include "odbc/Api.h"

#include <string>
#include <string_view>
#include <vector>

namespace odbc {

struct DiagnosticRecord {
  std::string sqlState;
  SQLINTEGER nativeError = 0;
  std::string text;
};

// A failure reported by the driver manager or the driver. The message is the
// texts of all diagnostic records, as they came, joined with CR LF.
class DatabaseFailure : public base::Failure {
 public:
  // `fallback` is the message when the driver gave no record at all.
  DatabaseFailure(std::vector<DiagnosticRecord> records, const std::string& fallback);
  const std::vector<DiagnosticRecord>& records() const noexcept { return records_; }

 private:
  std::vector<DiagnosticRecord> records_;
};

// Every diagnostic record of the handle, read until the driver says there
// are no more.
std::vector<DiagnosticRecord> readDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle);

inline bool succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// Raises a DatabaseFailure with the handle's diagnostics unless `rc` is a
// success; `operation` names the call for the rare failure without a record.
void check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle, std::string_view operation);

// As check(), but SQL_NO_DATA is a success too (a statement that touched no
// row). Returns false for SQL_NO_DATA.
bool checkAllowingNoData(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle,
                         std::string_view operation);

}  // namespace odbc
