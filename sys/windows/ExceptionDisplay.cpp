#include "sys/ExceptionDisplay.h"

#include "base/ProgramTitle.h"
#include "sys/Console.h"
#include "sys/windows/Wide.h"

namespace sys {
namespace {

// A box needs someone to answer it: a desktop that a user sees (not the
// hidden one of a service or of a task run whether or not anyone is logged
// on) and a person at the console (standard error not redirected by a script).
bool someoneCanAnswer() {
  DWORD mode = 0;
  if (!GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode)) return false;
  USEROBJECTFLAGS flags{};
  HWINSTA station = GetProcessWindowStation();
  return station != nullptr &&
         GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr) &&
         (flags.dwFlags & WSF_VISIBLE) != 0;
}

}  // namespace

void showException(std::string_view title, std::string_view message) noexcept {
  try {
    std::string text = base::withFullStop(message);
    // A box that cannot be shown (no interactive desktop after all: error
    // 1400) answers 0, under Wine -1, instead of the button pressed; the text
    // then goes where an unattended run's goes.
    if (someoneCanAnswer() && MessageBoxW(nullptr, widened(text).c_str(), widened(title).c_str(),
                                          MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND) > 0) {
      return;
    }
    writeErrorLine(std::string(title) + ": " + text);
  } catch (...) {
    writeErrorLine(message);
  }
}

}  // namespace sys
