#include "sys/Interruption.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace sys {
namespace {

using namespace std::chrono_literals;

constexpr int kInterruptions[] = {SIGINT, SIGTERM, SIGHUP};

// The main thread gets this long to stop by itself before its calls are
// cancelled: a cancel from another thread is what drivers handle worst.
constexpr auto kGrace = 200ms;
// How often the cancel is repeated, so that a statement that had not yet
// reached the server at the first one is stopped too.
constexpr auto kSlice = 100ms;
// How long the run may take to end after an interruption.
constexpr auto kBound = 5s;

// All trivially destructible, so that a signal that comes while the
// process exits finds them intact.
sigset_t watched;
CancelWork cancelWork = nullptr;
std::atomic<int> interruption{0};
std::atomic<int> deferrals{0};
std::mutex registeredMutex;
char registeredPath[PATH_MAX + 1];
bool armed = false;

void removeRegistered() noexcept {
  std::lock_guard<std::mutex> lock(registeredMutex);
  if (armed) ::unlink(registeredPath);
  armed = false;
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

int nextSignal(const timespec* limit) noexcept {
  for (;;) {
    int signal = limit ? ::sigtimedwait(&watched, nullptr, limit) : ::sigwaitinfo(&watched, nullptr);
    if (signal > 0) return signal;
    if (errno != EINTR) return 0;  // the time is up
  }
}

void watch() noexcept {
  int signal = nextSignal(nullptr);
  interruption = signal;
  auto start = std::chrono::steady_clock::now();
  bool again = false;
  for (;;) {
    timespec slice{0, std::chrono::nanoseconds(kSlice).count()};
    if (int next = nextSignal(&slice)) {
      signal = next;
      again = true;
    }
    if (deferrals > 0) continue;
    if (again) break;
    auto elapsed = std::chrono::steady_clock::now() - start;
    if (elapsed >= kBound) break;
    if (elapsed >= kGrace && cancelWork) cancelWork();
  }
  removeRegistered();
  endBy(signal);
}

}  // namespace

void watchInterruptions(CancelWork cancel) {
  cancelWork = cancel;
  sigemptyset(&watched);
  bool any = false;
  for (int signal : kInterruptions) {
    struct sigaction previous {};
    if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaddset(&watched, signal);
    any = true;
  }
  if (!any) return;
  ::pthread_sigmask(SIG_BLOCK, &watched, nullptr);
  std::thread(watch).detach();
}

bool interrupted() noexcept { return interruption != 0; }

void stopIfInterrupted() {
  if (interrupted()) throw Interrupted();
}

void endIfInterrupted() noexcept {
  if (int signal = interruption) {
    removeRegistered();
    endBy(signal);
  }
}

InterruptionsDeferred::InterruptionsDeferred() noexcept { ++deferrals; }

InterruptionsDeferred::~InterruptionsDeferred() { --deferrals; }

void removeOnInterrupt(const std::string& path, std::intptr_t) {
  std::lock_guard<std::mutex> lock(registeredMutex);
  armed = path.size() < sizeof registeredPath;  // longer than any name the system accepts otherwise
  if (armed) std::memcpy(registeredPath, path.c_str(), path.size() + 1);
}

void closedOnInterrupt() noexcept {}

void keepOnInterrupt() noexcept {
  std::lock_guard<std::mutex> lock(registeredMutex);
  armed = false;
}

}  // namespace sys
