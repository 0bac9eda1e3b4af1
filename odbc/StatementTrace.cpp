#include "odbc/StatementTrace.h"

#include "sys/AppendFile.h"
#include "sys/Failure.h"

namespace odbc {

void StatementTrace::record(std::string_view statement) const {
  if (path_.empty()) return;
  std::string entry(statement);
  if (entry.empty() || entry.back() != '\n') entry.push_back('\n');
  entry.push_back('\n');
  try {
    sys::appendToFile(path_, entry);
  } catch (const sys::IoFailure& failure) {
    throw sys::IoFailure("Cannot write the SQL trace file " + path_ + ": " + failure.message(),
                         failure.systemError());
  }
}

}  // namespace odbc
