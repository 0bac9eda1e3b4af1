#include "sys/Interruption.h"

#include "sys/windows/Wide.h"

#include <atomic>

namespace sys {
namespace {

// As on POSIX: a moment for the main thread to stop by itself, a cancel
// repeated every slice after it, a bound on the whole.
constexpr DWORD kGraceMs = 200;
constexpr DWORD kSliceMs = 100;
constexpr DWORD kBoundMs = 5000;

CancelWork cancelWork = nullptr;
std::atomic<bool> unwinding{false};  // the main thread is to unwind before the end
std::atomic<DWORD> interruption{0};  // the console event and 1, 0 for none
std::atomic<int> deferrals{0};
HANDLE unwound = nullptr;  // set by the main thread once it has unwound

// Set before the handler may look at them: the name first, then armed.
std::wstring registeredPath;
std::atomic<HANDLE> registeredHandle{INVALID_HANDLE_VALUE};
std::atomic<bool> armed{false};

// An open file is marked for deletion through its handle and goes when the
// process closes it; a closed one is deleted by name.
void removeRegistered() {
  if (!armed.exchange(false)) return;
  HANDLE handle = registeredHandle.load();
  FILE_DISPOSITION_INFO disposition{TRUE};
  if (handle == INVALID_HANDLE_VALUE ||
      !SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition)) {
    DeleteFileW(registeredPath.c_str());
  }
}

// Runs on a thread of its own, one for each event. FALSE hands the event on
// to the default handler, which ends the process.
BOOL WINAPI onControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  DWORD none = 0;
  bool first = interruption.compare_exchange_strong(none, event + 1);
  if (!unwinding) {
    while (deferrals > 0) Sleep(kSliceMs);
    removeRegistered();
    return FALSE;
  }
  DWORD start = GetTickCount();
  for (;;) {
    bool done = WaitForSingleObject(unwound, kSliceMs) == WAIT_OBJECT_0;
    if (deferrals > 0) continue;
    if (done || !first) break;
    DWORD elapsed = GetTickCount() - start;
    if (elapsed >= kBoundMs) break;
    if (elapsed >= kGraceMs && cancelWork) cancelWork();
  }
  removeRegistered();
  return FALSE;
}

}  // namespace

void watchInterruptions(CancelWork cancel) {
  cancelWork = cancel;
  unwound = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (unwound != nullptr) SetConsoleCtrlHandler(onControl, TRUE);
}

// The handler's own thread does for the main thread what a watching thread
// does on POSIX.
void unwindOnInterruption() { unwinding = true; }

bool interrupted() noexcept { return interruption != 0; }

void stopIfInterrupted() {
  if (interrupted()) throw Interrupted();
}

void endIfInterrupted() noexcept {
  if (!interrupted()) return;
  // The handler's thread hands the event on, and the process ends as it
  // would have without a handler.
  SetEvent(unwound);
  Sleep(kBoundMs);
  ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

InterruptionsDeferred::InterruptionsDeferred() noexcept { ++deferrals; }

InterruptionsDeferred::~InterruptionsDeferred() { --deferrals; }

void removeOnInterrupt(const std::string& path, std::intptr_t handle) {
  armed = false;
  registeredPath = widened(path);
  registeredHandle = reinterpret_cast<HANDLE>(handle);
  armed = true;
}

void closedOnInterrupt() noexcept { registeredHandle = INVALID_HANDLE_VALUE; }

void keepOnInterrupt() noexcept { armed = false; }

}  // namespace sys
