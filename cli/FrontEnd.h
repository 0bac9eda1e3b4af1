#pragma once

#include <string>
#include <vector>

// How a run ended. What opening the database reports by itself (a missing
// data source, the exception display) does not decide the status: the
// command that follows does.
enum ExitStatus : int {
  kCompleted = 0,     // the command (or the usage text) completed
  kUnreported = 1,    // a failure that could not be reported on standard output
  kFailed = 2,        // the command failed, and its "Error: " line says why; or
                      // the command word is none the tool knows (the usage text)
};

// The whole run for the given arguments. A failure that cannot be reported
// on standard output is raised to the caller.
ExitStatus runKestrune(const std::string& title, const std::vector<std::string>& arguments);
