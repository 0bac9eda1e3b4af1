#pragma once

#include "base/Utf.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace base {

// Whether `name` names UTF-8 ("UTF-8" or "UTF8", in any case).
bool isUtf8Name(std::string_view name);

// What each byte of a single-byte code page stands for; kNoCharacter for a
// byte the code page leaves undefined.
using CodePage = std::array<char16_t, 256>;
inline constexpr char16_t kNoCharacter = u'\uFFFF';

// Writes UTF-16 text as 8-bit text: UTF-8, or a single-byte code page whose
// first 128 bytes are ASCII. A character the encoding cannot hold (in UTF-8
// only an unpaired surrogate) is written as "?" and the text is marked
// lossy; nothing is written as a look-alike.
class TextEncoder {
 public:
  static TextEncoder utf8();
  // `name` is what messages call the encoding; the code page must be
  // ASCII-compatible (see isAsciiCompatible()).
  static TextEncoder singleByte(std::string name, const CodePage& codePage);

  // For each UTF-16 unit, the byte it becomes; "?" where the code page has
  // none (and for "?" itself).
  using ByteTable = std::array<unsigned char, 0x10000>;
  // A single-byte code page given by what each unit becomes, as a system's
  // own conversion gives it; its first 128 entries must be ASCII's.
  static TextEncoder singleByte(std::string name, std::shared_ptr<const ByteTable> table);

  // Whether the code page's bytes 0 to 127 are ASCII's characters, as the
  // dump's own text (header, tabs, line breaks, digits) needs.
  static bool isAsciiCompatible(const CodePage& codePage);

  const std::string& name() const { return name_; }
  bool isUtf8() const { return !table_; }

  // The most bytes of text write() puts down for `units` UTF-16 code units.
  std::size_t longest(std::size_t units) const { return table_ ? units : longestUtf8(units); }

  // Writes `text` at `out`, which has room for longest(text.size()) +
  // kAsciiBlock bytes, and returns the end of the text. The kAsciiBlock units
  // after `text` are read (see writeUtf8()). Sets `lossy` when a character
  // had to be written as "?"; leaves it as it was otherwise.
  char* write(char* out, std::u16string_view text, bool& lossy) const {
    if (table_) return writeSingleByte(out, text, lossy);
    std::size_t replaced = 0;
    out = writeUtf8(out, text, "?", replaced);
    lossy |= replaced != 0;
    return out;
  }

 private:
  TextEncoder(std::string name, std::shared_ptr<const ByteTable> table)
      : name_(std::move(name)), table_(std::move(table)) {}
  char* writeSingleByte(char* out, std::u16string_view text, bool& lossy) const {
    const char16_t* in = text.data();
    std::size_t left = text.size();
    for (;;) {
      // Each unit below 0x80 is its own byte in every code page written here.
      std::size_t ascii = writeAsciiBlock(out, in);
      if (ascii >= left) return out + left;
      if (ascii < kAsciiBlock) return writeSingleByteFromNonAscii(out + ascii, in + ascii, left - ascii, lossy);
      in += kAsciiBlock;
      out += kAsciiBlock;
      left -= kAsciiBlock;
    }
  }
  // The text from its first character other than ASCII, out of line.
  char* writeSingleByteFromNonAscii(char* out, const char16_t* in, std::size_t left, bool& lossy) const;

  std::string name_;
  std::shared_ptr<const ByteTable> table_;  // none for UTF-8
};

}  // namespace base
