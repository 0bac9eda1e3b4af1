#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace base {

// Whether `name` names UTF-8 ("UTF-8" or "UTF8", in any case).
bool isUtf8Name(std::string_view name);

// UTF-16 from UTF-8. A byte that does not belong to a well-formed sequence
// becomes U+FFFD.
std::u16string utf16FromUtf8(std::string_view text);

// UTF-8 from UTF-16. An unpaired surrogate becomes U+FFFD.
std::string utf8FromUtf16(std::u16string_view text);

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

  // The most bytes write() puts down for `units` UTF-16 code units.
  std::size_t longest(std::size_t units) const { return table_ ? units : 3 * units; }

  // Writes `text` at `out`, which has room for longest(text.size()) bytes,
  // and returns the end. Sets `lossy` when a character had to be written as
  // "?"; leaves it as it was otherwise.
  char* write(char* out, std::u16string_view text, bool& lossy) const {
    // Most text is ASCII, and each unit below 0x80 is its own byte in every
    // encoding written here: four units at a time while they are.
    const char16_t* in = text.data();
    const char16_t* end = in + text.size();
    for (; end - in >= 4; in += 4, out += 4) {
      std::uint64_t units;
      std::memcpy(&units, in, sizeof units);
      if ((units & 0xFF80FF80FF80FF80u) != 0) break;
      if constexpr (std::endian::native == std::endian::little) {
        auto bytes = static_cast<std::uint32_t>((units & 0xFF) | (units >> 8 & 0xFF00) | (units >> 16 & 0xFF0000) |
                                                (units >> 24 & 0xFF000000));
        std::memcpy(out, &bytes, sizeof bytes);
      } else {
        for (int k = 0; k < 4; ++k) out[k] = static_cast<char>(in[k]);
      }
    }
    if (end - in >= 2) {
      std::uint32_t units;
      std::memcpy(&units, in, sizeof units);
      if ((units & 0xFF80FF80u) == 0) {
        out[0] = static_cast<char>(in[0]);
        out[1] = static_cast<char>(in[1]);
        in += 2;
        out += 2;
      }
    }
    if (in != end && *in < 0x80) *out++ = static_cast<char>(*in++);
    if (in == end) return out;
    std::u16string_view rest(in, static_cast<std::size_t>(end - in));
    return table_ ? writeSingleByte(out, rest, lossy) : writeUtf8(out, rest, lossy);
  }

 private:
  TextEncoder(std::string name, std::shared_ptr<const ByteTable> table)
      : name_(std::move(name)), table_(std::move(table)) {}
  char* writeUtf8(char* out, std::u16string_view text, bool& lossy) const;
  char* writeSingleByte(char* out, std::u16string_view text, bool& lossy) const;

  std::string name_;
  std::shared_ptr<const ByteTable> table_;  // none for UTF-8
};

}  // namespace base
