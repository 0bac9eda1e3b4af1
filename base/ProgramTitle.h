#pragma once

#include <string>
#include <string_view>

namespace base {

// The program's title: its file name without the directory, cut before the
// first full stop, the first character kept and the rest lower-cased.
// `separators` are the characters that end a directory on the system.
std::string programTitle(std::string_view programPath, std::string_view separators);

// Appends a full stop unless the message is empty or already ends in a
// character at or below "." (".", "!", ")", a blank, a line break).
std::string withFullStop(std::string_view message);

}  // namespace base
