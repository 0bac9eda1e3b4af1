/*
 * Escapes control bytes one at a time. C0 controls and DEL each become one \xHH. A C2 lead byte
 * followed by 80 to 9F is escaped together with that byte, so no half of the sequence is left. All
 * other bytes are copied.
 */
#include "base/ControlCharacters.h"

namespace base {
namespace {

void appendEscaped(std::string& out, unsigned char c) {
  static const char digits[] = "0123456789abcdef";
  out.append("\\x");
  out.push_back(digits[c >> 4]);
  out.push_back(digits[c & 0xF]);
}

}  // namespace

std::string withControlsEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      appendEscaped(out, c);
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      appendEscaped(out, c);
      appendEscaped(out, static_cast<unsigned char>(text[++i]));
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

}  // namespace base
