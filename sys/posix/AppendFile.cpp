/*
 * Appends text to a file, creating it when needed, after following its symbolic links.
 */
#include "sys/AppendFile.h"

#include "sys/IoError.h"
#include "sys/posix/TargetWay.h"
#include "sys/posix/WriteAll.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace sys {

void appendToFile(const std::string& path, std::string_view text) {
  // Links are followed under the rule of the dump's own target.
  posix::Resolved target = posix::resolveLinks(path, posix::systemFacts());
  // Failures count as creating, so "no such file" reports a missing directory.
  if (target.error != 0) throw ioFailure(target.error, IoOperation::Create);
  int fd = ::open(target.path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) throw ioFailure(errno, IoOperation::Create);
  // The descriptor is closed before the throw, so a failed write leaves none open.
  if (int error = writeAll(fd, text)) {
    ::close(fd);
    throw ioFailure(error);
  }
  // A failing close is reported like a failed write.
  if (::close(fd) != 0) throw ioFailure(errno);
}

}  // namespace sys
