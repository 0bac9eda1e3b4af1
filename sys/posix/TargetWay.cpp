#include "sys/posix/TargetWay.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace sys::posix {
namespace {

constexpr int kLinkHops = 40;  // the kernel's own limit

bool stickyAndOpenToAll(const Node& directory) {
  return (directory.mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
}

TargetWay refuse(int error) {
  TargetWay way;
  way.error = error;
  return way;
}

}  // namespace

std::string directoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

Resolved resolveLinks(std::string path, const FileFacts& facts) {
  bool reachesAFile = facts.lookUp(path, true).error == 0;
  for (int hops = 0;; ++hops) {
    Lookup link = facts.lookUp(path, false);
    if (link.error != 0 || !S_ISLNK(link.node.mode)) return {0, path};
    if (hops == kLinkHops) return {ELOOP, path};
    std::string directory = directoryOf(path);
    Lookup parent = facts.lookUp(directory, true);
    if (parent.error == 0 && stickyAndOpenToAll(parent.node) && link.node.uid != facts.caller() &&
        link.node.uid != parent.node.uid) {
      return {EACCES, path};
    }
    LinkText text = facts.readLink(path);
    if (text.error != 0) return {text.error, path};
    std::string next = !text.text.empty() && text.text.front() == '/' ? text.text : directory + "/" + text.text;
    if (reachesAFile && facts.lookUp(next, false).error != 0) return {0, path};
    path = std::move(next);
  }
}

TargetWay decideWay(const std::string& path, const FileFacts& facts) {
  Resolved resolved = resolveLinks(path, facts);
  if (resolved.error != 0) return refuse(resolved.error);
  TargetWay way;
  way.target = resolved.path;
  const std::string directory = directoryOf(way.target);

  Lookup file = facts.lookUp(way.target, true);
  bool exists = file.error == 0;
  if (!exists && file.error != ENOENT) return refuse(file.error);
  if (exists) {
    const Node& node = file.node;
    if (S_ISDIR(node.mode)) return refuse(EISDIR);
    for (int fd : {1, 2}) {
      Lookup stream = facts.standardStream(fd);
      if (stream.error == 0 && stream.node.device == node.device && stream.node.inode == node.inode) {
        way.way = Way::Stream;
        way.stream = fd;
        return way;
      }
    }
    if (!S_ISREG(node.mode)) {
      way.way = Way::Direct;
      return way;
    }
    // Refuse what plain writing would refuse: a file we may not write, and
    // one only appended to, which no other file may take the place of.
    if (int error = facts.mayWrite(way.target)) return refuse(error);
    if (node.appendOnly || node.immutable) return refuse(EPERM);
  }
  if (baseNameOf(way.target).size() > facts.longestName(directory)) return refuse(ENAMETOOLONG);

  Lookup parent = facts.lookUp(directory, true);
  if (parent.error != 0) return refuse(parent.error);
  if (!S_ISDIR(parent.node.mode)) return refuse(ENOTDIR);
  // In a sticky directory only the file's owner, the directory's owner or
  // a privileged process may replace a file, as the kernel decides for
  // rename.
  uid_t caller = facts.caller();
  if (exists && (parent.node.mode & S_ISVTX) && caller != 0 && file.node.uid != caller &&
      parent.node.uid != caller) {
    return refuse(EPERM);
  }
  int addNames = parent.node.immutable ? EPERM : facts.mayWrite(directory);
  if (!exists) {
    if (addNames != 0) return refuse(addNames);
    way.way = Way::Create;
    way.namedTemporary = !parent.node.appendOnly;
    return way;
  }
  // An append-only directory takes new names but gives up none: the file
  // it holds cannot be replaced, only written over.
  way.way = addNames == 0 && !parent.node.appendOnly ? Way::Replace : Way::InPlace;
  return way;
}

}  // namespace sys::posix
