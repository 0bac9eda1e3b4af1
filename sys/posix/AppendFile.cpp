#include "sys/AppendFile.h"

#include "sys/IoError.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace sys {

void appendToFile(const std::string& path, std::string_view text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) throw ioFailure(errno, IoOperation::Create);
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int error = errno;
      ::close(fd);
      throw ioFailure(error);
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::close(fd) != 0) throw ioFailure(errno);
}

}  // namespace sys
