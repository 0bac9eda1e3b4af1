#pragma once

#include <string>
#include <vector>

// How a run ended.
enum ExitStatus : int {
  kCompleted = 0,     // the command (or the usage text) completed
  kUnreported = 1,    // a failure that could not be reported on standard output
  kFailed = 2,        // a failure, reported by its "Error: " line
};

// The whole run for the given arguments. A failure that cannot be reported
// on standard output is raised to the caller.
ExitStatus runKestrune(const std::string& title, const std::vector<std::string>& arguments);
