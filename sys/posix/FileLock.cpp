/*
 * Takes an exclusive lock on a file or directory: it tries once without waiting, and only when
 * another holds the lock announces the wait and blocks.
 */
#include "sys/posix/FileLock.h"

#include "sys/Console.h"
#include "sys/Interruption.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

namespace sys::posix {
namespace {

// 0 once locked, else the error number; `wait` says whether to wait.
int lockOnce(int fd, bool directory, bool wait) {
  // An all-zero l_start and l_len cover the whole file, however far it grows.
  if (directory) return ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0 ? 0 : errno;
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  return ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &whole) == 0 ? 0 : errno;
}

// Error numbers that mean another holder has the lock.
bool heldByAnother(int error) { return error == EWOULDBLOCK || error == EAGAIN || error == EACCES; }

}  // namespace

void lockExclusively(int fd, bool directory, std::string_view waitingLine) {
  // Success or any other error, such as a filesystem without locks, returns without waiting.
  if (!heldByAnother(lockOnce(fd, directory, false))) return;
  writeErrorLine(waitingLine);
  while (lockOnce(fd, directory, true) == EINTR) stopIfInterrupted();
}

}  // namespace sys::posix
