#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

// Where a file that is to be written in full or not at all ends up, and how
// it gets there, decided from what the filesystem says about the name
// before any of it is made. Pure: the filesystem is asked through FileFacts,
// so that a table of cases can stand in for it.
namespace sys::posix {

// What a name is, as stat or lstat tells it.
struct Node {
  mode_t mode = 0;
  uid_t uid = 0;
  dev_t device = 0;
  ino_t inode = 0;
  bool appendOnly = false;  // chattr +a
  bool immutable = false;   // chattr +i
};

// A name looked up: its node, or the error number of the lookup.
struct Lookup {
  int error = 0;
  Node node;
};

// A symbolic link's text, or the error number of reading it.
struct LinkText {
  int error = 0;
  std::string text;
};

class FileFacts {
 public:
  virtual ~FileFacts() = default;
  // stat (following a link in the last component) or lstat.
  virtual Lookup lookUp(const std::string& path, bool followLink) const = 0;
  virtual LinkText readLink(const std::string& path) const = 0;
  // 0 when the caller may write the file or add names to the directory,
  // else the error number access() gives.
  virtual int mayWrite(const std::string& path) const = 0;
  virtual std::size_t longestName(const std::string& directory) const = 0;
  virtual uid_t caller() const = 0;
  // The node behind standard output (1) or error (2), error set when closed.
  virtual Lookup standardStream(int fd) const = 0;
};

// The system's answers.
const FileFacts& systemFacts();

std::string directoryOf(const std::string& path);
std::string baseNameOf(const std::string& path);

// The name that opening `path` for writing reaches: symbolic links in the
// last component are followed, a dangling one to the file it would create,
// as a shell's redirection does. As with the kernel's protected_symlinks, a
// link in a sticky directory that anyone may write is followed only when it
// belongs to the caller or to the directory's owner, so that no one can
// point another user's file at one of their choosing (EACCES). A link whose
// text names nothing while the name itself reaches a file is one only the
// kernel can follow (/dev/stdout, through /proc/self/fd/1): it stays.
struct Resolved {
  int error = 0;
  std::string path;
};
Resolved resolveLinks(std::string path, const FileFacts& facts);

enum class Way {
  Refuse,   // error says why
  Stream,   // the file behind standard output or error: written through it
  Direct,   // a device or a pipe, written as it is
  Create,   // no file yet: made beside the name, linked in when complete
  Replace,  // a regular file: made beside it, renamed over it when complete
  InPlace,  // the directory takes no new name: made elsewhere, copied over
            // the file's content when complete
};

struct TargetWay {
  Way way = Way::Refuse;
  int error = 0;       // Refuse: the system's error number
  std::string target;  // the name written, links followed
  int stream = -1;     // Stream: the descriptor
  // Create, Replace: a named temporary file may stand in where the
  // filesystem makes no unnamed ones. Not in an append-only directory,
  // where no name can be taken away again.
  bool namedTemporary = true;
};

TargetWay decideWay(const std::string& path, const FileFacts& facts);

}  // namespace sys::posix
