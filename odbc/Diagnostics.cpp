#include "odbc/Diagnostics.h"

#include "odbc/WideText.h"

#include <algorithm>

namespace odbc {
namespace {

std::string joinTexts(const std::vector<DiagnosticRecord>& records) {
  std::string message;
  for (const DiagnosticRecord& record : records) {
    if (!message.empty()) message.append("\r\n");
    message.append(record.text);
  }
  return message;
}

std::string returnCodeName(SQLRETURN rc) {
  switch (rc) {
    case SQL_ERROR: return "SQL_ERROR";
    case SQL_INVALID_HANDLE: return "SQL_INVALID_HANDLE";
    case SQL_NEED_DATA: return "SQL_NEED_DATA";
    case SQL_NO_DATA: return "SQL_NO_DATA";
    case SQL_STILL_EXECUTING: return "SQL_STILL_EXECUTING";
    default: return std::to_string(rc);
  }
}

}  // namespace

DatabaseFailure::DatabaseFailure(std::vector<DiagnosticRecord> records, const std::string& fallback)
    : base::Failure(records.empty() ? fallback : joinTexts(records)), records_(std::move(records)) {}

// Read wide, so that the text does not depend on the code page the driver
// manager would convert it to.
std::vector<DiagnosticRecord> readDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle) {
  std::vector<DiagnosticRecord> records;
  if (handle == SQL_NULL_HANDLE) return records;
  for (SQLSMALLINT number = 1;; ++number) {
    SQLWCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
    SQLINTEGER native = 0;
    std::u16string text(512, u'\0');
    SQLSMALLINT length = 0;  // in characters
    auto read = [&] {
      return SQLGetDiagRecW(handleType, handle, number, state, &native, wideArgument(text),
                            static_cast<SQLSMALLINT>(text.size()), &length);
    };
    SQLRETURN rc = read();
    if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(text.size())) {
      // The text was cut: ask for the same record again with room for all of it.
      text.assign(static_cast<std::size_t>(length) + 1, u'\0');
      rc = read();
    }
    // SQL_NO_DATA ends the list; anything else but a success is a driver that
    // cannot tell more, and asking again would not help.
    if (!succeeded(rc)) break;
    text.resize(std::min<std::size_t>(static_cast<std::size_t>(length < 0 ? 0 : length), text.size() - 1));
    records.push_back({narrowText(state, SQL_SQLSTATE_SIZE), native, base::utf8FromUtf16(text)});
  }
  return records;
}

void check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle, std::string_view operation) {
  if (succeeded(rc)) return;
  throw DatabaseFailure(readDiagnostics(handleType, handle),
                        std::string(operation) + " failed (" + returnCodeName(rc) + ")");
}

bool checkAllowingNoData(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle,
                         std::string_view operation) {
  if (rc == SQL_NO_DATA) return false;
  check(rc, handleType, handle, operation);
  return true;
}

}  // namespace odbc
