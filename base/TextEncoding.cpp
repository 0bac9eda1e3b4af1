#include "base/TextEncoding.h"

#include "base/AsciiCase.h"

#include <cassert>

namespace base {
namespace {

bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void appendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

}  // namespace

bool isUtf8Name(std::string_view name) {
  return equalIgnoringAsciiCase(name, "UTF-8") || equalIgnoringAsciiCase(name, "UTF8");
}

std::u16string utf16FromUtf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    unsigned char lead = byte(i);
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    // The sequence's length, and the least code point it may stand for (a
    // longer sequence than needed is no UTF-8).
    std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    char32_t least = length == 4 ? 0x10000 : length == 3 ? 0x800 : 0x80;
    char32_t c = length == 4 ? lead & 0x07 : length == 3 ? lead & 0x0F : lead & 0x1F;
    bool wellFormed = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; wellFormed && k < length; ++k) {
      wellFormed = (byte(i + k) & 0xC0) == 0x80;
      c = (c << 6) | (byte(i + k) & 0x3F);
    }
    if (!wellFormed || c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    appendUtf16(out, c);
    i += length;
  }
  return out;
}

TextEncoder TextEncoder::utf8() { return TextEncoder("UTF-8", nullptr); }

bool TextEncoder::isAsciiCompatible(const CodePage& codePage) {
  for (char16_t byte = 0; byte < 0x80; ++byte) {
    if (codePage[byte] != byte) return false;
  }
  return true;
}

TextEncoder TextEncoder::singleByte(std::string name, const CodePage& codePage) {
  assert(isAsciiCompatible(codePage));
  auto table = std::make_shared<ByteTable>();
  table->fill('?');
  // From the top down: where two bytes stand for one character, the lower
  // one is written.
  for (int byte = 255; byte >= 0; --byte) {
    char16_t c = codePage[static_cast<std::size_t>(byte)];
    if (c != kNoCharacter) (*table)[c] = static_cast<unsigned char>(byte);
  }
  return TextEncoder(std::move(name), std::move(table));
}

TextEncoder TextEncoder::singleByte(std::string name, std::shared_ptr<const ByteTable> table) {
  assert(table);
  for (char16_t c = 0; c < 0x80; ++c) assert((*table)[c] == c);
  return TextEncoder(std::move(name), std::move(table));
}

char* TextEncoder::writeSingleByte(char* out, std::u16string_view text, bool& lossy) const {
  const ByteTable& table = *table_;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t unit = text[i];
    unsigned char byte = table[unit];
    if (byte == '?' && unit != u'?') {
      lossy = true;
      // A pair of surrogates is one character, and one "?".
      if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) ++i;
    }
    *out++ = static_cast<char>(byte);
  }
  return out;
}

std::string utf8FromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (isHighSurrogate(c) || isLowSurrogate(c)) {
      c = 0xFFFD;
    }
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
  return out;
}

char* TextEncoder::writeUtf8(char* out, std::u16string_view text, bool& lossy) const {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c < 0x80) {
      *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
      *out++ = static_cast<char>(0xC0 | (c >> 6));
      *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
      *out++ = static_cast<char>(0xF0 | (c >> 18));
      *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (isHighSurrogate(c) || isLowSurrogate(c)) {
      *out++ = '?';  // half a character: no UTF-8 holds it
      lossy = true;
    } else {
      *out++ = static_cast<char>(0xE0 | (c >> 12));
      *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace base
