#include "sys/Console.h"

#include "base/TextEncoding.h"
#include "sys/IoError.h"
#include "sys/SettingsFiles.h"
#include "sys/windows/Wide.h"

#include <optional>
#include <string>

namespace sys {
namespace {

// What messages are written in where they do not go to a console: the
// console's code page (the OEM code page unless chcp changed it), which
// cmd's type and findstr and PowerShell 5.1 read a program's output in;
// UTF-8 when KESTRUNE_MESSAGE_ENCODING asks for it. Without a console, the
// OEM code page of the system's locale: GetOEMCP() answers UTF-8 for this
// program, whose manifest asks for UTF-8 as its own code page.
UINT redirectedCodePage() {
  static const UINT codePage = [] {
    std::optional<std::string> asked = environmentValue("KESTRUNE_MESSAGE_ENCODING");
    if (asked && base::isUtf8Name(*asked)) return static_cast<UINT>(CP_UTF8);
    if (UINT console = GetConsoleOutputCP()) return console;
    DWORD oem = 0;
    int got = GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTCODEPAGE | LOCALE_RETURN_NUMBER,
                             reinterpret_cast<LPWSTR>(&oem), sizeof oem / sizeof(wchar_t));
    return got != 0 && oem != 0 ? static_cast<UINT>(oem) : GetOEMCP();
  }();
  return codePage;
}

// `text` in the code page; "?" for a character it does not hold, never a
// look-alike.
std::string inCodePage(std::string_view text, UINT codePage) {
  if (codePage == CP_UTF8 || text.empty()) return std::string(text);
  std::wstring wide = widened(text);
  auto convert = [&](DWORD flags, char* out, int room) {
    BOOL usedDefault = FALSE;
    return WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), out, room, "?",
                               &usedDefault);
  };
  DWORD flags = WC_NO_BEST_FIT_CHARS;
  int length = convert(flags, nullptr, 0);
  if (length == 0) length = convert(flags = 0, nullptr, 0);  // a code page that takes no flags
  if (length == 0) return std::string(text);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  convert(flags, bytes.data(), length);
  return bytes;
}

// Writes to a console in UTF-16, so that any character shows whatever the
// console's code page; to a file or pipe in redirectedCodePage(). Returns 0
// or the system's error code.
DWORD writeAll(DWORD which, std::string_view text) noexcept {
  HANDLE handle = GetStdHandle(which);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return ERROR_INVALID_HANDLE;
  DWORD mode = 0;
  std::string bytes;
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
    bytes = inCodePage(text, redirectedCodePage());
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  std::string_view rest = bytes;
  while (!rest.empty()) {
    DWORD written = 0;
    if (!WriteFile(handle, rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr)) {
      return GetLastError();
    }
    rest.remove_prefix(written);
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
