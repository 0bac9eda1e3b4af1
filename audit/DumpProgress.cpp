#include "audit/DumpProgress.h"

#include "sys/Console.h"

#include <cstdio>

// Shows the row count and rate on standard error, each time rewriting one line that starts with a
// carriage return. written() calls tick() every 4096 rows. tick() shows a count at most every half
// second and not in the first second. reported_ marks that a line is on screen, so finish() or the
// destructor ends it with a newline.
DumpProgress::DumpProgress() : shown_(sys::errorStreamIsTerminal()), start_(Clock::now()), last_(start_) {}

DumpProgress::~DumpProgress() {
  if (reported_) sys::writeError("\n");
}

void DumpProgress::tick() {
  auto now = Clock::now();
  if (now - last_ < std::chrono::milliseconds(500) || now - start_ < std::chrono::seconds(1)) return;
  last_ = now;
  show(now);
}

void DumpProgress::finish() {
  if (!reported_) return;
  show(Clock::now());
  sys::writeError("\n");
  reported_ = false;
}

void DumpProgress::show(Clock::time_point now) {
  double seconds = std::chrono::duration<double>(now - start_).count();
  char text[96];
  std::snprintf(text, sizeof text, "\r%llu rows written (%.0f rows/s)", rows_,
                seconds > 0 ? static_cast<double>(rows_) / seconds : 0.0);
  sys::writeError(text);
  reported_ = true;
}
