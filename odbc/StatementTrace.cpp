/*
 * Writes each statement as one trace entry and rethrows any write failure with the trace file's
 * path named.
 */
#include "odbc/StatementTrace.h"

#include "base/Failure.h"
#include "sys/AppendFile.h"

namespace odbc {

void StatementTrace::record(std::string_view statement) const {
  if (path_.empty()) return;
  std::string entry(statement);
  // A statement that is empty or lacks a final line break gets one, so exactly one empty line
  // follows.
  if (entry.empty() || entry.back() != '\n') entry.push_back('\n');
  entry.push_back('\n');
  try {
    sys::appendToFile(path_, entry);
  } catch (const base::IoFailure& failure) {
    throw base::IoFailure("Cannot write the SQL trace file " + path_ + ": " + failure.message(),
                         failure.systemError());
  }
}

}  // namespace odbc
