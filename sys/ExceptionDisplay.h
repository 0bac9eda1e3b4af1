#pragma once

#include <string>
#include <string_view>

namespace sys {

// The program's title: its file name without the directory, cut before the
// first full stop, the first character kept and the rest lower-cased.
std::string programTitle(std::string_view programPath);

// Appends a full stop unless the message is empty or already ends in a
// character at or below "." (".", "!", ")", a blank, a line break).
std::string withFullStop(std::string_view message);

// The application-level display of a failure that nothing else reports.
// It never ends the run.
void showException(std::string_view title, std::string_view message) noexcept;

}  // namespace sys
