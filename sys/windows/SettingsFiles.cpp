/*
 * Finds where Windows settings files live and reads one, recording what its security descriptor
 * lets others do with it. defaultSettingsFiles lists the per-user roaming application data path
 * first and the machine-wide program data path second, leaving out any folder the shell cannot
 * resolve. readSettingsFile opens the file and checks that it is a disk file no longer than
 * kLongestSettingsFile. It then takes the access flags from that same handle through accessOf and
 * reads the text in chunks. howToMakePrivate runs accessOf on its own handle to build a command
 * through makePrivateCommand.
 */
#include "sys/SettingsFiles.h"

#include "sys/IoError.h"
#include "sys/windows/FileAccess.h"
#include "sys/windows/Wide.h"

#include <aclapi.h>

#include <cstdlib>
#include <shlobj.h>

namespace sys {
namespace {

std::optional<std::string> knownFolder(REFKNOWNFOLDERID folder) {
  PWSTR path = nullptr;
  std::optional<std::string> result;
  if (SUCCEEDED(SHGetKnownFolderPath(folder, 0, nullptr, &path))) result = narrowed(path);
  // The shell may hand back a buffer even when the lookup fails, and a null pointer is harmless
  // here, so freeing unconditionally covers both outcomes.
  CoTaskMemFree(path);
  return result;
}

}  // namespace

std::optional<std::string> environmentValue(const char* name) {
  const wchar_t* value = _wgetenv(widened(name).c_str());
  // An empty variable counts as unset, so a caller never receives an empty string.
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

namespace {

// What the file's security descriptor grants to others; nullopt when the
// file system keeps none the tool can read.
std::optional<AccessByOthers> accessOf(HANDLE file) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // Owner and DACL are fetched in one call; both point into descriptor, so it may be freed only
  // after accessByOthers has used them.
  if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                      nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // When the process user's SID cannot be had, accessByOthers receives a null SID.
  std::vector<unsigned char> user = processUserSid();
  AccessByOthers access = accessByOthers(owner, dacl, user.empty() ? nullptr : user.data());
  LocalFree(descriptor);
  return access;
}

}  // namespace

std::string howToMakePrivate(const std::string& path) {
  std::optional<AccessByOthers> access;
  // READ_CONTROL is enough to read the security descriptor, and the broad sharing flags let the
  // open succeed while others hold the file for writing or deleting.
  HANDLE file = CreateFileW(widened(path).c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    access = accessOf(file);
    CloseHandle(file);
  }
  // A file that cannot be opened, or whose descriptor cannot be read, yields a default-constructed
  // AccessByOthers.
  return makePrivateCommand(path, access.value_or(AccessByOthers{}));
}

// Who else may reach the file is read from the file opened, not from
// whatever the name reaches by now.
std::optional<SettingsFileText> readSettingsFile(const std::string& path) {
  HANDLE file = CreateFileW(widened(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    // A missing file or folder means no settings there, so nullopt is returned; any other failure
    // throws with the Windows error code.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::nullopt;
    throw ioFailure(static_cast<int>(error));
  }
  // From here on, the handle is closed on every exit, including each throw below.
  struct HandleCloser {
    HANDLE handle;
    ~HandleCloser() { CloseHandle(handle); }
  } closer{file};
  // Pipes, consoles and other non-disk handles are refused before any size is asked for.
  if (GetFileType(file) != FILE_TYPE_DISK) throw base::Failure(kNotARegularFile);
  auto tooLong = [] { return base::Failure(kLargerThanTheLongest); };
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) throw ioFailure(static_cast<int>(GetLastError()));
  // The size is checked before anything is read, so an oversized file is refused without being
  // read at all.
  if (static_cast<unsigned long long>(size.QuadPart) > kLongestSettingsFile) throw tooLong();
  SettingsFileText settings;
  if (std::optional<AccessByOthers> access = accessOf(file)) {
    settings.readableByOthers = access->read;
    settings.writableByOthers = access->write;
    settings.foreignOwner = access->foreignOwner;
  } else {
    settings.readableByOthers = true;  // nothing says who may read it: no place for a password
  }
  char chunk[4096];
  // ReadFile on this synchronous handle reports zero bytes at end of file, which ends the loop.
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
