#pragma once

#include <stdexcept>
#include <string>

namespace base {

// The one failure type of the tool: its message is the text reported after
// "Error: ". Every layer raises a Failure or one of its kinds; only the front
// end and the module creation catch them.
class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& message) : std::runtime_error(message) {}
  const char* message() const noexcept { return what(); }
};

// A failed console or file operation; the message follows the condition the
// system reported (see IoError.h).
class IoFailure : public Failure {
 public:
  IoFailure(const std::string& message, int systemError)
      : Failure(message), systemError_(systemError) {}
  int systemError() const noexcept { return systemError_; }

 private:
  int systemError_;
};

}  // namespace base
