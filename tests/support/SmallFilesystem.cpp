/*
 * Mounts a size-limited tmpfs for the object's lifetime when running as root. When it cannot, it
 * records a reason instead of throwing.
 */
#include "support/SmallFilesystem.h"

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

SmallFilesystem::SmallFilesystem(const std::string& where, const char* size) : where_(where) {
  if (::geteuid() != 0) {
    whyNot_ = "mounting a small tmpfs needs root";
    return;
  }
  ::mkdir(where.c_str(), 0755);
  if (::mount("tmpfs", where.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) != 0) {
    whyNot_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
  }
}

SmallFilesystem::~SmallFilesystem() {
  // Unmounts only if mounting succeeded. The lazy detach works even while files are still open.
  if (whyNot_.empty()) ::umount2(where_.c_str(), MNT_DETACH);
}
