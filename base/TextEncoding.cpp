/*
 * Builds text encoders, either UTF-8 or a single-byte table indexed by UTF-16 unit, and writes
 * UTF-16 through that table from its first non-ASCII unit on, still copying ASCII runs eight units
 * at a time.
 */
#include "base/TextEncoding.h"

#include "base/AsciiCase.h"

#include <cassert>

namespace base {

bool isUtf8Name(std::string_view name) {
  return equalIgnoringAsciiCase(name, "UTF-8") || equalIgnoringAsciiCase(name, "UTF8");
}

TextEncoder TextEncoder::utf8() { return TextEncoder("UTF-8", nullptr); }

bool TextEncoder::isAsciiCompatible(const CodePage& codePage) {
  for (char16_t byte = 0; byte < 0x80; ++byte) {
    if (codePage[byte] != byte) return false;
  }
  return true;
}

TextEncoder TextEncoder::singleByte(std::string name, const CodePage& codePage) {
  // Checked only through assert, so only in builds that keep assertions.
  assert(isAsciiCompatible(codePage));
  auto table = std::make_shared<ByteTable>();
  // Units the code page gives no byte keep "?".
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

char* TextEncoder::writeSingleByteFromNonAscii(char* out, const char16_t* in, std::size_t left, bool& lossy) const {
  const ByteTable& table = *table_;
  while (left != 0) {
    // Eight bytes are written even when fewer units are ASCII; the next write covers the spare
    // ones.
    std::size_t ascii = writeAsciiBlock(out, in);
    // The text ends within this block, so the bytes past `left` are spare.
    if (ascii >= left) return out + left;
    in += ascii;
    out += ascii;
    left -= ascii;
    // A full ASCII block may be followed by more ASCII, so the loop goes on without a table
    // lookup.
    if (ascii == kAsciiBlock) continue;
    char16_t unit = *in;
    unsigned char byte = table[unit];
    std::size_t units = 1;
    // "?" from any unit but "?" itself marks a unit the code page lacks.
    if (byte == '?' && unit != u'?') {
      lossy = true;
      units = utf16CharacterAt(in, left).units;  // a pair of surrogates is one character, and one "?"
    }
    in += units;
    left -= units;
    *out++ = static_cast<char>(byte);
  }
  return out;
}

}  // namespace base
