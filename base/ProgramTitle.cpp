/*
 * Derives a program's display title from its path, and ends messages with a full stop.
 */
#include "base/ProgramTitle.h"

#include "base/AsciiCase.h"

#include <algorithm>

namespace base {

std::string programTitle(std::string_view programPath, std::string_view separators) {
  std::size_t slash = programPath.find_last_of(separators);
  if (slash != std::string_view::npos) programPath.remove_prefix(slash + 1);
  // "dir/TOOL.EXE" becomes "TOOL" here and "Tool" below.
  std::string title(programPath.substr(0, programPath.find('.')));
  if (!title.empty()) std::transform(title.begin() + 1, title.end(), title.begin() + 1, asciiLower);
  return title;
}

std::string withFullStop(std::string_view message) {
  std::string result(message);
  // The unsigned cast makes bytes above 0x7F count as above "." and so get a stop.
  if (!result.empty() && static_cast<unsigned char>(result.back()) > '.') result.push_back('.');
  return result;
}

}  // namespace base
