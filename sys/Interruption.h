#pragma once

#include "base/Failure.h"

#include <cstdint>
#include <string>

namespace sys {

// What an interruption does to a run: SIGINT, SIGTERM or SIGHUP on POSIX;
// Ctrl-C, Ctrl-Break or the console window closed on Windows.
//
// Interruptions are taken on a thread of their own, never in the middle of
// the main thread's work. The main thread notices at its next check
// (stopIfInterrupted), unwinds, so that every destructor cleans up after
// it, and ends the process by the interruption (endIfInterrupted), as a
// shell or a scheduler expects to see it. A main thread held in a call that
// does not come back, such as a statement waiting for a lock, is helped by
// the `cancel` given to watchInterruptions. Should the run still not have
// ended a few seconds after the interruption, or a second one come, the
// watching thread removes the registered file and ends the process itself.
// A signal the process was started with ignored stays ignored.

// Stops whatever call the main thread is held in; called on the watching
// thread, again every moment until the run ends.
using CancelWork = void (*)() noexcept;

// Starts the watch. Call it first in main, before any other thread exists,
// so that every thread leaves the interruptions to the watching one.
void watchInterruptions(CancelWork cancel);

// Raised by stopIfInterrupted, so that the run unwinds to endIfInterrupted.
class Interrupted : public base::Failure {
 public:
  Interrupted() : Failure("Interrupted") {}
};

bool interrupted() noexcept;

// Raises Interrupted once an interruption has come.
void stopIfInterrupted();

// Ends the process by the interruption that came, if one did; returns
// otherwise. For the main thread, once it has unwound.
void endIfInterrupted() noexcept;

// While one lives, an interruption, a second one included, waits for it to
// end: for work that must not be cut off half done.
class InterruptionsDeferred {
 public:
  InterruptionsDeferred() noexcept;
  ~InterruptionsDeferred();
  InterruptionsDeferred(const InterruptionsDeferred&) = delete;
  InterruptionsDeferred& operator=(const InterruptionsDeferred&) = delete;
};

// The one file that must not stay behind when the process has to end
// before the main thread has unwound: a named temporary file. Registering
// another replaces it. `handle` is the file's open descriptor or HANDLE, for
// systems that remove a file through it.
void removeOnInterrupt(const std::string& path, std::intptr_t handle);

// The file is closed: from now on it is removed by its name.
void closedOnInterrupt() noexcept;

// The file is no longer to be removed: it was put in place, or removed.
void keepOnInterrupt() noexcept;

}  // namespace sys
