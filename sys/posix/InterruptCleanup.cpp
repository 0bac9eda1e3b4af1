#include "sys/InterruptCleanup.h"

#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace sys {
namespace {

constexpr int kInterruptions[] = {SIGINT, SIGTERM, SIGHUP};

// Read by the handler, so written only while it is not armed: the name is
// copied first, then armed.
char registeredPath[PATH_MAX + 1];
volatile std::sig_atomic_t armed = 0;
bool installed = false;

// Async-signal-safe only: unlink, signal and raise. The signal stays blocked
// while the handler runs, so the raised one takes its default action as soon
// as the handler returns.
extern "C" void onInterruption(int signal) {
  if (armed) ::unlink(registeredPath);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void install() {
  installed = true;
  struct sigaction action {};
  action.sa_handler = onInterruption;
  sigemptyset(&action.sa_mask);
  for (int signal : kInterruptions) sigaddset(&action.sa_mask, signal);
  for (int signal : kInterruptions) {
    struct sigaction previous {};
    if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace

void removeOnInterrupt(const std::string& path, std::intptr_t) {
  armed = 0;
  if (path.size() >= sizeof registeredPath) return;  // longer than any name the system accepts
  std::memcpy(registeredPath, path.c_str(), path.size() + 1);
  if (!installed) install();
  armed = 1;
}

void closedOnInterrupt() noexcept {}

void keepOnInterrupt() noexcept { armed = 0; }

}  // namespace sys
