/* Preloaded into a run (LD_PRELOAD) to make the calls it makes on files in
 * given directories fail, or wait, one at a time. Only calls on files under
 * KESTRUNE_FAULT_PATHS count: openat for writing (or O_TMPFILE in such a
 * directory), write, pwrite, fsync, fallocate, fchmod and fsetxattr on a
 * descriptor of such a file, linkat and renameat to a name there, and close
 * of such a descriptor once something was written through it (a descriptor
 * only read, or only locked, loses nothing when its close fails).
 *
 *   KESTRUNE_FAULT_PATHS  directories, separated by ":"
 *   KESTRUNE_FAULT_LOG    a file that gets one line per counted call, its name
 *   KESTRUNE_FAULT_CALL   the call to fail, KESTRUNE_FAULT_AT the how-manyth
 *                         (1 for the first), KESTRUNE_FAULT_ERRNO its error
 *                         number (EIO by default); a failed close still closes
 *   KESTRUNE_FAULT_HOLD   "call:file": the first counted call of that name
 *                         creates KESTRUNE_FAULT_MARK, then waits until the
 *                         file exists (60 seconds at most)
 *
 * It uses no sanitizer and makes its own calls as system calls, so that it
 * counts none of them. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

enum { kMaxFd = 4096 };
static atomic_int counts[16];
static atomic_bool writtenThrough[kMaxFd];
static atomic_bool held;

static const char* const kCalls[] = {"openat", "write",  "pwrite",    "fsync", "fallocate",
                                     "linkat", "renameat", "fchmod", "fsetxattr", "close"};
enum Call { OPENAT, WRITE, PWRITE, FSYNC, FALLOCATE, LINKAT, RENAMEAT, FCHMOD, FSETXATTR, CLOSE };

static void* real(const char* name) { return dlsym(RTLD_NEXT, name); }

static int under(const char* path) {
  const char* dirs = getenv("KESTRUNE_FAULT_PATHS");
  if (dirs == NULL || path == NULL || path[0] != '/') return 0;
  for (const char* dir = dirs; *dir != '\0';) {
    const char* end = strchr(dir, ':');
    size_t length = end ? (size_t)(end - dir) : strlen(dir);
    if (length > 0 && strncmp(path, dir, length) == 0 && (path[length] == '/' || path[length] == '\0')) return 1;
    dir += length + (end ? 1 : 0);
  }
  return 0;
}

/* The absolute form of `path` as given relative to the working directory. */
static void absolute(const char* path, char* out, size_t size) {
  size_t at = 0;
  if (path[0] != '/' && syscall(SYS_getcwd, out, size) > 0) {
    at = strlen(out);
    if (at + 1 < size) out[at++] = '/';
  }
  size_t length = strlen(path);
  if (length > size - at - 1) length = size - at - 1;
  memcpy(out + at, path, length);
  out[at + length] = '\0';
}

static int fdUnder(int fd) {
  char link[64], path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  long n = syscall(SYS_readlinkat, AT_FDCWD, link, path, sizeof path - 1);
  if (n <= 0) return 0;
  path[n] = '\0';
  return under(path);
}

static void logCall(enum Call call) {
  const char* log = getenv("KESTRUNE_FAULT_LOG");
  if (log == NULL) return;
  int fd = (int)syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  char line[32];
  int length = snprintf(line, sizeof line, "%s\n", kCalls[call]);
  syscall(SYS_write, fd, line, (size_t)length);
  syscall(SYS_close, fd);
}

static void holdIfAsked(enum Call call) {
  const char* hold = getenv("KESTRUNE_FAULT_HOLD");
  const char* mark = getenv("KESTRUNE_FAULT_MARK");
  size_t length = strlen(kCalls[call]);
  if (hold == NULL || mark == NULL || strncmp(hold, kCalls[call], length) != 0 || hold[length] != ':') return;
  if (atomic_exchange(&held, 1)) return;
  int fd = (int)syscall(SYS_openat, AT_FDCWD, mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) syscall(SYS_close, fd);
  const char* release = hold + length + 1;
  for (int i = 0; i < 6000 && syscall(SYS_faccessat, AT_FDCWD, release, F_OK) != 0; ++i) {
    struct timespec slice = {0, 10 * 1000 * 1000};
    syscall(SYS_nanosleep, &slice, NULL);
  }
}

/* Counts the call; nonzero when it is the one to fail, with errno set. */
static int fails(enum Call call) {
  int nth = atomic_fetch_add(&counts[call], 1) + 1;
  logCall(call);
  holdIfAsked(call);
  const char* name = getenv("KESTRUNE_FAULT_CALL");
  const char* at = getenv("KESTRUNE_FAULT_AT");
  if (name == NULL || at == NULL || strcmp(name, kCalls[call]) != 0 || atoi(at) != nth) return 0;
  const char* error = getenv("KESTRUNE_FAULT_ERRNO");
  errno = error ? atoi(error) : EIO;
  return 1;
}

static void wrote(int fd) {
  if (fd >= 0 && fd < kMaxFd) atomic_store(&writtenThrough[fd], 1);
}

static int openCounted(int dirfd, const char* path, int flags) {
  if ((flags & O_ACCMODE) == O_RDONLY && (flags & __O_TMPFILE) != __O_TMPFILE) return 0;
  if (dirfd != AT_FDCWD && path[0] != '/') return 0;
  char full[4096];
  absolute(path, full, sizeof full);
  return under(full);
}

int openat(int dirfd, const char* path, int flags, ...) {
  static int (*next)(int, const char*, int, ...);
  if (!next) *(void**)&next = real("openat");
  mode_t mode = 0;
  if (flags & (O_CREAT | __O_TMPFILE)) {
    va_list arguments;
    va_start(arguments, flags);
    mode = va_arg(arguments, mode_t);
    va_end(arguments);
  }
  if (openCounted(dirfd, path, flags) && fails(OPENAT)) return -1;
  return next(dirfd, path, flags, mode);
}
int openat64(int dirfd, const char* path, int flags, ...) __attribute__((alias("openat")));

ssize_t write(int fd, const void* data, size_t size) {
  static ssize_t (*next)(int, const void*, size_t);
  if (!next) *(void**)&next = real("write");
  if (fd > 2 && fdUnder(fd)) {
    wrote(fd);
    if (fails(WRITE)) return -1;
  }
  return next(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
  static ssize_t (*next)(int, const void*, size_t, off_t);
  if (!next) *(void**)&next = real("pwrite");
  if (fdUnder(fd)) {
    wrote(fd);
    if (fails(PWRITE)) return -1;
  }
  return next(fd, data, size, offset);
}
ssize_t pwrite64(int fd, const void* data, size_t size, off_t offset) __attribute__((alias("pwrite")));

int fsync(int fd) {
  static int (*next)(int);
  if (!next) *(void**)&next = real("fsync");
  if (fdUnder(fd) && fails(FSYNC)) return -1;
  return next(fd);
}

int fallocate(int fd, int mode, off_t offset, off_t length) {
  static int (*next)(int, int, off_t, off_t);
  if (!next) *(void**)&next = real("fallocate");
  if (fdUnder(fd)) {
    wrote(fd);
    if (fails(FALLOCATE)) return -1;
  }
  return next(fd, mode, offset, length);
}
int fallocate64(int fd, int mode, off_t offset, off_t length) __attribute__((alias("fallocate")));

int linkat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, int flags) {
  static int (*next)(int, const char*, int, const char*, int);
  if (!next) *(void**)&next = real("linkat");
  char full[4096];
  absolute(newpath, full, sizeof full);
  if ((newdirfd == AT_FDCWD || newpath[0] == '/') && under(full) && fails(LINKAT)) return -1;
  return next(olddirfd, oldpath, newdirfd, newpath, flags);
}

int renameat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath) {
  static int (*next)(int, const char*, int, const char*);
  if (!next) *(void**)&next = real("renameat");
  char full[4096];
  absolute(newpath, full, sizeof full);
  if ((newdirfd == AT_FDCWD || newpath[0] == '/') && under(full) && fails(RENAMEAT)) return -1;
  return next(olddirfd, oldpath, newdirfd, newpath);
}

int fchmod(int fd, mode_t mode) {
  static int (*next)(int, mode_t);
  if (!next) *(void**)&next = real("fchmod");
  if (fdUnder(fd) && fails(FCHMOD)) return -1;
  return next(fd, mode);
}

int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
  static int (*next)(int, const char*, const void*, size_t, int);
  if (!next) *(void**)&next = real("fsetxattr");
  if (fdUnder(fd) && fails(FSETXATTR)) return -1;
  return next(fd, name, value, size, flags);
}

int close(int fd) {
  static int (*next)(int);
  if (!next) *(void**)&next = real("close");
  int counted = fd >= 0 && fd < kMaxFd && atomic_exchange(&writtenThrough[fd], 0) && fdUnder(fd);
  if (counted && fails(CLOSE)) {
    int error = errno;
    next(fd);
    errno = error;
    return -1;
  }
  return next(fd);
}
