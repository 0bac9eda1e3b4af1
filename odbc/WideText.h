#pragma once

#include "base/TextEncoding.h"
#include "odbc/Api.h"

#include <cstring>
#include <string>
#include <string_view>

namespace odbc {

// Text handed to and read from the driver manager's wide calls: SQLWCHAR
// is UTF-16 on Windows and in unixODBC alike, whatever the code page.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t));

inline std::u16string wideText(std::string_view text) { return base::utf16FromUtf8(text); }

inline SQLWCHAR* wideArgument(std::u16string& text) { return reinterpret_cast<SQLWCHAR*>(text.data()); }

// UTF-8 from the first `units` units of a wide buffer, up to a NUL.
inline std::string narrowText(const SQLWCHAR* units, std::size_t count) {
  std::u16string text;
  for (std::size_t i = 0; i < count && units[i] != 0; ++i) text.push_back(static_cast<char16_t>(units[i]));
  return base::utf8FromUtf16(text);
}

// UTF-8 from wide character data as SQLGetData gave it (SQL_C_WCHAR), bytes.
inline std::string narrowData(const std::string& bytes) {
  std::u16string text(bytes.size() / sizeof(char16_t), u'\0');
  std::memcpy(text.data(), bytes.data(), text.size() * sizeof(char16_t));
  return base::utf8FromUtf16(text);
}

}  // namespace odbc
