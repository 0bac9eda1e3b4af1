#pragma once

#include <string>
#include <vector>

// The command-line arguments after the program name, empty ones dropped, so
// that an empty first argument never becomes the command word.
std::vector<std::string> nonEmptyArguments(int argc, const char* const* argv);
