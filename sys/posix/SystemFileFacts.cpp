/*
 * Answers FileFacts questions from the live filesystem: statx for a path or an open standard
 * stream, readlink, access, pathconf and geteuid. systemFacts hands every caller one static,
 * stateless instance.
 */
#include "sys/posix/TargetWay.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace sys::posix {
namespace {

Node nodeOf(const struct statx& status) {
  Node node;
  node.mode = status.stx_mode;
  node.uid = status.stx_uid;
  node.device = makedev(status.stx_dev_major, status.stx_dev_minor);
  node.inode = status.stx_ino;
  // A flag counts only where the mask says the filesystem reports that attribute.
  node.appendOnly = (status.stx_attributes & status.stx_attributes_mask & STATX_ATTR_APPEND) != 0;
  node.immutable = (status.stx_attributes & status.stx_attributes_mask & STATX_ATTR_IMMUTABLE) != 0;
  return node;
}

class SystemFacts final : public FileFacts {
 public:
  Lookup lookUp(const std::string& path, bool followLink) const override {
    struct statx status {};
    if (::statx(AT_FDCWD, path.c_str(), followLink ? 0 : AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &status) != 0) {
      return {errno, {}};
    }
    return {0, nodeOf(status)};
  }

  LinkText readLink(const std::string& path) const override {
    std::string text(256, '\0');
    for (;;) {
      ssize_t n = ::readlink(path.c_str(), text.data(), text.size());
      if (n < 0) return {errno, {}};
      // A result that fills the buffer, say 256 of 256 bytes, may be cut short, so the buffer
      // doubles to 512 and readlink runs again.
      if (static_cast<std::size_t>(n) < text.size()) {
        text.resize(static_cast<std::size_t>(n));
        return {0, text};
      }
      text.resize(text.size() * 2);
    }
  }

  int mayWrite(const std::string& path) const override { return ::access(path.c_str(), W_OK) == 0 ? 0 : errno; }

  std::size_t longestName(const std::string& directory) const override {
    long longest = ::pathconf(directory.c_str(), _PC_NAME_MAX);
    // pathconf gives -1 for no limit or failure; 255 is used then.
    return longest > 0 ? static_cast<std::size_t>(longest) : 255;
  }

  uid_t caller() const override { return ::geteuid(); }

  Lookup standardStream(int fd) const override {
    struct statx status {};
    // AT_EMPTY_PATH with "" looks up the open descriptor itself, not a name.
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &status) != 0) return {errno, {}};
    return {0, nodeOf(status)};
  }
};

}  // namespace

const FileFacts& systemFacts() {
  static const SystemFacts facts;
  return facts;
}

}  // namespace sys::posix
