#include "support/Interruptions.h"

#include <csignal>
#include <dirent.h>
#include <sys/stat.h>

std::string waitForDumpData(const std::string& directory, const std::string& target, std::chrono::seconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (DIR* dir = ::opendir(directory.c_str())) {
      std::string found;
      while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        struct stat status {};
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

int leftTemporaries(const std::string& directory, const std::string& target) {
  int count = 0;
  if (DIR* dir = ::opendir(directory.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      count += name != target && name.find(target) != std::string::npos;
    }
    ::closedir(dir);
  }
  return count;
}

Watchdog::Watchdog(const StartedRun& run, std::chrono::seconds limit) {
  int pid = run.pid;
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
    finished_ = true;
  }
  done_.notify_one();
  thread_.join();
}
