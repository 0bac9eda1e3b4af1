/*
 * Both forms share one loop that writes what is left until nothing is, retrying on EINTR and
 * moving the pwrite offset on by the count each call wrote.
 */
#include "sys/posix/WriteAll.h"

#include <cerrno>
#include <unistd.h>

namespace sys {
namespace {

// offset < 0 writes at the file position.
int writeFrom(int fd, std::string_view data, off_t offset) noexcept {
  while (!data.empty()) {
    ssize_t n = offset < 0 ? ::write(fd, data.data(), data.size()) : ::pwrite(fd, data.data(), data.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
    // Keeps pwrite's offset in step with the data already written.
    if (offset >= 0) offset += n;
  }
  return 0;
}

}  // namespace

int writeAll(int fd, std::string_view data) noexcept { return writeFrom(fd, data, -1); }

int writeAllAt(int fd, std::string_view data, off_t offset) noexcept { return writeFrom(fd, data, offset); }

}  // namespace sys
