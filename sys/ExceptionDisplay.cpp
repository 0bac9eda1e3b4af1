/*
 * Derives a program's title from its path and ends a message with a full stop. For example,
 * "/opt/DumpTool.x" loses its directory, then everything from its first dot, and gives "Dumptool".
 */
#include "sys/ExceptionDisplay.h"

namespace sys {
namespace {

#ifdef _WIN32
constexpr const char* kPathSeparators = "\\/:";
#else
constexpr const char* kPathSeparators = "/";
#endif

}  // namespace

std::string programTitle(std::string_view programPath) {
  std::size_t slash = programPath.find_last_of(kPathSeparators);
  if (slash != std::string_view::npos) programPath.remove_prefix(slash + 1);
  std::string title(programPath.substr(0, programPath.find('.')));
  for (std::size_t i = 1; i < title.size(); ++i) {
    // The first character keeps its case; only later capitals are lowered.
    if (title[i] >= 'A' && title[i] <= 'Z') title[i] = static_cast<char>(title[i] - 'A' + 'a');
  }
  return title;
}

std::string withFullStop(std::string_view message) {
  std::string result(message);
  // Only a last byte above '.' gets the stop, so a message ending in '.', ')' or ',' is kept as it
  // is.
  if (!result.empty() && static_cast<unsigned char>(result.back()) > '.') result.push_back('.');
  return result;
}

}  // namespace sys
