#include "sys/InterruptionState.h"

#include "sys/windows/Wide.h"

namespace sys {
namespace {

using namespace interruption_state;

std::atomic<bool> unwinding{false};  // the main thread is to unwind before the end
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

bool waitForUnwound(std::chrono::milliseconds slice) {
  return WaitForSingleObject(unwound, static_cast<DWORD>(slice.count())) == WAIT_OBJECT_0;
}

// A later event than the first ends the run as soon as no deferral holds it.
bool endAtOnce(std::chrono::milliseconds slice) {
  Sleep(static_cast<DWORD>(slice.count()));
  return true;
}

// Runs on a thread of its own, one for each event. FALSE hands the event on
// to the default handler, which ends the process.
BOOL WINAPI onControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  bool first = noteInterruption(static_cast<int>(event) + 1);
  if (!unwinding) {
    while (deferrals > 0) Sleep(static_cast<DWORD>(kSlice.count()));
  } else {
    superviseUnwinding(first ? waitForUnwound : endAtOnce);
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

void endIfInterrupted() noexcept {
  if (!interrupted()) return;
  // The handler's thread hands the event on, and the process ends as it
  // would have without a handler.
  SetEvent(unwound);
  Sleep(static_cast<DWORD>(std::chrono::milliseconds(kBound).count()));
  ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

void removeOnInterrupt(const std::string& path, std::intptr_t handle) {
  armed = false;
  registeredPath = widened(path);
  registeredHandle = reinterpret_cast<HANDLE>(handle);
  armed = true;
}

void closedOnInterrupt() noexcept { registeredHandle = INVALID_HANDLE_VALUE; }

void keepOnInterrupt() noexcept { armed = false; }

}  // namespace sys
