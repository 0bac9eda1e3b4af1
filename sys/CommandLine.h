#pragma once

#include <string>
#include <vector>

namespace sys {

// The command-line arguments after the program name, as UTF-8 on Windows
// (whatever the code page) and as given elsewhere.
std::vector<std::string> commandLineArguments(int argc, const char* const* argv);

// The path of the program file: on Windows the module's own, elsewhere
// argv[0] as the program was started.
std::string programPath(const char* argv0);

}  // namespace sys
