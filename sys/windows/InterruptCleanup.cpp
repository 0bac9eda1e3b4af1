#include "sys/InterruptCleanup.h"

#include "sys/windows/Wide.h"

#include <atomic>

namespace sys {
namespace {

// Set before the handler may look at them: the name first, then armed.
std::wstring registeredPath;
std::atomic<HANDLE> registeredHandle{INVALID_HANDLE_VALUE};
std::atomic<bool> armed{false};
bool installed = false;

// Runs on a thread of its own while the main thread may still be writing:
// an open file is marked for deletion through its handle and goes when the
// process closes it; a closed one is deleted by name. FALSE hands the event
// on to the default handler, which ends the process.
BOOL WINAPI onControl(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    if (armed.load()) {
      HANDLE handle = registeredHandle.load();
      FILE_DISPOSITION_INFO disposition{TRUE};
      if (handle == INVALID_HANDLE_VALUE ||
          !SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition)) {
        DeleteFileW(registeredPath.c_str());
      }
    }
  }
  return FALSE;
}

}  // namespace

void removeOnInterrupt(const std::string& path, std::intptr_t handle) {
  armed = false;
  registeredPath = widened(path);
  registeredHandle = reinterpret_cast<HANDLE>(handle);
  if (!installed) installed = SetConsoleCtrlHandler(onControl, TRUE) != 0;
  armed = true;
}

void closedOnInterrupt() noexcept { registeredHandle = INVALID_HANDLE_VALUE; }

void keepOnInterrupt() noexcept { armed = false; }

}  // namespace sys
