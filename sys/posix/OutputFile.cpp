#include "sys/OutputFile.h"

#include "base/Failure.h"
#include "sys/Console.h"
#include "sys/Interruption.h"
#include "sys/IoError.h"
#include "sys/posix/FileLock.h"
#include "sys/posix/FileMetadata.h"
#include "sys/posix/TargetWay.h"
#include "sys/posix/WriteAll.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace sys {
namespace {

using posix::Way;

[[noreturn]] void failCreate(int error) { throw ioFailure(error, IoOperation::Create); }

// A hidden name beside `target` ending in `suffix`, no longer than the
// directory allows.
std::string hiddenName(const std::string& target, const std::string& suffix) {
  std::string directory = posix::directoryOf(target);
  std::size_t room = posix::systemFacts().longestName(directory);
  room = room > suffix.size() + 2 ? room - suffix.size() - 2 : 1;
  return directory + "/." + posix::baseNameOf(target).substr(0, std::min<std::size_t>(room, 200)) + "." + suffix;
}

std::string randomSuffix() {
  static std::mt19937 generator{std::random_device{}()};
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
  std::string suffix(6, 'X');
  for (char& c : suffix) c = letters[pick(generator)];
  return suffix;
}

std::string procPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// A file without a name in `directory`, which goes when it is closed or the
// process ends, whatever ends it; -1 and errno otherwise. Only where /proc
// can name it again.
int openUnnamed(const std::string& directory, int access, mode_t mode) {
  int fd = ::openat(AT_FDCWD, directory.c_str(), O_TMPFILE | access | O_CLOEXEC, mode);
  if (fd >= 0 && ::access(procPath(fd).c_str(), F_OK) != 0) {
    ::close(fd);
    errno = EOPNOTSUPP;
    return -1;
  }
  return fd;
}

// The error of a system or filesystem that makes no unnamed files.
bool noUnnamedFiles(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// Where the data for a file written over is made: TMPDIR, else /tmp.
std::string temporaryDirectory() {
  const char* directory = std::getenv("TMPDIR");
  return directory != nullptr && *directory != '\0' ? directory : P_tmpdir;
}

// A file without a name in the temporary directory, for reading and
// writing; -1 and errno when none can be made.
int openScratch() {
  std::string directory = temporaryDirectory();
  int fd = openUnnamed(directory, O_RDWR, 0600);
  for (int tries = 0; fd < 0 && noUnnamedFiles(errno) && tries < 100; ++tries) {
    std::string name = directory + "/kestrune-" + randomSuffix();
    fd = ::openat(AT_FDCWD, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::unlink(name.c_str());  // it needs no name
    } else if (errno == EEXIST) {
      errno = EOPNOTSUPP;
    }
  }
  return fd;
}

int openDirectory(const std::string& directory) {
  return ::openat(AT_FDCWD, directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Whether `path` still names the file open as `fd`.
bool stillNamed(const std::string& path, int fd) {
  struct stat named {}, open {};
  return ::stat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev &&
         named.st_ino == open.st_ino;
}

std::string inWords(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i != 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

}  // namespace

// Among other actors: two runs never write one file at once, the second
// waiting, with a line on standard error, until the first has put its file
// in place; a file written over is checked to still have its name before
// and after the copy, and gets back what it held should the copy fail; a
// replaced file's owner, mode, ACL and attributes pass to the new one as
// far as the system allows, and a warning names what did not; a new file
// gets what a shell's redirection would give it.
class OutputFile::Writer {
 public:
  Writer(const std::string& path, std::string title);
  ~Writer() { abandon(); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void write(std::string_view data);
  // Makes the data durable and puts the file in place.
  void commit();

 private:
  // False when the name came to mean another file while the run waited for
  // it: the way is to be decided again.
  bool open(const std::string& path);
  void openBeside(mode_t mode);
  int openNamedBeside(mode_t mode);
  void openElsewhere();
  void nameTemporary();
  void commitBeside();
  void copyOver();
  void checkStillNamed(const char* what) const;
  void abandon() noexcept;

  static constexpr int kNone = -1;
  std::string title_;  // begins its lines on standard error
  posix::TargetWay way_;
  std::string temporary_;        // the temporary file's name, once it has one
  int fd_ = kNone;               // what the data is written to
  int targetFd_ = kNone;         // Replace, InPlace: the file there was, locked
  int directoryFd_ = kNone;      // Create: the directory, locked
  std::vector<std::string> notKept_;  // Replace: what the new file lacks of the old
};

OutputFile::OutputFile(std::string path, std::string title)
    : writer_(std::make_unique<Writer>(path, std::move(title))) {}

OutputFile::~OutputFile() = default;

void OutputFile::flush() {
  stopIfInterrupted();
  writer_->write({buffer_.data(), used_});
  used_ = 0;
}

void OutputFile::commit() {
  flush();
  writer_->commit();
}

OutputFile::Writer::Writer(const std::string& path, std::string title) : title_(std::move(title)) {
  // A file grown past the size limit (ulimit -f) fails its write with
  // EFBIG, reported and cleaned up like a full disk, instead of ending the
  // process.
  static const bool sizeLimitFailsTheWrite = std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
  (void)sizeLimitFailsTheWrite;
  try {
    while (!open(path)) abandon();
  } catch (...) {
    abandon();  // no destructor runs for what a constructor leaves
    throw;
  }
}

// Two runs never write one file at once: the one that comes second waits
// for the first to have put its file in place, and only then looks at the
// name. The lock is the existing file's own, or the directory's for a name
// that has no file yet.
bool OutputFile::Writer::open(const std::string& path) {
  way_ = posix::decideWay(path, posix::systemFacts());
  const std::string& target = way_.target;
  const std::string waiting = title_ + ": waiting for another dump to finish before writing " + target;
  switch (way_.way) {
    case Way::Refuse: failCreate(way_.error);
    case Way::Stream:
      fd_ = ::fcntl(way_.stream, F_DUPFD_CLOEXEC, 3);
      if (fd_ == kNone) failCreate(errno);
      return true;
    case Way::Direct:
      fd_ = ::openat(AT_FDCWD, target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC, 0666);
      if (fd_ == kNone) failCreate(errno);
      return true;
    case Way::Create: {
      directoryFd_ = openDirectory(posix::directoryOf(target));
      if (directoryFd_ != kNone) posix::lockExclusively(directoryFd_, true, waiting);
      struct stat made {};
      if (::lstat(target.c_str(), &made) == 0) return false;  // by the run waited for
      // As a shell's redirection makes it: the umask, or the directory's
      // default ACL, decides.
      openBeside(0666);
      return true;
    }
    case Way::Replace:
    case Way::InPlace: {
      // Written over, the file is read too where it may be, so that what it
      // held can be put back should the copy fail.
      constexpr int kOpen = O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
      if (way_.way == Way::InPlace) targetFd_ = ::openat(AT_FDCWD, target.c_str(), O_RDWR | kOpen);
      if (targetFd_ == kNone && (way_.way == Way::Replace || errno == EACCES)) {
        targetFd_ = ::openat(AT_FDCWD, target.c_str(), O_WRONLY | kOpen);
      }
      if (targetFd_ == kNone) failCreate(errno);
      posix::lockExclusively(targetFd_, false, waiting);
      struct stat opened {};
      if (::fstat(targetFd_, &opened) != 0 || !S_ISREG(opened.st_mode) || !stillNamed(target, targetFd_)) {
        return false;  // replaced by the run waited for, or by someone else
      }
      if (way_.way == Way::InPlace) {
        openElsewhere();
        return true;
      }
      openBeside(0600);
      if (way_.way == Way::Replace) notKept_ = posix::copyMetadata(targetFd_, fd_);
      return true;
    }
  }
  failCreate(EINVAL);
}

// The temporary file beside the target: unnamed, named by commit() through
// /proc; where the filesystem has no unnamed files, or /proc is missing, a
// hidden named one, which an interruption removes but a kill -9 or a power
// cut leaves behind. Never one in an append-only directory, whence no name
// can be removed again.
void OutputFile::Writer::openBeside(mode_t mode) {
  int fd = openUnnamed(posix::directoryOf(way_.target), O_WRONLY, mode);
  if (fd < 0 && noUnnamedFiles(errno)) {
    if (!way_.namedTemporary) failCreate(EPERM);
    fd = openNamedBeside(mode);
  }
  if (fd < 0) {
    int error = errno;
    // The directory refuses what its mode promised (an ACL, a security
    // module), but the file itself may be written.
    if (way_.way == Way::Replace && (error == EACCES || error == EPERM)) {
      way_.way = Way::InPlace;
      openElsewhere();
      return;
    }
    failCreate(error);
  }
  fd_ = fd;
}

int OutputFile::Writer::openNamedBeside(mode_t mode) {
  for (int tries = 0; tries < 100; ++tries) {
    std::string name = hiddenName(way_.target, randomSuffix());
    int fd = ::openat(AT_FDCWD, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
      temporary_ = std::move(name);
      removeOnInterrupt(temporary_, fd);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// The data is made in full in the temporary directory, and copied over the
// target's content only on commit(). Where no file can be made there, the
// target is refused as the directory refused it.
void OutputFile::Writer::openElsewhere() {
  fd_ = openScratch();
  if (fd_ == kNone) failCreate(EACCES);
}

void OutputFile::Writer::write(std::string_view data) {
  if (int error = writeAll(fd_, data)) throw ioFailure(error);
}

void OutputFile::Writer::commit() {
  switch (way_.way) {
    case Way::InPlace: copyOver(); return;
    case Way::Create:
    case Way::Replace: commitBeside(); break;
    default: {
      int file = fd_;
      fd_ = kNone;
      if (::close(file) != 0) throw ioFailure(errno);
      return;
    }
  }
  if (!notKept_.empty()) {
    writeErrorLine(title_ + ": warning: " + way_.target + " was replaced without the old file's " + inWords(notKept_));
  }
}

void OutputFile::Writer::commitBeside() {
  const std::string& target = way_.target;
  if (::fsync(fd_) != 0) throw ioFailure(errno);
  // A new file is linked in under its name at once: no other name is made,
  // and nothing stays behind whatever ends the run.
  bool linked = false;
  if (temporary_.empty() && way_.way == Way::Create) {
    linked = ::linkat(AT_FDCWD, procPath(fd_).c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0;
    // A file made meanwhile by something that takes no lock is replaced as
    // any other is, except where no temporary name can be removed again.
    if (!linked && (errno != EEXIST || !way_.namedTemporary)) failCreate(errno);
  }
  if (!linked && temporary_.empty()) nameTemporary();
  int file = fd_;
  fd_ = kNone;
  if (::close(file) != 0) {
    int error = errno;
    if (linked) ::unlink(target.c_str());
    abandon();
    throw ioFailure(error);
  }
  closedOnInterrupt();
  if (!linked && ::renameat(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target.c_str()) != 0) {
    int error = errno;
    abandon();
    failCreate(error);
  }
  keepOnInterrupt();
  temporary_.clear();
  // The new name made durable too. A directory that cannot be opened for
  // it is one whose names the caller may not read: its filesystem syncs
  // them as it syncs them.
  if (directoryFd_ == kNone) directoryFd_ = openDirectory(posix::directoryOf(target));
  if (directoryFd_ != kNone && ::fsync(directoryFd_) != 0 && errno != EINVAL) {
    int error = errno;
    abandon();
    throw ioFailure(error);
  }
  abandon();  // the locks go
}

// A hidden name for the complete file, to be renamed over the target.
void OutputFile::Writer::nameTemporary() {
  std::string source = procPath(fd_);
  for (int tries = 0;; ++tries) {
    std::string name = hiddenName(way_.target, randomSuffix());
    if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temporary_ = std::move(name);
      removeOnInterrupt(temporary_, fd_);
      return;
    }
    if (errno != EEXIST || tries == 100) failCreate(errno);
  }
}

// The name must still mean the file opened at the start: one rotated away
// (mv, then a new empty file) or removed during the dump is not written.
void OutputFile::Writer::checkStillNamed(const char* what) const {
  if (!stillNamed(way_.target, targetFd_)) {
    throw base::Failure(way_.target + " was moved or removed during the dump; " + what);
  }
}

namespace {

// Copies `size` bytes from the start of one file to the start of the other;
// 0 or the error number.
int copyContent(int from, int to, off_t size, std::string& chunk) {
  for (off_t done = 0; done < size;) {
    ssize_t n;
    do n = ::pread(from, chunk.data(), std::min<off_t>(static_cast<off_t>(chunk.size()), size - done), done);
    while (n < 0 && errno == EINTR);
    if (n <= 0) return n < 0 ? errno : EIO;
    if (int error = writeAllAt(to, {chunk.data(), static_cast<std::size_t>(n)}, done)) return error;
    done += n;
  }
  return 0;
}

// Makes `fd` hold the first `size` bytes of `from`, durably; 0 or the error
// number.
int makeCopy(int from, int to, off_t size, std::string& chunk) {
  if (size > 0 && ::fallocate(to, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP) return errno;
  if (int error = copyContent(from, to, size, chunk)) return error;
  if (::ftruncate(to, size) != 0 || ::fsync(to) != 0) return errno;
  return 0;
}

}  // namespace

// Room for all of the data is taken first, so that a full disk or quota
// fails before the first old byte is overwritten, and what the file held is
// kept beside the data, to be put back should the copy fail; from then on
// an interruption waits for the copy to end. A file that may not be read
// cannot be put back.
void OutputFile::Writer::copyOver() {
  InterruptionsDeferred deferred;
  int source = fd_, target = targetFd_;
  struct stat data {}, old {};
  if (::fstat(source, &data) != 0 || ::fstat(target, &old) != 0) throw ioFailure(errno);
  checkStillNamed("nothing was written");
  std::string chunk(kBufferSize, '\0');
  int kept = kNone;
  if ((::fcntl(target, F_GETFL) & O_ACCMODE) == O_RDWR) {
    kept = openScratch();
    if (kept == kNone) throw ioFailure(errno);
    if (int error = copyContent(target, kept, old.st_size, chunk)) {
      ::close(kept);
      throw ioFailure(error);
    }
  }
  int error = 0;
  if (data.st_size > 0 && ::fallocate(target, FALLOC_FL_KEEP_SIZE, 0, data.st_size) != 0 && errno != EOPNOTSUPP) {
    error = errno;
  }
  bool begun = false;
  if (error == 0) {
    begun = true;
    error = makeCopy(source, target, data.st_size, chunk);
  }
  bool moved = error == 0 && !stillNamed(way_.target, target);
  // What the file held, back in place: the data is not wanted there.
  bool restored = false;
  if ((error != 0 || moved) && begun && kept != kNone) restored = makeCopy(kept, target, old.st_size, chunk) == 0;
  // A file written whose close fails is reported, as any other.
  if (kept != kNone && ::close(kept) != 0 && error == 0 && !moved) error = errno;
  if (moved) {
    throw base::Failure(way_.target + " was moved or removed during the dump; " +
                        (restored ? "nothing was written" : "the file it named when the dump began was written over"));
  }
  if (error != 0) throw ioFailure(error);
  fd_ = kNone;
  if (::close(source) != 0) throw ioFailure(errno);
  targetFd_ = kNone;
  if (::close(target) != 0) throw ioFailure(errno);
}

void OutputFile::Writer::abandon() noexcept {
  for (int* fd : {&fd_, &targetFd_, &directoryFd_}) {
    if (*fd != kNone) ::close(*fd);
    *fd = kNone;
  }
  if (!temporary_.empty()) {
    keepOnInterrupt();
    ::unlink(temporary_.c_str());
  }
  temporary_.clear();
}

}  // namespace sys
