#pragma once

#include <string>
#include <string_view>

namespace sys {

// Appends `text` to the file, creating it if need be; an IoFailure when it
// cannot be written in full. A symbolic link is followed as for the dump's
// target (sys/OutputFile.h): not one another user put in a sticky directory.
void appendToFile(const std::string& path, std::string_view text);

}  // namespace sys
