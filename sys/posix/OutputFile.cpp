#include "sys/OutputFile.h"

#include "sys/Interruption.h"
#include "sys/IoError.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sys {
namespace {

std::string directoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t defaultMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The standard stream whose file this is, as with "/dev/stdout" when output
// goes to a file; -1 for none. Such a file is written through the stream,
// after what the stream already holds: replacing or truncating it would
// take the file away from under the stream.
int standardStreamOf(const struct stat& file) {
  for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat stream {};
    if (::fstat(fd, &stream) == 0 && stream.st_dev == file.st_dev && stream.st_ino == file.st_ino) return fd;
  }
  return -1;
}

int openDirect(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) throw ioFailure(errno, IoOperation::Create);
  return fd;
}

}  // namespace

OutputFile::OutputFile(std::string path) : target_(std::move(path)) {
  buffer_.reserve(kBufferSize);
  struct stat existing {};
  bool exists = ::stat(target_.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) throw ioFailure(EISDIR, IoOperation::Create);
  if (int stream = exists ? standardStreamOf(existing) : -1; stream >= 0) {
    handle_ = ::fcntl(stream, F_DUPFD_CLOEXEC, 3);
    if (handle_ == kNoHandle) throw ioFailure(errno, IoOperation::Create);
    return;
  }
  if (exists && !S_ISREG(existing.st_mode)) {
    handle_ = openDirect(target_, O_TRUNC);
    return;
  }
  if (exists) {
    // Replace the file a symbolic link points to, not the link.
    if (char* resolved = ::realpath(target_.c_str(), nullptr)) {
      target_ = resolved;
      std::free(resolved);
    }
    // Refuse what plain writing would refuse: a file we may not write.
    if (::access(target_.c_str(), W_OK) != 0) throw ioFailure(errno, IoOperation::Create);
  }

  // Hidden beside the target, and short enough for any name the target may have.
  std::string pattern = directoryOf(target_) + "/." + baseNameOf(target_).substr(0, 200) + ".XXXXXX";
  int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    if (exists && (error == EACCES || error == EPERM || error == EROFS)) {
      // The directory takes no new files but the file itself may be written:
      // overwrite it in place as the only way left.
      handle_ = openDirect(target_, O_TRUNC);
      return;
    }
    throw ioFailure(error, IoOperation::Create);
  }
  handle_ = fd;
  temporary_ = std::move(pattern);
  removeOnInterrupt(temporary_, handle_);
  if (exists) {
    // Keep the replaced file's permissions and, where allowed, its owner.
    ::fchmod(fd, existing.st_mode & 07777);
    if (::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
      // Only a privileged user may give a file away; the mode is what matters.
    }
  } else {
    ::fchmod(fd, defaultMode());
  }
}

OutputFile::~OutputFile() { abandon(); }

void OutputFile::flush() {
  stopIfInterrupted();
  std::string_view rest = buffer_;
  while (!rest.empty()) {
    ssize_t n = ::write(fd(), rest.data(), rest.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw ioFailure(errno);
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  buffer_.clear();
}

void OutputFile::commit() {
  flush();
  if (!temporary_.empty() && ::fsync(fd()) != 0) throw ioFailure(errno);
  int file = fd();
  handle_ = kNoHandle;
  if (::close(file) != 0) {
    int error = errno;
    abandon();
    throw ioFailure(error);
  }
  if (temporary_.empty()) return;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    int error = errno;
    abandon();
    throw ioFailure(error, IoOperation::Create);
  }
  keepOnInterrupt();
  temporary_.clear();
}

void OutputFile::abandon() noexcept {
  if (handle_ != kNoHandle) ::close(fd());
  handle_ = kNoHandle;
  if (!temporary_.empty()) {
    keepOnInterrupt();
    ::unlink(temporary_.c_str());
  }
  temporary_.clear();
}

}  // namespace sys
