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

// Why this process cannot see the unnamed file a run of this build writes,
// "" when it can. The run makes itself non-dumpable, which gives its /proc
// entries to root: only a process that may trace any other (root) reads
// them. Asked once, of a non-dumpable process of its own.
const std::string& whyUnnamedFilesOfARunCannotBeSeen();

// The temporary files of dumps to `target` left in `directory`: the names
// filesLeftIn (LeftBehind.h) finds that hold the target's.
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
