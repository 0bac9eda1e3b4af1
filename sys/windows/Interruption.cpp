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

// The end of an interrupted run, with the status Windows' own handler gives
// a program ended by Ctrl-C (cmd shows -1073741510); set here, as Wine's
// handler ends it with 0. Terminated, not exited: the main thread may be
// held inside a driver, whose libraries would then wait for it as they are
// unloaded. Nothing is left to flush; the console lines are written at once.
[[noreturn]] void endInterrupted() noexcept {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(STATUS_CONTROL_C_EXIT));
  ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));  // not reached
}

// Runs on a thread of its own, one for each event. Other events (a logoff,
// a shutdown) go on to the default handler.
BOOL WINAPI onControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  bool first = noteInterruption(static_cast<int>(event) + 1);
  if (!unwinding) {
    while (deferrals > 0) Sleep(static_cast<DWORD>(kSlice.count()));
  } else {
    superviseUnwinding(first ? waitForUnwound : endAtOnce);
  }
  removeRegistered();
  endInterrupted();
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
  // The handler's thread, told that the run has unwound, removes the file
  // and ends the process; this is for a handler that cannot.
  SetEvent(unwound);
  Sleep(static_cast<DWORD>(std::chrono::milliseconds(kBound).count()));
  removeRegistered();
  endInterrupted();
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
