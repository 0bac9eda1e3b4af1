/*
 * Turns the POSIX argv into the program's arguments, its path and its title.
 */
#include "sys/CommandLine.h"

#include "base/ProgramTitle.h"

namespace sys {

std::vector<std::string> commandLineArguments(int argc, const char* const* argv) {
  std::vector<std::string> arguments;
  // Starts at 1 to skip the program's own path; a null entry becomes an empty argument.
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
  return arguments;
}

std::string programPath(const char* argv0) { return argv0 != nullptr ? argv0 : "kestrune"; }

// Only '/' separates the directories of the path here.
std::string programTitle(std::string_view programPath) { return base::programTitle(programPath, "/"); }

}  // namespace sys
