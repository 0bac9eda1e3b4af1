/*
 * Helpers for tests that interrupt a dump while it runs. waitForDumpData polls for the dump's
 * temporary file. It looks first for an unlinked file held open by a process working in the
 * directory, found through /proc, and then for a named sibling whose name contains the target's.
 * whyUnnamedFilesOfARunCannotBeSeen checks once whether this process can read /proc for a
 * non-dumpable process. Watchdog kills a started run from a background thread if the test does not
 * finish with it in time.
 */
#include "support/Interruptions.h"

#include <csignal>
#include <dirent.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// readlink does not terminate its result, so the returned length bounds the string, with one byte
// left spare. An error and an empty link both give "".
std::string linkText(const std::string& link) {
  char text[4096];
  ssize_t length = ::readlink(link.c_str(), text, sizeof text - 1);
  return length > 0 ? std::string(text, static_cast<std::size_t>(length)) : "";
}

// An unnamed file in `directory` holding data, open in a process whose
// working directory it is; "" for none.
std::string unnamedFileWithData(const std::string& directory) {
  std::string found;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return found;
  while (dirent* entry = ::readdir(proc)) {
    std::string pid = entry->d_name;
    // Only numeric entries of /proc are processes, so ".", "..", "self" and the like are skipped.
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    if (linkText("/proc/" + pid + "/cwd") != directory) continue;
    std::string fds = "/proc/" + pid + "/fd";
    DIR* open = ::opendir(fds.c_str());
    if (open == nullptr) continue;
    while (dirent* fd = ::readdir(open)) {
      std::string file = fds + "/" + fd->d_name;
      std::string text = linkText(file);
      struct stat status {};
      // Matches a descriptor whose target lies in the directory and carries the kernel's "
      // (deleted)" mark. stat through the /proc fd link must also show a regular file of at least
      // one byte. When several match, the last one found wins.
      if (text.rfind(directory + "/", 0) == 0 && text.find(" (deleted)") != std::string::npos &&
          ::stat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        found = text;
      }
    }
    ::closedir(open);
  }
  ::closedir(proc);
  return found;
}

}  // namespace

std::string waitForDumpData(const std::string& directory, const std::string& target, std::chrono::seconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::string unnamed = unnamedFileWithData(directory); !unnamed.empty()) return unnamed;
    if (DIR* dir = ::opendir(directory.c_str())) {
      std::string found;
      while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        struct stat status {};
        // Any name other than the target that contains the target's name and holds data counts as
        // the temporary file.
        if (name != target && name.find(target) != std::string::npos && ::stat((directory + "/" + name).c_str(), &status) == 0 &&
            status.st_size > 0) {
          found = name;
        }
      }
      ::closedir(dir);
      if (!found.empty()) return found;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return "";
}

const std::string& whyUnnamedFilesOfARunCannotBeSeen() {
  static const std::string reason = [] {
    int ready[2];
    if (::pipe(ready) != 0) return std::string("no pipe for the check of /proc");
    pid_t child = ::fork();
    // The child makes itself non-dumpable as the run does, reports through the pipe that it is
    // ready, and then sleeps until it is killed.
    if (child == 0) {
      ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
      char done = 1;
      if (::write(ready[1], &done, 1) != 1) _exit(1);
      ::pause();
      _exit(0);
    }
    ::close(ready[1]);
    char done = 0;
    bool started = child > 0 && ::read(ready[0], &done, 1) == 1;
    ::close(ready[0]);
    // Reading the child's cwd link serves as the test of whether its /proc links are readable; an
    // empty result means /proc refused.
    bool seen = started && !linkText("/proc/" + std::to_string(child) + "/cwd").empty();
    if (child > 0) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
    if (!started) return std::string("no process for the check of /proc");
    return seen ? std::string()
                : std::string("the run is non-dumpable, so only root sees its unnamed temporary file in /proc: "
                              "run the tests as root");
  }();
  return reason;
}

int leftTemporaries(const std::string& directory, const std::string& target) {
  int count = 0;
  // Each name other than the target that contains the target's name counts once.
  for (const std::string& name : filesLeftIn(directory)) count += name != target && name.find(target) != std::string::npos;
  return count;
}

Watchdog::Watchdog(const StartedRun& run, std::chrono::seconds limit) {
  int pid = run.pid;
  // The pid is copied so the StartedRun need not outlive the watchdog. The thread waits up to
  // `limit` for the destructor to set finished_; on a timeout the run is still going, so it sets
  // fired_ and kills the run.
  thread_ = std::thread([this, pid, limit] {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!done_.wait_for(lock, limit, [this] { return finished_; })) {
      fired_ = true;
      ::kill(pid, SIGKILL);
    }
  });
}

Watchdog::~Watchdog() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // finished_ is set under the mutex before the notify, so the waiting thread cannot miss it.
    // The join then ensures that no kill can come after destruction.
    finished_ = true;
  }
  done_.notify_one();
  thread_.join();
}
