/*
 * Turns marked text into UTF-8. The mark is matched and dropped, UTF-16 is read unit by unit into
 * code points, and appendUtf8 encodes each code point in one to four bytes. Surrogate pairs are
 * joined; a lone surrogate or a trailing odd byte becomes U+FFFD.
 */
#include "base/ByteOrderMark.h"

namespace base {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string utf8OfUtf16(std::string_view bytes, bool bigEndian) {
  auto unit = [&](std::size_t at) -> char32_t {
    auto first = static_cast<unsigned char>(bytes[at]), second = static_cast<unsigned char>(bytes[at + 1]);
    // Two bytes make one code unit, in the byte order the mark gave.
    return bigEndian ? (first << 8 | second) : (second << 8 | first);
  };
  std::string out;
  out.reserve(bytes.size());
  std::size_t at = 0;
  for (; at + 1 < bytes.size(); at += 2) {
    char32_t c = unit(at);
    // This is a high surrogate with a full unit after it. The pair D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = 0x1F600.
    if (c >= 0xD800 && c < 0xDC00 && at + 3 < bytes.size()) {
      char32_t low = unit(at + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        appendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
        at += 2;
        continue;
      }
    }
    // A surrogate left unpaired here, high or low, is written as U+FFFD.
    appendUtf8(out, c >= 0xD800 && c < 0xE000 ? kReplacement : c);
  }
  if (at < bytes.size()) appendUtf8(out, kReplacement);  // half a unit at the end
  return out;
}

}  // namespace

std::string utf8OfMarkedText(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return std::string(bytes.substr(3));
  if (bytes.substr(0, 2) == "\xFF\xFE") return utf8OfUtf16(bytes.substr(2), false);
  if (bytes.substr(0, 2) == "\xFE\xFF") return utf8OfUtf16(bytes.substr(2), true);
  return std::string(bytes);
}

}  // namespace base
