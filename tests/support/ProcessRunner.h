#pragma once

#include <string>
#include <utility>
#include <vector>

// Runs a command without a shell and waits for it: its exit status (-1 when
// a signal ended it) and what it wrote to standard output and error.
std::pair<int, std::string> runCommand(const std::vector<std::string>& command);
