#pragma once

#include <string>
#include <string_view>

namespace odbc {

// Appends every statement sent to a file, as sent and followed by an empty
// line, so that an administrator can see what ran. Parameter values appear
// as their placeholders only. Off while no file is named.
class StatementTrace {
 public:
  void setFile(std::string path) { path_ = std::move(path); }

  // Raises an IoFailure naming the trace file when it cannot be written, so
  // that nothing runs untraced once a trace was asked for.
  void record(std::string_view statement) const;

 private:
  std::string path_;
};

}  // namespace odbc
