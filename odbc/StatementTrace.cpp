#include "odbc/StatementTrace.h"

#include "sys/IoError.h"

#include <cstdio>

namespace odbc {

void StatementTrace::record(std::string_view statement) const {
  if (path_.empty()) return;
  std::string entry(statement);
  if (entry.empty() || entry.back() != '\n') entry.push_back('\n');
  entry.push_back('\n');
  std::FILE* file = std::fopen(path_.c_str(), "ab");
  bool written = file != nullptr && std::fwrite(entry.data(), 1, entry.size(), file) == entry.size();
  int error = sys::lastSystemError();
  if (file != nullptr && std::fclose(file) != 0 && written) {
    written = false;
    error = sys::lastSystemError();
  }
  if (!written) {
    throw sys::IoFailure("Cannot write the SQL trace file " + path_ + ": " +
                             sys::ioFailure(error, sys::IoOperation::Create).message(),
                         error);
  }
}

}  // namespace odbc
