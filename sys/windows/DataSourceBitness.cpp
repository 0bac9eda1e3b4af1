#include "sys/DataSourceBitness.h"

#include "sys/windows/Wide.h"

namespace sys {
namespace {

// The other kind of program's view of HKLM\SOFTWARE: 32-bit programs on
// 64-bit Windows read theirs under WOW6432Node. User data sources under
// HKCU\Software are one set for both kinds, so they never differ.
#ifdef _WIN64
constexpr REGSAM kOtherView = KEY_WOW64_32KEY;
constexpr const char* kOtherBits = "32";
constexpr const char* kOtherBuild = "x86";
#else
constexpr REGSAM kOtherView = KEY_WOW64_64KEY;
constexpr const char* kOtherBits = "64";
constexpr const char* kOtherBuild = "x64";
#endif

// A 32-bit process on 32-bit Windows has no other view: the flag would be
// ignored and the process's own data sources read again.
bool hasOtherView() {
#ifdef _WIN64
  return true;
#else
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
#endif
}

bool isSystemDataSource(REGSAM view, std::string_view name) {
  std::wstring key = L"SOFTWARE\\ODBC\\ODBC.INI\\" + widened(name);
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE | view, &handle) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(handle);
  return true;
}

}  // namespace

std::optional<std::string> dataSourceOfOtherBitness(std::string_view name) {
  if (name.empty() || !hasOtherView() || !isSystemDataSource(kOtherView, name)) return std::nullopt;
  return std::string(name) + " is defined for " + kOtherBits + "-bit programs; run the " + kOtherBits +
         "-bit Kestrune.exe (the " + kOtherBuild + " build) instead.";
}

}  // namespace sys
