#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace sys {

// What an interruption does to a run: SIGINT, SIGTERM or SIGHUP on POSIX;
// Ctrl-C, Ctrl-Break or the console window closed on Windows. A signal the
// process was started with ignored stays ignored.
//
// At first an interruption ends the process at once, by the interruption,
// as a shell or a scheduler expects to see it, once the registered file (a
// named temporary file) is removed: nothing the run was doing needs more.
// Within InterruptionsDeferred it waits for the deferral to end, and the
// main thread then notices it at its next check.
//
// Work that changes the database asks for more (unwindOnInterruption): a
// statement still running on the server when the process ends would be
// carried out all the same. From then on interruptions are taken on a thread
// of their own. The main thread notices at its next check
// (stopIfInterrupted), unwinds, so that every destructor cleans up after it,
// and ends the process by the interruption (endIfInterrupted). A main thread
// held in a call that does not come back, such as a statement waiting for a
// lock, is helped by the `cancel` given to watchInterruptions. Should the
// run still not have ended a few seconds after the interruption, or a
// second one come, the watching thread removes the registered file and
// ends the process itself.

// Stops whatever call the main thread is held in; called on the watching
// thread, again every moment until the run ends.
using CancelWork = void (*)() noexcept;

// Starts the watch. Call it first in main.
void watchInterruptions(CancelWork cancel);

// From now on an interruption lets the main thread unwind, cancelling the
// calls it is held in, as above. Only for the work that needs it: on POSIX
// it takes a thread, and a process with more than one thread pays more for
// every lock it takes, an ODBC driver's included.
void unwindOnInterruption();

// Raised by stopIfInterrupted, so that the run unwinds to endIfInterrupted.
// No failure: nothing reports it, and what catches failures lets it pass.
class Interrupted : public std::exception {
 public:
  const char* what() const noexcept override { return "interrupted"; }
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
