/*
 * Tests decideWay and resolveLinks against TableFacts, a FileFacts that answers lookups, link
 * reads, write checks and standard-stream queries from an in-memory table instead of the real
 * filesystem. Each Case gives the rows, the denied names, the caller's uid and the path, then the
 * expected Way, errno and target. The cases cover new and existing names, directories that refuse
 * new names, append-only and immutable flags, and devices. They also cover standard output,
 * chains, loops and kernel-only links, and the sticky-directory rules for files and links.
 */
#include "sys/posix/TargetWay.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

using sys::posix::FileFacts;
using sys::posix::LinkText;
using sys::posix::Lookup;
using sys::posix::Node;
using sys::posix::Way;

// kRoot is uid 0, which the sticky-directory cases let replace another user's file; kOther owns
// what kUser, the usual caller, may not touch.
constexpr uid_t kRoot = 0, kUser = 1000, kOther = 1001;

struct Entry {
  Node node;
  std::string link;     // a symbolic link's text
  bool kernelOnly = false;  // a link only the kernel follows, as /proc/self/fd/1
  Node reached;         // what such a link reaches
};

// Row makers: the mode joins the S_IF type bits with the permission bits, the owner defaults to
// kUser, and the inode is left for TableFacts to assign.
Entry file(uid_t uid = kUser, mode_t mode = 0644) { return {{S_IFREG | mode, uid, 1, 0, false, false}, {}, false, {}}; }
Entry directory(uid_t uid = kUser, mode_t mode = 0755) {
  return {{S_IFDIR | mode, uid, 1, 0, false, false}, {}, false, {}};
}
// Link text may be relative, in which case lookUp resolves it against the directory holding the
// link.
Entry link(std::string text, uid_t uid = kUser) { return {{S_IFLNK | 0777, uid, 1, 0, false, false}, text, false, {}}; }
Entry flagged(Entry entry, bool appendOnly, bool immutable) {
  entry.node.appendOnly = appendOnly;
  entry.node.immutable = immutable;
  return entry;
}

// A filesystem as a table: names, the names the caller may not write (and
// the error access() gives), the caller, and what standard output is.
class TableFacts final : public FileFacts {
 public:
  // Inodes are handed out as 11, 12 and so on in list order, so rows differ whatever their maker
  // put there; a repeated name keeps its last row.
  TableFacts(std::vector<std::pair<std::string, Entry>> entries, std::map<std::string, int> denied, uid_t caller)
      : denied_(std::move(denied)), caller_(caller) {
    ino_t inode = 10;
    for (auto& [name, entry] : entries) {
      entry.node.inode = ++inode;
      entries_[name] = entry;
    }
  }

  // Walks links as a kernel would, for at most 40 hops before ELOOP. A missing name gives ENOENT,
  // and a non-link or an unfollowed link gives its own node. A kernel-only link gives the node it
  // reaches. Other link text is taken as is when it starts with '/', and otherwise it is joined to
  // the current name's directory. For example, /d/one to two and back to one never ends, so it
  // returns ELOOP.
  Lookup lookUp(const std::string& path, bool followLink) const override {
    std::string name = path;
    for (int hops = 0; hops < 40; ++hops) {
      auto found = entries_.find(name);
      if (found == entries_.end()) return {ENOENT, {}};
      const Entry& entry = found->second;
      if (!followLink || !S_ISLNK(entry.node.mode)) return {0, entry.node};
      if (entry.kernelOnly) return {0, entry.reached};
      name = entry.link.front() == '/' ? entry.link : sys::posix::directoryOf(name) + "/" + entry.link;
    }
    return {ELOOP, {}};
  }
  // EINVAL answers both a missing name and one that is no link.
  LinkText readLink(const std::string& path) const override {
    auto found = entries_.find(path);
    if (found == entries_.end() || !S_ISLNK(found->second.node.mode)) return {EINVAL, {}};
    return {0, found->second.link};
  }
  int mayWrite(const std::string& path) const override {
    auto found = denied_.find(path);
    return found == denied_.end() ? 0 : found->second;
  }
  // Every directory allows names of up to 255 bytes, so the 256-character name gives ENAMETOOLONG.
  std::size_t longestName(const std::string&) const override { return 255; }
  uid_t caller() const override { return caller_; }
  // Only descriptor 1 is known. It is what /dev/pts/0 reaches, or ENOENT when the table has no
  // such row.
  Lookup standardStream(int fd) const override {
    if (fd != 1) return {EBADF, {}};
    return lookUp("/dev/pts/0", true);
  }

 private:
  std::map<std::string, Entry> entries_;
  std::map<std::string, int> denied_;
  uid_t caller_;
};

// namedTemporary defaults to true and is compared only for Create; target is compared for every
// way but Refuse.
struct Case {
  const char* name;
  std::vector<std::pair<std::string, Entry>> entries;
  std::map<std::string, int> denied;
  uid_t caller;
  std::string path;
  // What is decided.
  Way way;
  int error;
  std::string target;
  bool namedTemporary = true;
};

Entry terminal() { return {{S_IFCHR | 0620, kUser, 1, 0, false, false}, {}, false, {}}; }

// Root-owned and marked so lookUp stops at it and returns `reached` instead of following its text,
// as /proc/self/fd links reach an open file.
Entry kernelOnly(std::string text, Node reached) {
  Entry entry = link(std::move(text), kRoot);
  entry.kernelOnly = true;
  entry.reached = reached;
  return entry;
}

// Root-owned and world-writable with the sticky bit, as /tmp usually is.
const Entry kSticky = directory(kRoot, 01777);

std::vector<Case> cases() {
  // In a directory the caller may not write, an existing file is written InPlace and a new name is
  // refused with EACCES. An append-only directory gives InPlace, or Create with no named temporary
  // for a new name. A device is written Direct even in such a directory. In a sticky,
  // world-writable directory another user's file is refused with EPERM. Another user's link there
  // is refused with EACCES, even for root, unless the directory's owner owns it.
  return {
      {"a new name", {{"/d", directory()}}, {}, kUser, "/d/f", Way::Create, 0, "/d/f"},
      {"a file", {{"/d", directory()}, {"/d/f", file()}}, {}, kUser, "/d/f", Way::Replace, 0, "/d/f"},
      {"a name without a directory is in the working one", {{".", directory()}, {"f", file()}}, {}, kUser, "f",
       Way::Replace, 0, "f"},
      {"a directory that takes no new name", {{"/d", directory(kRoot)}, {"/d/f", file()}}, {{"/d", EACCES}}, kUser,
       "/d/f", Way::InPlace, 0, "/d/f"},
      {"a new name there", {{"/d", directory(kRoot)}}, {{"/d", EACCES}}, kUser, "/d/f", Way::Refuse, EACCES, ""},
      {"an append-only directory", {{"/d", flagged(directory(), true, false)}, {"/d/f", file()}}, {}, kUser, "/d/f",
       Way::InPlace, 0, "/d/f"},
      {"a new name in an append-only directory", {{"/d", flagged(directory(), true, false)}}, {}, kUser, "/d/f",
       Way::Create, 0, "/d/f", false},
      {"an immutable directory", {{"/d", flagged(directory(), false, true)}, {"/d/f", file()}}, {}, kUser, "/d/f",
       Way::InPlace, 0, "/d/f"},
      {"a new name in an immutable directory", {{"/d", flagged(directory(), false, true)}}, {}, kUser, "/d/f",
       Way::Refuse, EPERM, ""},
      {"an append-only file", {{"/d", directory()}, {"/d/f", flagged(file(), true, false)}}, {}, kUser, "/d/f",
       Way::Refuse, EPERM, ""},
      {"an immutable file", {{"/d", directory()}, {"/d/f", flagged(file(), false, true)}}, {}, kUser, "/d/f",
       Way::Refuse, EPERM, ""},
      {"a file the caller may not write", {{"/d", directory()}, {"/d/f", file(kOther)}}, {{"/d/f", EACCES}}, kUser,
       "/d/f", Way::Refuse, EACCES, ""},
      {"a read-only filesystem", {{"/d", directory()}, {"/d/f", file()}}, {{"/d/f", EROFS}, {"/d", EROFS}}, kUser,
       "/d/f", Way::Refuse, EROFS, ""},
      {"a directory of that name", {{"/d", directory()}, {"/d/f", directory()}}, {}, kUser, "/d/f", Way::Refuse,
       EISDIR, ""},
      {"a missing directory", {}, {}, kUser, "/d/f", Way::Refuse, ENOENT, ""},
      {"a file for a directory", {{"/d", file()}}, {}, kUser, "/d/f", Way::Refuse, ENOTDIR, ""},
      {"a name too long", {{"/d", directory()}}, {}, kUser, "/d/" + std::string(256, 'n'), Way::Refuse, ENAMETOOLONG,
       ""},
      {"a device", {{"/dev", directory(kRoot)}, {"/dev/null", {{S_IFCHR | 0666, kRoot, 1, 0, false, false}, {}, false, {}}}},
       {{"/dev", EACCES}}, kUser, "/dev/null", Way::Direct, 0, "/dev/null"},
      {"standard output's terminal", {{"/dev/pts", directory(kRoot)}, {"/dev/pts/0", terminal()}}, {}, kUser,
       "/dev/pts/0", Way::Stream, 0, "/dev/pts/0"},
      {"a link only the kernel follows", {{"/dev", directory(kRoot)}, {"/dev/pts", directory(kRoot)},
        {"/dev/pts/0", terminal()}, {"/dev/stdout", link("/proc/self/fd/1", kRoot)},
        {"/proc/self/fd/1", kernelOnly("pipe:[123]", {S_IFIFO | 0600, kUser, 2, 99, false, false})}},
       {}, kUser, "/dev/stdout", Way::Direct, 0, "/proc/self/fd/1"},
      {"another user's file in a sticky directory", {{"/tmp", kSticky}, {"/tmp/f", file(kOther, 0666)}}, {}, kUser,
       "/tmp/f", Way::Refuse, EPERM, ""},
      {"the caller's own there", {{"/tmp", kSticky}, {"/tmp/f", file(kUser)}}, {}, kUser, "/tmp/f", Way::Replace, 0,
       "/tmp/f"},
      {"root replaces anyone's there", {{"/tmp", kSticky}, {"/tmp/f", file(kOther, 0666)}}, {}, kRoot, "/tmp/f",
       Way::Replace, 0, "/tmp/f"},
      {"a link to a file", {{"/d", directory()}, {"/d/latest", link("today.txt")}, {"/d/today.txt", file()}}, {},
       kUser, "/d/latest", Way::Replace, 0, "/d/today.txt"},
      {"a dangling link", {{"/d", directory()}, {"/a", directory()}, {"/d/latest", link("/a/new.txt")}}, {}, kUser,
       "/d/latest", Way::Create, 0, "/a/new.txt"},
      {"a chain of links", {{"/d", directory()}, {"/d/one", link("two")}, {"/d/two", link("three")},
        {"/d/three", file()}}, {}, kUser, "/d/one", Way::Replace, 0, "/d/three"},
      {"a loop of links", {{"/d", directory()}, {"/d/one", link("two")}, {"/d/two", link("one")}}, {}, kUser,
       "/d/one", Way::Refuse, ELOOP, ""},
      {"another user's link in a sticky directory", {{"/tmp", kSticky}, {"/tmp/l", link("/root/f", kOther)},
        {"/root", directory(kRoot, 0700)}, {"/root/f", file(kRoot)}}, {}, kRoot, "/tmp/l", Way::Refuse, EACCES, ""},
      {"a dangling one of another user there", {{"/tmp", kSticky}, {"/tmp/l", link("/root/new", kOther)},
        {"/root", directory(kRoot, 0700)}}, {}, kRoot, "/tmp/l", Way::Refuse, EACCES, ""},
      {"the caller's own link there", {{"/tmp", kSticky}, {"/tmp/l", link("/home/f", kUser)},
        {"/home", directory()}, {"/home/f", file()}}, {}, kUser, "/tmp/l", Way::Replace, 0, "/home/f"},
      {"the directory owner's link there", {{"/tmp", kSticky}, {"/tmp/l", link("/home/f", kRoot)},
        {"/home", directory()}, {"/home/f", file()}}, {}, kUser, "/tmp/l", Way::Replace, 0, "/home/f"},
      {"another user's link in a sticky directory only its owner writes",
       {{"/s", directory(kUser, 01755)}, {"/s/l", link("/home/f", kOther)}, {"/home", directory()},
        {"/home/f", file()}}, {}, kUser, "/s/l", Way::Replace, 0, "/home/f"},
  };
}

}  // namespace

// Each case gets a fresh table, and SCOPED_TRACE names it in any failure.
TEST(TargetWay, IsDecidedFromWhatTheFilesystemSaysOfTheName) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    TableFacts facts(c.entries, c.denied, c.caller);
    sys::posix::TargetWay way = sys::posix::decideWay(c.path, facts);
    EXPECT_EQ(static_cast<int>(way.way), static_cast<int>(c.way));
    EXPECT_EQ(way.error, c.error);
    // A refused way carries no target, so only its errno is checked.
    if (c.way == Way::Refuse) continue;
    EXPECT_EQ(way.target, c.target);
    if (c.way == Way::Create) {
      EXPECT_EQ(way.namedTemporary, c.namedTemporary);
    }
    if (c.way == Way::Stream) {
      EXPECT_EQ(way.stream, 1);
    }
  }
}

// resolveLinks keeps the same link rule: root is refused a link another user left in /tmp, yet
// follows the same text in a link it owns.
TEST(TargetWay, TheTraceFileFollowsLinksByTheSameRule) {
  TableFacts facts({{"/tmp", kSticky}, {"/tmp/trace", link("/root/f", kOther)}, {"/tmp/mine", link("/root/f", kRoot)},
                    {"/root", directory(kRoot, 0700)}, {"/root/f", file(kRoot)}},
                   {}, kRoot);
  EXPECT_EQ(sys::posix::resolveLinks("/tmp/trace", facts).error, EACCES);
  sys::posix::Resolved own = sys::posix::resolveLinks("/tmp/mine", facts);
  EXPECT_EQ(own.error, 0);
  EXPECT_EQ(own.path, "/root/f");
}
