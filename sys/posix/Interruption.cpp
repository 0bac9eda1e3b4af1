#include "sys/InterruptionState.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

namespace sys {
namespace {

using namespace interruption_state;

constexpr int kInterruptions[] = {SIGINT, SIGTERM, SIGHUP};

// Read by the signal handler, so lock-free atomics and data written before
// the flag that guards it.
sigset_t taken;  // the interruptions the process takes: those not ignored at its start
pthread_t watcher;
std::atomic<bool> watching{false};
std::atomic<bool> started{false};  // by the watching thread, once it runs
char registeredPath[PATH_MAX + 1];
std::atomic<bool> armed{false};

void removeRegistered() noexcept {
  if (armed.exchange(false)) ::unlink(registeredPath);
}

// The default action of `signal` ends the process; whichever thread gets
// here first ends it.
[[noreturn]] void endBy(int signal) noexcept {
  ::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::raise(signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  _exit(128 + signal);  // not reached
}

// Async-signal-safe only. Until a watching thread takes them, an
// interruption ends the process here, unless a deferral holds it; once one
// does, a signal that some other thread got is handed on to it.
extern "C" void onInterruption(int signal) {
  int saved = errno;
  if (watching) {
    ::pthread_kill(watcher, signal);
  } else if (deferrals > 0) {
    noteInterruption(signal);
  } else {
    removeRegistered();
    endBy(signal);
  }
  errno = saved;
}

int nextSignal(const timespec* limit) noexcept {
  for (;;) {
    int signal = limit ? ::sigtimedwait(&taken, nullptr, limit) : ::sigwaitinfo(&taken, nullptr);
    if (signal > 0) return signal;
    if (errno != EINTR) return 0;  // the time is up
  }
}

// The signal that ends the run: the first, or a later one that came while
// the run unwound.
std::atomic<int> ending{0};

bool waitForAnotherSignal(std::chrono::milliseconds slice) {
  timespec limit{0, std::chrono::nanoseconds(slice).count()};
  if (int next = nextSignal(&limit)) {
    ending = next;
    return true;
  }
  return false;
}

void* watch(void*) {
  started = true;
  started.notify_one();
  int signal = nextSignal(nullptr);
  ending = signal;
  interruption = signal;
  superviseUnwinding(waitForAnotherSignal);
  removeRegistered();
  endBy(ending);
}

}  // namespace

void watchInterruptions(CancelWork cancel) {
  cancelWork = cancel;
  sigemptyset(&taken);
  struct sigaction action {};
  action.sa_handler = onInterruption;
  action.sa_flags = SA_RESTART;  // a call the handler returns from goes on
  sigemptyset(&action.sa_mask);
  for (int signal : kInterruptions) sigaddset(&action.sa_mask, signal);
  for (int signal : kInterruptions) {
    struct sigaction previous {};
    if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
    sigaddset(&taken, signal);
    ::sigaction(signal, &action, nullptr);
  }
}

void unwindOnInterruption() {
  if (watching) return;
  // Blocked here first, so that the watching thread, which inherits the
  // mask, can wait for them; a thread that the process had already gets
  // them in the handler, which hands them on.
  sigset_t previous;
  ::pthread_sigmask(SIG_BLOCK, &taken, &previous);
  if (::pthread_create(&watcher, nullptr, watch, nullptr) != 0) {
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);  // no thread: interruptions end the run at once
    return;
  }
  ::pthread_detach(watcher);
  watching = true;
  // Until the thread runs: a run whose first statement fails would end
  // while the thread is still being set up, which the leak checker reports.
  started.wait(false);
}

void endIfInterrupted() noexcept {
  if (int signal = interruption) {
    removeRegistered();
    endBy(signal);
  }
}

void removeOnInterrupt(const std::string& path, std::intptr_t) {
  armed = false;
  if (path.size() >= sizeof registeredPath) return;  // longer than any name the system accepts
  std::memcpy(registeredPath, path.c_str(), path.size() + 1);
  armed = true;
}

void closedOnInterrupt() noexcept {}

void keepOnInterrupt() noexcept { armed = false; }

}  // namespace sys
