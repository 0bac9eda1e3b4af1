#include "sys/SettingsFiles.h"

#include "sys/IoError.h"
#include "sys/windows/Wide.h"

#include <cstdlib>
#include <shlobj.h>

namespace sys {
namespace {

std::optional<std::string> knownFolder(REFKNOWNFOLDERID folder) {
  PWSTR path = nullptr;
  std::optional<std::string> result;
  if (SUCCEEDED(SHGetKnownFolderPath(folder, 0, nullptr, &path))) result = narrowed(path);
  CoTaskMemFree(path);
  return result;
}

}  // namespace

std::optional<std::string> environmentValue(const char* name) {
  const wchar_t* value = _wgetenv(widened(name).c_str());
  if (value == nullptr || *value == L'\0') return std::nullopt;
  return narrowed(value);
}

std::vector<std::string> defaultSettingsFiles() {
  std::vector<std::string> files;
  if (auto appData = knownFolder(FOLDERID_RoamingAppData)) files.push_back(*appData + "\\Kestrune\\kestrune.conf");
  if (auto programData = knownFolder(FOLDERID_ProgramData)) {
    files.push_back(*programData + "\\Kestrune\\kestrune.conf");
  }
  return files;
}

std::string howToMakePrivate(const std::string& path) {
  return "icacls \"" + path + "\" /inheritance:r /grant:r \"%USERNAME%\":F";
}

// The owner-only rule is POSIX's: on Windows a file's access is its ACL's
// business, and the user's application-data folder is private already.
std::optional<SettingsFileText> readSettingsFile(const std::string& path) {
  HANDLE file = CreateFileW(widened(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::nullopt;
    throw ioFailure(static_cast<int>(error));
  }
  struct HandleCloser {
    HANDLE handle;
    ~HandleCloser() { CloseHandle(handle); }
  } closer{file};
  if (GetFileType(file) != FILE_TYPE_DISK) throw base::Failure(kNotARegularFile);
  auto tooLong = [] { return base::Failure(kLargerThanTheLongest); };
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) throw ioFailure(static_cast<int>(GetLastError()));
  if (static_cast<unsigned long long>(size.QuadPart) > kLongestSettingsFile) throw tooLong();
  SettingsFileText settings;
  char chunk[4096];
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file, chunk, sizeof chunk, &read, nullptr)) throw ioFailure(static_cast<int>(GetLastError()));
    if (read == 0) break;
    settings.text.append(chunk, read);
    if (settings.text.size() > kLongestSettingsFile) throw tooLong();  // it grew meanwhile
  }
  return settings;
}

}  // namespace sys
