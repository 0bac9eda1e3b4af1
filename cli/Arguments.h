#pragma once

#include <string>
#include <vector>

// The arguments with empty ones dropped, so that an empty first argument
// never becomes the command word.
std::vector<std::string> nonEmptyArguments(std::vector<std::string> arguments);
