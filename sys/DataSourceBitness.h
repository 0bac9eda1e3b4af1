#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sys {

// Windows keeps apart the system data sources of 32-bit programs and those
// of 64-bit programs. When `name` is not one of this process's data sources
// but is a system data source of the other kind of program, the line that
// says so and names the build of the tool to run instead. Nothing on a
// system with one set of data sources. It only looks: the data source is
// opened through ODBC alone.
std::optional<std::string> dataSourceOfOtherBitness(std::string_view name);

}  // namespace sys
