#include "sys/Console.h"

#include "sys/IoError.h"
#include "sys/windows/Wide.h"

#include <string>

namespace sys {
namespace {

// Writes to a console in UTF-16, so that any character shows whatever the
// console's code page; to a file or pipe as UTF-8 bytes. Returns 0 or the
// system's error code.
DWORD writeAll(DWORD which, std::string_view text) noexcept {
  HANDLE handle = GetStdHandle(which);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return ERROR_INVALID_HANDLE;
  DWORD mode = 0;
  try {
    if (GetConsoleMode(handle, &mode)) {
      std::wstring wide = widened(text);
      std::wstring_view rest = wide;
      while (!rest.empty()) {
        DWORD written = 0;
        if (!WriteConsoleW(handle, rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr)) {
          return GetLastError();
        }
        rest.remove_prefix(written);
      }
      return 0;
    }
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  while (!text.empty()) {
    DWORD written = 0;
    if (!WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
      return GetLastError();
    }
    text.remove_prefix(written);
  }
  return 0;
}

}  // namespace

void prepareStandardStreams() noexcept {}

void writeConsoleLine(std::string_view text) {
  std::string line(text);
  line.append("\r\n");
  if (DWORD error = writeAll(STD_OUTPUT_HANDLE, line)) throw ioFailure(static_cast<int>(error));
}

void writeError(std::string_view text) noexcept { writeAll(STD_ERROR_HANDLE, text); }

void writeErrorLine(std::string_view text) noexcept {
  writeError(text);
  writeError("\r\n");
}

bool errorStreamIsTerminal() noexcept {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace sys
