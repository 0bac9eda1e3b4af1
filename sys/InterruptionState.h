#pragma once

#include "sys/Interruption.h"

#include <atomic>
#include <chrono>

// What the interruption code of both systems shares: the state the handlers
// and the main thread read, and the watch over a run that unwinds. Only for
// sys/<system>/Interruption.cpp.
namespace sys::interruption_state {

using namespace std::chrono_literals;

// The main thread gets this long to stop by itself before its calls are
// cancelled: a cancel from another thread is what drivers handle worst.
inline constexpr auto kGrace = 200ms;
// How often the cancel is repeated, so that a statement that had not yet
// reached the server at the first one is stopped too.
inline constexpr auto kSlice = 100ms;
// How long the run may take to end after an interruption.
inline constexpr auto kBound = 5s;

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// Read by signal handlers, so lock-free atomics, all trivially destructible,
// so that an interruption that comes while the process exits finds them
// intact.
// The interruption that came, in the system's own number (a signal, a
// console event and 1); 0 for none.
extern std::atomic<int> interruption;
extern std::atomic<int> deferrals;
extern CancelWork cancelWork;

// Notes the first interruption; true when this was the first.
bool noteInterruption(int which) noexcept;

// Waits, on the thread that watches an unwinding run, until the run may be
// ended: once the main thread has unwound or a further interruption came
// (each slice, `waitSlice` waits for one and says whether either happened),
// or once kBound has passed; never while a deferral holds. From kGrace on,
// the main thread's calls are cancelled every slice.
void superviseUnwinding(bool (*waitSlice)(std::chrono::milliseconds slice));

}  // namespace sys::interruption_state
