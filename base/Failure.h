#pragma once

#include <stdexcept>
#include <string>

namespace base {

// The one failure type of the tool: its message is the text reported after
// "Error: ". Every layer raises a Failure or one of its kinds and lets it
// pass; two places report them. The database module's creation hands a
// failure while it opens the database to the exception display and goes on;
// the front end reports every other one as its "Error: " line and ends the
// run with status 2. (A layer may catch one only to add to its message, or
// to turn it into a warning, as an unreadable settings file is.)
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
