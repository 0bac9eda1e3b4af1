#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// UTF-16 and UTF-8: the one place that knows how each encodes a character.
namespace base {

constexpr bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
constexpr bool isSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// UTF-16 is read, and 8-bit text written, this many units at a time while
// they are ASCII.
inline constexpr std::size_t kAsciiBlock = 8;

// Writes the eight UTF-16 units at `in` as one byte each at `out` and
// returns how many of them, from the first, are ASCII (and so written
// right); all eight are read and eight bytes written whatever they hold.
inline std::size_t writeAsciiBlock(char* out, const char16_t* in) {
#if defined(__SSE2__)
  __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  __m128i high = _mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xFF80)));
  auto ascii = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(units, units));
  return static_cast<std::size_t>(std::countr_one(ascii)) / 2;
#else
  std::size_t ascii = kAsciiBlock;
  for (std::size_t i = 0; i < kAsciiBlock; ++i) {
    out[i] = static_cast<char>(in[i]);
    if (in[i] >= 0x80 && ascii == kAsciiBlock) ascii = i;
  }
  return ascii;
#endif
}

// One character of UTF-16 text: a code point, or one unpaired surrogate
// (isSurrogate(c)), and how many units it takes.
struct Utf16Character {
  char32_t c;
  std::size_t units;
};

// The character that starts at `in`, with `left` units there (at least 1).
inline Utf16Character utf16CharacterAt(const char16_t* in, std::size_t left) {
  char32_t c = in[0];
  if (isHighSurrogate(c) && left > 1 && isLowSurrogate(in[1])) {
    return {0x10000 + ((c - 0xD800) << 10) + (in[1] - 0xDC00u), 2};
  }
  return {c, 1};
}

// Writes a code point, no surrogate, as UTF-8 at `out`; returns the end.
inline char* writeUtf8Character(char* out, char32_t c) {
  if (c < 0x80) {
    *out++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *out++ = static_cast<char>(0xC0 | (c >> 6));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (c >> 12));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (c >> 18));
    *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// The most UTF-8 bytes writeUtf8() puts down for `units` UTF-16 units (a
// pair of units is four bytes, any other unit at most three).
constexpr std::size_t longestUtf8(std::size_t units) { return 3 * units; }

// Writes UTF-16 text that starts with a character other than ASCII, as
// writeUtf8() does; out of line, for the text few values hold.
char* writeUtf8FromNonAscii(char* out, const char16_t* in, std::size_t left, std::string_view unpaired,
                            std::size_t& replaced);

// Writes UTF-16 text as UTF-8 at `out`, which has room for
// longestUtf8(text.size()) + kAsciiBlock bytes; an unpaired surrogate, which
// no UTF-8 holds, becomes `unpaired` (at most three bytes). Returns the end
// and counts the unpaired surrogates in `replaced`. The kAsciiBlock units
// after the text are read: whatever they hold, they change nothing.
inline char* writeUtf8(char* out, std::u16string_view text, std::string_view unpaired, std::size_t& replaced) {
  const char16_t* in = text.data();
  std::size_t left = text.size();
  for (;;) {
    std::size_t ascii = writeAsciiBlock(out, in);
    if (ascii >= left) return out + left;
    if (ascii < kAsciiBlock) return writeUtf8FromNonAscii(out + ascii, in + ascii, left - ascii, unpaired, replaced);
    in += kAsciiBlock;
    out += kAsciiBlock;
    left -= kAsciiBlock;
  }
}

// UTF-8 from UTF-16. An unpaired surrogate becomes U+FFFD.
std::string utf8FromUtf16(std::u16string_view text);

// UTF-16 from UTF-8. A byte that does not belong to a well-formed sequence
// becomes U+FFFD.
std::u16string utf16FromUtf8(std::string_view text);

}  // namespace base
