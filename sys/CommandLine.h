#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sys {

// The command-line arguments after the program name, as UTF-8 on Windows
// (whatever the code page) and as given elsewhere.
std::vector<std::string> commandLineArguments(int argc, const char* const* argv);

// The path of the program file: on Windows the module's own, elsewhere
// argv[0] as the program was started.
std::string programPath(const char* argv0);

// The program's title from its path, with the system's directory separators
// (see base/ProgramTitle.h).
std::string programTitle(std::string_view programPath);

}  // namespace sys
