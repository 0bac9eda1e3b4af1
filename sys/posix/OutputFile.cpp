#include "sys/OutputFile.h"

#include "sys/Interruption.h"
#include "sys/IoError.h"
#include "sys/posix/WriteAll.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace sys {
namespace {

[[noreturn]] void failCreate(int error) { throw ioFailure(error, IoOperation::Create); }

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
  if (fd < 0) failCreate(errno);
  return fd;
}

// The file that opening `path` for writing would reach: symbolic links in
// the last component are followed, a dangling one to the file it would
// create, as a shell's redirection does. As with the kernel's
// protected_symlinks, a link in a sticky directory that anyone may write is
// followed only when it belongs to the caller or to the directory's owner,
// so that no one can point another user's dump at a file of their choosing.
// A link whose text names nothing while the name itself reaches a file is
// one only the kernel can follow (/dev/stdout, through /proc/self/fd/1): it
// stays as it is.
std::string followLinks(std::string path) {
  struct stat reached {};
  bool exists = ::stat(path.c_str(), &reached) == 0;
  for (int hops = 0;; ++hops) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    if (hops == 40) failCreate(ELOOP);  // the kernel's own limit
    std::string directory = directoryOf(path);
    struct stat parent {};
    if (::stat(directory.c_str(), &parent) == 0 && (parent.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH) &&
        link.st_uid != ::geteuid() && link.st_uid != parent.st_uid) {
      failCreate(EACCES);
    }
    std::string text(static_cast<std::size_t>(std::max<off_t>(link.st_size, 0)) + 1, '\0');
    for (;;) {
      ssize_t n = ::readlink(path.c_str(), text.data(), text.size());
      if (n < 0) failCreate(errno);
      if (static_cast<std::size_t>(n) < text.size()) {
        text.resize(static_cast<std::size_t>(n));
        break;
      }
      text.resize(text.size() * 2);  // the link changed meanwhile
    }
    std::string next = !text.empty() && text.front() == '/' ? text : directory + "/" + text;
    struct stat named {};
    if (exists && ::lstat(next.c_str(), &named) != 0) return path;
    path = std::move(next);
  }
}

// The longest file name the directory takes; 255 when it does not say.
std::size_t longestName(const std::string& directory) {
  long longest = ::pathconf(directory.c_str(), _PC_NAME_MAX);
  return longest > 0 ? static_cast<std::size_t>(longest) : 255;
}

// In a sticky directory only the file's owner, the directory's owner or a
// privileged process may replace a file, as the kernel decides for rename.
bool mayReplace(const struct stat& file, const std::string& directory) {
  struct stat parent {};
  if (::stat(directory.c_str(), &parent) != 0 || (parent.st_mode & S_ISVTX) == 0) return true;
  uid_t caller = ::geteuid();
  return caller == 0 || file.st_uid == caller || parent.st_uid == caller;
}

// A hidden name beside `target` ending in `suffix`, no longer than the
// directory allows.
std::string hiddenName(const std::string& target, const std::string& suffix) {
  std::string directory = directoryOf(target);
  std::size_t room = longestName(directory);
  room = room > suffix.size() + 2 ? room - suffix.size() - 2 : 1;
  return directory + "/." + baseNameOf(target).substr(0, std::min<std::size_t>(room, 200)) + "." + suffix;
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
// process ends, whatever ends it; -1 and errno otherwise.
int openUnnamed(const std::string& directory, int access) {
  return ::open(directory.c_str(), O_TMPFILE | access | O_CLOEXEC, 0600);
}

// The error of a system or filesystem that makes no unnamed files.
bool noUnnamedFiles(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// Where a file too big for its directory is made: TMPDIR, else /tmp.
std::string temporaryDirectory() {
  const char* directory = std::getenv("TMPDIR");
  return directory != nullptr && *directory != '\0' ? directory : P_tmpdir;
}

void syncDirectory(const std::string& directory) noexcept {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

class OutputFile::Writer {
 public:
  explicit Writer(std::string path);
  ~Writer() { abandon(); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void write(std::string_view data);
  // Makes the data durable and puts the file in place.
  void commit();

 private:
  // How the data reaches the target.
  enum class Way { Direct, Replace, CopyOver };

  void abandon() noexcept;
  void openReplacement(bool exists);
  void openCopyOver(int besideError);
  void nameReplacement();
  void copyOver();

  std::string target_;     // the name the file ends up with
  Way way_ = Way::Direct;
  std::string temporary_;  // the temporary file's name, once it has one
  static constexpr int kNone = -1;
  int fd_ = kNone;        // what the data is written to
  int targetFd_ = kNone;  // CopyOver: the target itself
};

OutputFile::OutputFile(std::string path) : writer_(std::make_unique<Writer>(std::move(path))) {}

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

OutputFile::Writer::Writer(std::string path) : target_(followLinks(std::move(path))) {
  // A file grown past the size limit (ulimit -f) fails its write with
  // EFBIG, reported and cleaned up like a full disk, instead of ending the
  // process.
  static const bool sizeLimitFailsTheWrite = std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
  (void)sizeLimitFailsTheWrite;
  struct stat existing {};
  bool exists = ::stat(target_.c_str(), &existing) == 0;
  if (!exists && errno != ENOENT) failCreate(errno);
  if (exists && S_ISDIR(existing.st_mode)) failCreate(EISDIR);
  if (int stream = exists ? standardStreamOf(existing) : -1; stream >= 0) {
    fd_ = ::fcntl(stream, F_DUPFD_CLOEXEC, 3);
    if (fd_ == kNone) failCreate(errno);
    return;
  }
  if (exists && !S_ISREG(existing.st_mode)) {
    fd_ = openDirect(target_, O_TRUNC);
    return;
  }
  // Refuse what plain writing would refuse: a file we may not write.
  if (exists && ::access(target_.c_str(), W_OK) != 0) failCreate(errno);
  if (baseNameOf(target_).size() > longestName(directoryOf(target_))) failCreate(ENAMETOOLONG);
  if (exists && !mayReplace(existing, directoryOf(target_))) failCreate(EPERM);
  openReplacement(exists);
  if (way_ != Way::Replace) return;
  if (exists) {
    // Keep the replaced file's permissions and, where allowed, its owner.
    ::fchmod(fd_, existing.st_mode & 07777);
    if (::fchown(fd_, existing.st_uid, existing.st_gid) != 0) {
      // Only a privileged user may give a file away; the mode is what matters.
    }
  } else {
    ::fchmod(fd_, defaultMode());
  }
}

// The temporary file beside the target: unnamed, named by commit() through
// /proc; where the filesystem has no unnamed files, or /proc is missing, a
// hidden named one, which an interruption removes but a kill -9 or a power
// cut leaves behind.
void OutputFile::Writer::openReplacement(bool exists) {
  int fd = openUnnamed(directoryOf(target_), O_WRONLY);
  if (fd >= 0 && ::access(procPath(fd).c_str(), F_OK) != 0) {
    ::close(fd);
    fd = -1;
    errno = EOPNOTSUPP;
  }
  if (fd < 0 && noUnnamedFiles(errno)) {
    std::string pattern = hiddenName(target_, "XXXXXX");
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) {
      temporary_ = std::move(pattern);
      removeOnInterrupt(temporary_, fd);
    }
  }
  if (fd < 0) {
    int error = errno;
    // The directory takes no new files, but the file itself may be written.
    if (exists && (error == EACCES || error == EPERM)) {
      openCopyOver(error);
      return;
    }
    failCreate(error);
  }
  fd_ = fd;
  way_ = Way::Replace;
}

// The data is made in full in the temporary directory, and copied over the
// target's content only on commit().
void OutputFile::Writer::openCopyOver(int besideError) {
  int target = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (target < 0) failCreate(errno);
  struct stat opened {};
  if (::fstat(target, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(target);
    failCreate(besideError);
  }
  std::string directory = temporaryDirectory();
  int fd = openUnnamed(directory, O_RDWR);
  if (fd < 0 && noUnnamedFiles(errno)) {
    std::string pattern = directory + "/kestrune-XXXXXX";
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(pattern.c_str());  // it needs no name
  }
  if (fd < 0) {
    ::close(target);
    failCreate(besideError);
  }
  fd_ = fd;
  targetFd_ = target;
  way_ = Way::CopyOver;
}

void OutputFile::Writer::write(std::string_view data) {
  if (int error = writeAll(fd_, data)) throw ioFailure(error);
}

void OutputFile::Writer::commit() {
  if (way_ == Way::CopyOver) {
    copyOver();
    return;
  }
  if (way_ == Way::Replace) {
    if (::fsync(fd_) != 0) throw ioFailure(errno);
    if (temporary_.empty()) nameReplacement();
  }
  int file = fd_;
  fd_ = kNone;
  if (::close(file) != 0) {
    int error = errno;
    abandon();
    throw ioFailure(error);
  }
  if (way_ == Way::Direct) return;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    int error = errno;
    abandon();
    failCreate(error);
  }
  keepOnInterrupt();
  temporary_.clear();
  syncDirectory(directoryOf(target_));
}

// A hidden name for the complete file, to be renamed over the target.
void OutputFile::Writer::nameReplacement() {
  std::string source = procPath(fd_);
  for (int tries = 0;; ++tries) {
    std::string name = hiddenName(target_, randomSuffix());
    if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temporary_ = std::move(name);
      removeOnInterrupt(temporary_, fd_);
      return;
    }
    if (errno != EEXIST || tries == 100) failCreate(errno);
  }
}

// Room for all of the data is taken first, so that a full disk or quota
// fails before the first old byte is overwritten; from then on an
// interruption waits for the copy to end.
void OutputFile::Writer::copyOver() {
  InterruptionsDeferred deferred;
  int source = fd_, target = targetFd_;
  struct stat data {};
  if (::fstat(source, &data) != 0) throw ioFailure(errno);
  if (data.st_size > 0 && ::fallocate(target, FALLOC_FL_KEEP_SIZE, 0, data.st_size) != 0 && errno != EOPNOTSUPP) {
    throw ioFailure(errno);
  }
  std::string chunk(kBufferSize, '\0');
  for (off_t done = 0; done < data.st_size;) {
    ssize_t n;
    do n = ::pread(source, chunk.data(), chunk.size(), done);
    while (n < 0 && errno == EINTR);
    if (n <= 0) throw ioFailure(n < 0 ? errno : EIO);
    if (int error = writeAllAt(target, {chunk.data(), static_cast<std::size_t>(n)}, done)) throw ioFailure(error);
    done += n;
  }
  if (::ftruncate(target, data.st_size) != 0 || ::fsync(target) != 0) throw ioFailure(errno);
  fd_ = kNone;
  targetFd_ = kNone;
  ::close(source);
  if (::close(target) != 0) throw ioFailure(errno);
}

void OutputFile::Writer::abandon() noexcept {
  for (int* fd : {&fd_, &targetFd_}) {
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
