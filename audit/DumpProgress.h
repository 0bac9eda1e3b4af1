#pragma once

#include <chrono>

// Rows written and rate on standard error, twice a second, while a long dump
// runs at a terminal; nothing when standard error is not one.
class DumpProgress {
 public:
  DumpProgress();
  // After a failure the last count stays on its own line.
  ~DumpProgress();
  DumpProgress(const DumpProgress&) = delete;
  DumpProgress& operator=(const DumpProgress&) = delete;

  // Called once a row; looks at the clock every 4096 rows only.
  void row() {
    if (shown_ && (++rows_ & 0xFFF) == 0) tick();
  }

  // The final count, once the last row is written.
  void finish();

 private:
  using Clock = std::chrono::steady_clock;

  void tick();
  void show(Clock::time_point now);

  bool shown_;
  bool reported_ = false;
  unsigned long long rows_ = 0;
  Clock::time_point start_, last_;
};
