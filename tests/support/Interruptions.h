#pragma once

#include "support/KestruneFixture.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// For tests that act on a dump while it runs.

// The temporary file of a dump to `target` in `directory` once it holds
// data, or "" if none appeared within `limit`: any other name holding the
// target's, or a file without a name that a process working in `directory`
// has open there (as /proc shows it).
std::string waitForDumpData(const std::string& directory, const std::string& target,
                            std::chrono::seconds limit = std::chrono::seconds(60));

// The temporary files of dumps to `target` left in `directory`.
int leftTemporaries(const std::string& directory, const std::string& target = "EventAudit.txt");

// Ends a started run with SIGKILL unless it ended by itself within `limit`,
// so that a hang fails the test instead of stalling the suite.
class Watchdog {
 public:
  Watchdog(const StartedRun& run, std::chrono::seconds limit);
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  // Whether it had to end the run.
  bool fired() const { return fired_; }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::atomic<bool> fired_{false};
  std::thread thread_;
};
