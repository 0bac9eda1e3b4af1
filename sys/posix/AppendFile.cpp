#include "sys/AppendFile.h"

#include "sys/IoError.h"
#include "sys/posix/WriteAll.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace sys {

void appendToFile(const std::string& path, std::string_view text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) throw ioFailure(errno, IoOperation::Create);
  if (int error = writeAll(fd, text)) {
    ::close(fd);
    throw ioFailure(error);
  }
  if (::close(fd) != 0) throw ioFailure(errno);
}

}  // namespace sys
