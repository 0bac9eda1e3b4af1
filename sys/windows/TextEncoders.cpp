#include "sys/TextEncoders.h"

#include "base/AsciiCase.h"

#include <windows.h>

#include <charconv>
#include <string>
#include <vector>

namespace sys {
namespace {

// A code page number of up to five decimal digits.
std::optional<UINT> number(std::string_view digits) {
  UINT value = 0;
  const char* end = digits.data() + digits.size();
  auto [stop, error] = std::from_chars(digits.data(), end, value);
  if (digits.empty() || digits.size() > 5 || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

bool startsWith(std::string_view name, std::string_view prefix) {
  return name.size() >= prefix.size() && base::equalIgnoringAsciiCase(name.substr(0, prefix.size()), prefix);
}

// The code page identifier of "CP1252", "WINDOWS-1252", "ISO-8859-2" (in
// any case) or of a bare number.
std::optional<UINT> codePageNamed(std::string_view name) {
  if (startsWith(name, "CP")) return number(name.substr(2));
  if (startsWith(name, "WINDOWS-")) return number(name.substr(8));
  if (startsWith(name, "ISO-8859-")) {
    std::optional<UINT> part = number(name.substr(9));
    if (part && *part >= 1 && *part <= 16) return 28590 + *part;
    return std::nullopt;
  }
  return number(name);
}

// What each UTF-16 unit becomes in a single-byte code page, through the
// system's own conversion; "?" for a character the code page does not
// hold, never a look-alike (no best fit: "ł" does not become "l").
std::optional<base::TextEncoder> singleByteEncoder(std::string name, UINT codePage) {
  CPINFOEXW info{};
  if (!GetCPInfoExW(codePage, 0, &info) || info.MaxCharSize != 1) return std::nullopt;
  std::vector<wchar_t> units(0x10000);
  for (std::size_t unit = 0; unit < units.size(); ++unit) {
    // Half a character converts to nothing on its own: ask for U+FFFF,
    // which no code page holds, instead.
    bool surrogate = unit >= 0xD800 && unit <= 0xDFFF;
    units[unit] = static_cast<wchar_t>(surrogate ? 0xFFFF : unit);
  }
  std::vector<char> bytes(units.size());
  BOOL usedDefault = FALSE;
  int written = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, units.data(), static_cast<int>(units.size()),
                                    bytes.data(), static_cast<int>(bytes.size()), "?", &usedDefault);
  if (written != static_cast<int>(bytes.size())) return std::nullopt;
  auto table = std::make_shared<base::TextEncoder::ByteTable>();
  for (std::size_t unit = 0; unit < bytes.size(); ++unit) (*table)[unit] = static_cast<unsigned char>(bytes[unit]);
  for (unsigned char c = 0; c < 0x80; ++c) {
    if ((*table)[c] != c) return std::nullopt;  // not ASCII below 128
  }
  return base::TextEncoder::singleByte(std::move(name), std::move(table));
}

}  // namespace

std::optional<base::TextEncoder> textEncoder(std::string_view name) {
  if (base::isUtf8Name(name)) return base::TextEncoder::utf8();
  std::optional<UINT> codePage = codePageNamed(name);
  if (!codePage) return std::nullopt;
  if (*codePage == CP_UTF8) return base::TextEncoder::utf8();
  return singleByteEncoder(std::string(name), *codePage);
}

// The ANSI code page of the system's locale: GetACP() answers UTF-8 for
// this program, whose manifest asks for UTF-8 as its own code page.
base::TextEncoder defaultTextEncoder() {
  DWORD codePage = 0;
  int got = GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                           reinterpret_cast<LPWSTR>(&codePage), sizeof codePage / sizeof(wchar_t));
  if (got != 0 && codePage != CP_UTF8 && codePage != 0) {
    if (auto encoder = singleByteEncoder("CP" + std::to_string(codePage), codePage)) return *encoder;
  }
  return base::TextEncoder::utf8();
}

}  // namespace sys
