#include "sys/CommandLine.h"

#include "base/ProgramTitle.h"

#include "sys/windows/Wide.h"

#include <shellapi.h>

namespace sys {

// From the wide command line: argv holds the arguments in the code page,
// which cannot show every name.
std::vector<std::string> commandLineArguments(int, const char* const*) {
  std::vector<std::string> arguments;
  int count = 0;
  if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int i = 1; i < count; ++i) arguments.push_back(narrowed(wide[i]));
    LocalFree(wide);
  }
  return arguments;
}

std::string programPath(const char*) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return "Kestrune.exe";
    if (length < path.size()) return narrowed(std::wstring_view(path.data(), length));
    path.resize(path.size() * 2);
  }
}

std::string programTitle(std::string_view programPath) { return base::programTitle(programPath, "\\/:"); }

}  // namespace sys
