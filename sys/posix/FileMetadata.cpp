#include "sys/posix/FileMetadata.h"

#include "sys/IoError.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace sys::posix {
namespace {

constexpr const char* kAccessAcl = "system.posix_acl_access";
constexpr const char* kDefaultAcl = "system.posix_acl_default";

// What a filesystem or a missing right answers for an attribute it will not
// take; anything else is the filesystem failing.
bool notGiven(int error) {
  switch (error) {
    case EPERM:
    case EACCES:
    case EOPNOTSUPP:
    case ENOSPC:
    case EDQUOT:
    case E2BIG:
    case ERANGE:
    case EINVAL: return true;
    default: return false;
  }
}

// Fills `value` by a call that gives the size it needs when handed no
// room, asking again should it have grown meanwhile; 0 or the error number.
template <class Read>
int readSized(std::string& value, Read read) {
  for (;;) {
    ssize_t size = read(nullptr, 0);
    if (size < 0) return errno;
    value.resize(static_cast<std::size_t>(size));
    size = read(value.data(), value.size());
    if (size >= 0) {
      value.resize(static_cast<std::size_t>(size));
      return 0;
    }
    if (errno != ERANGE) return errno;
  }
}

// The attribute's value; its error number when it has none or cannot be read.
int attribute(int fd, const char* name, std::string& value) {
  return readSized(value, [&](char* room, std::size_t size) { return ::fgetxattr(fd, name, room, size); });
}

// The mode bits of the group that an access ACL allows at most: its owning
// group's entry, within its mask. The kernel's form: a 4-byte version, then
// entries of a 2-byte tag, 2-byte permissions and a 4-byte id.
mode_t groupBitsAllowed(const std::string& acl, mode_t mode) {
  constexpr std::uint16_t kGroupObject = 0x04, kMask = 0x10;
  unsigned group = (mode >> 3) & 7, mask = 7;
  for (std::size_t at = 4; at + 8 <= acl.size(); at += 8) {
    std::uint16_t tag, permissions;
    std::memcpy(&tag, acl.data() + at, 2);
    std::memcpy(&permissions, acl.data() + at + 2, 2);
    if (tag == kGroupObject) group = permissions & 7;
    if (tag == kMask) mask = permissions & 7;
  }
  return static_cast<mode_t>((group & mask) << 3);
}

}  // namespace

std::vector<std::string> copyMetadata(int from, int to) {
  std::vector<std::string> notKept;
  struct stat old {};
  if (::fstat(from, &old) != 0) throw ioFailure(errno);

  // Owner first: a change of owner clears what depends on it (set-user-ID,
  // capabilities).
  if (::fchown(to, old.st_uid, old.st_gid) != 0 && ::fchown(to, static_cast<uid_t>(-1), old.st_gid) != 0 &&
      !notGiven(errno)) {
    throw ioFailure(errno);
  }
  struct stat now {};
  if (::fstat(to, &now) != 0) throw ioFailure(errno);
  if (now.st_uid != old.st_uid) notKept.push_back("owner");
  if (now.st_gid != old.st_gid) notKept.push_back("group");

  // The access ACL carries the mode with it. Where it is not given, the
  // mode alone must not allow the group more than the ACL did: its group
  // bits are the ACL's mask, not the group's entry.
  mode_t mode = old.st_mode & 07777;
  std::string acl;
  int error = attribute(from, kAccessAcl, acl);
  bool aclGiven = false;
  if (error == 0) {
    if (::fsetxattr(to, kAccessAcl, acl.data(), acl.size(), 0) == 0) {
      aclGiven = true;
    } else if (notGiven(errno)) {
      notKept.push_back("access ACL");
      mode = (mode & ~static_cast<mode_t>(S_IRWXG)) | groupBitsAllowed(acl, mode);
    } else {
      throw ioFailure(errno);
    }
  } else if (error != ENODATA && error != EOPNOTSUPP) {
    throw ioFailure(error);
  }
  if (!aclGiven) {
    // An ACL the new file took from its directory's default goes too.
    if (::fremovexattr(to, kAccessAcl) != 0 && errno != ENODATA && errno != EOPNOTSUPP) throw ioFailure(errno);
    if (::fchmod(to, mode) != 0) throw ioFailure(errno);
  }

  std::string names;
  error = readSized(names, [&](char* room, std::size_t size) { return ::flistxattr(from, room, size); });
  if (error == EOPNOTSUPP) return notKept;
  if (error != 0) throw ioFailure(error);
  for (std::size_t at = 0; at < names.size();) {
    std::string name = names.c_str() + at;
    at += name.size() + 1;
    if (name.empty() || name == kAccessAcl || name == kDefaultAcl) continue;
    std::string value;
    if (int failed = attribute(from, name.c_str(), value)) {
      if (failed == ENODATA) continue;  // gone meanwhile
      if (!notGiven(failed)) throw ioFailure(failed);
      notKept.push_back("attribute " + name);
      continue;
    }
    if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) {
      if (!notGiven(errno)) throw ioFailure(errno);
      notKept.push_back("attribute " + name);
    }
  }
  return notKept;
}

}  // namespace sys::posix
