#include "sys/Console.h"

#include "sys/IoError.h"
#include "sys/posix/WriteAll.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace sys {

void prepareStandardStreams() noexcept {
  // A reader that went away makes a write fail, to be reported like any
  // other, instead of ending the process unannounced.
  std::signal(SIGPIPE, SIG_IGN);
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // Opened for reading only, so writes to it still fail as they would have.
      int taken = ::open("/dev/null", O_RDONLY);
      if (taken >= 0 && taken != fd) {
        ::dup2(taken, fd);
        ::close(taken);
      }
    }
  }
}

void writeConsoleLine(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 1);
  line.append(text).push_back('\n');
  if (int error = writeAll(STDOUT_FILENO, line)) throw ioFailure(error);
}

void writeError(std::string_view text) noexcept { writeAll(STDERR_FILENO, text); }

void writeErrorLine(std::string_view text) noexcept {
  writeError(text);
  writeError("\n");
}

bool errorStreamIsTerminal() noexcept { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace sys
