/*
 * Holds the state the handlers of each system share with the main thread, and the watch loop that
 * runs while the main thread unwinds.
 */
#include "sys/InterruptionState.h"

namespace sys {
namespace interruption_state {

std::atomic<int> interruption{0};
std::atomic<int> deferrals{0};
CancelWork cancelWork = nullptr;

bool noteInterruption(int which) noexcept {
  int none = 0;
  // Only the caller that finds 0 stores its number; a later interruption leaves the first in place
  // and gets false.
  return interruption.compare_exchange_strong(none, which);
}

void superviseUnwinding(bool (*waitSlice)(std::chrono::milliseconds slice)) {
  auto start = std::chrono::steady_clock::now();
  bool end = false;
  for (;;) {
    // Once a slice reports an end, `end` stays true, so an end seen while a deferral held is acted
    // on once the deferral ends.
    end = waitSlice(kSlice) || end;
    if (deferrals > 0) continue;
    if (end) return;
    auto elapsed = std::chrono::steady_clock::now() - start;
    if (elapsed >= kBound) return;
    if (elapsed >= kGrace && cancelWork) cancelWork();
  }
}

}  // namespace interruption_state

using namespace interruption_state;

bool interrupted() noexcept { return interruption != 0; }

void stopIfInterrupted() {
  if (interrupted()) throw Interrupted();
}

InterruptionsDeferred::InterruptionsDeferred() noexcept { ++deferrals; }

InterruptionsDeferred::~InterruptionsDeferred() { --deferrals; }

}  // namespace sys
