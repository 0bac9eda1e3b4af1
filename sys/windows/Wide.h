/*
 * Converts between the UTF-8 strings the rest of the code keeps and the UTF-16 the Windows API
 * takes. Each direction makes two passes: the first call measures the output, and the second fills
 * a buffer of exactly that size.
 */
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace sys {

// The tool keeps text in UTF-8; Windows speaks UTF-16.
inline std::wstring widened(std::string_view text) {
  // A zero input length would make the measuring call fail instead of answering zero.
  if (text.empty()) return {};
  int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

inline std::string narrowed(std::wstring_view text) {
  if (text.empty()) return {};
  int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                   nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length,
                      nullptr, nullptr);
  return narrow;
}

}  // namespace sys
