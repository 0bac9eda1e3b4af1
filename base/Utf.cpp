/*
 * Converts between UTF-16 and UTF-8: the writer's path from its first non-ASCII unit on, a
 * converter that pads its input for that writer, and a decoder that checks each sequence and puts
 * U+FFFD for each byte that starts no well-formed one.
 */
#include "base/Utf.h"

#include <cstring>

namespace base {

char* writeUtf8FromNonAscii(char* out, const char16_t* in, std::size_t left, std::string_view unpaired,
                            std::size_t& replaced) {
  while (left != 0) {
    std::size_t ascii = writeAsciiBlock(out, in);
    if (ascii >= left) return out + left;
    in += ascii;
    out += ascii;
    left -= ascii;
    if (ascii == kAsciiBlock) continue;
    Utf16Character character = utf16CharacterAt(in, left);
    in += character.units;
    left -= character.units;
    // Only an unpaired surrogate comes back as a surrogate; a pair arrives already combined.
    if (isSurrogate(character.c)) {
      ++replaced;
      std::memcpy(out, unpaired.data(), unpaired.size());
      out += unpaired.size();
    } else {
      out = writeUtf8Character(out, character.c);
    }
  }
  return out;
}

std::string utf8FromUtf16(std::u16string_view text) {
  // writeUtf8 reads kAsciiBlock units past the text, so the padded copy gives it those to read.
  std::u16string padded(text);
  padded.append(kAsciiBlock, u'\0');
  // Three bytes per unit at most, plus the spare bytes a last block may write.
  std::string out(longestUtf8(text.size()) + kAsciiBlock, '\0');
  std::size_t replaced = 0;
  char* end = writeUtf8(out.data(), {padded.data(), text.size()}, "\xEF\xBF\xBD", replaced);
  out.resize(static_cast<std::size_t>(end - out.data()));
  return out;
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
    // E.g. E0 80 80 decodes to 0, under least 0x800, so it is rejected as too long.
    char32_t least = length == 4 ? 0x10000 : length == 3 ? 0x800 : 0x80;
    char32_t c = length == 4 ? lead & 0x07 : length == 3 ? lead & 0x0F : lead & 0x1F;
    bool wellFormed = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; wellFormed && k < length; ++k) {
      wellFormed = (byte(i + k) & 0xC0) == 0x80;
      c = (c << 6) | (byte(i + k) & 0x3F);
    }
    // Only the lead byte is skipped, so each byte after it is looked at again as a possible lead.
    if (!wellFormed || c < least || c > 0x10FFFF || isSurrogate(c)) {
      out.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    if (c < 0x10000) {
      out.push_back(static_cast<char16_t>(c));
    } else {
      // E.g. U+1F600: 0xF600 past 0x10000 gives high 0xD83D and low 0xDE00.
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
    i += length;
  }
  return out;
}

}  // namespace base
