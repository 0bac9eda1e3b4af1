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

  // Called after each `rows` more rows are written; looks at the clock
  // every 4096 rows only.
  void written(unsigned long long rows) {
    if (!shown_) return;
    rows_ += rows;
    if (rows_ >= nextLook_) {
      nextLook_ = rows_ + 4096;
      tick();
    }
  }

  // The final count, once the last row is written.
  void finish();

 private:
  using Clock = std::chrono::steady_clock;

  void tick();
  void show(Clock::time_point now);

  bool shown_;
  bool reported_ = false;
  unsigned long long rows_ = 0, nextLook_ = 4096;
  Clock::time_point start_, last_;
};
