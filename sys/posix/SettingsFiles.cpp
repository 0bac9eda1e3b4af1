#include "sys/SettingsFiles.h"

#include "sys/IoError.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sys {

std::optional<std::string> environmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::vector<std::string> defaultSettingsFiles() {
  std::vector<std::string> files;
  if (auto config = environmentValue("XDG_CONFIG_HOME")) {
    files.push_back(*config + "/kestrune/kestrune.conf");
  } else if (auto home = environmentValue("HOME")) {
    files.push_back(*home + "/.config/kestrune/kestrune.conf");
  }
  files.push_back("/etc/kestrune.conf");
  return files;
}

namespace {

// Root, and the user the tool runs as, may own a settings file.
bool ownerMayBe(uid_t owner) { return owner == 0 || owner == ::geteuid(); }

// The name of the user the tool runs as, or the number where it has none.
std::string userName() {
  uid_t user = ::geteuid();
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(user, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) return found->pw_name;
  return std::to_string(user);
}

}  // namespace

std::string howToMakePrivate(const std::string& path) {
  std::string chmod = "chmod 600 " + path;
  // Its owner alone may change its mode, so a file of another user's must
  // be handed over first.
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0 && !ownerMayBe(status.st_uid)) {
    return "chown " + userName() + " " + path + " as root, then " + chmod;
  }
  return chmod;
}

std::optional<SettingsFileText> readSettingsFile(const std::string& path) {
  // Without waiting for a writer, should the name be a pipe's.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw ioFailure(errno);
  }
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  SettingsFileText file;
  struct stat status {};
  // The permissions of the file actually opened, not of whatever the name
  // points to by now.
  if (::fstat(fd, &status) != 0) throw ioFailure(errno);
  if (!S_ISREG(status.st_mode)) throw base::Failure(kNotARegularFile);
  auto tooLong = [] { return base::Failure(kLargerThanTheLongest); };
  if (static_cast<std::size_t>(status.st_size) > kLongestSettingsFile) throw tooLong();
  file.readableByOthers = (status.st_mode & (S_IRGRP | S_IROTH)) != 0;
  file.writableByOthers = (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  file.foreignOwner = !ownerMayBe(status.st_uid);
  char chunk[4096];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw ioFailure(errno);
    if (n == 0) break;
    file.text.append(chunk, static_cast<std::size_t>(n));
    if (file.text.size() > kLongestSettingsFile) throw tooLong();  // it grew meanwhile
  }
  return file;
}

}  // namespace sys
