#include "base/Utf.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// What writeUtf8() writes of `text`, followed by units that are not ASCII,
// which must change nothing.
std::string written(std::u16string_view text, std::size_t& replaced) {
  std::u16string padded(text);
  padded.append(base::kAsciiBlock, u'\u00e9');
  std::string out(base::longestUtf8(text.size()) + base::kAsciiBlock, '\0');
  out.resize(static_cast<std::size_t>(base::writeUtf8(out.data(), {padded.data(), text.size()}, "?", replaced) -
                                      out.data()));
  return out;
}

}  // namespace

TEST(Utf, Utf16FromUtf8ReplacesWhatIsNoUtf8) {
  EXPECT_EQ(base::utf16FromUtf8("P\xC3\xA4ssw\xC3\xB6rd1!"), u"P\u00e4ssw\u00f6rd1!");
  EXPECT_EQ(base::utf16FromUtf8("\xF0\x9F\x98\x80"), u"\U0001F600");
  // A lone continuation byte, a lead byte cut short, an overlong "/", an encoded surrogate.
  EXPECT_EQ(base::utf16FromUtf8("a\x80" "b\xC3"), u"a\uFFFDb\uFFFD");
  EXPECT_EQ(base::utf16FromUtf8("\xC0\xAF"), u"\uFFFD\uFFFD");
  EXPECT_EQ(base::utf16FromUtf8("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");
}

TEST(Utf, Utf8FromUtf16WritesEveryCharacterAndReplacesHalfAPair) {
  EXPECT_EQ(base::utf8FromUtf16(u""), "");
  EXPECT_EQ(base::utf8FromUtf16(u"P\u00e4ssw\u00f6rd1! \u20ac \U0001F600"),
            "P\xC3\xA4ssw\xC3\xB6rd1! \xE2\x82\xAC \xF0\x9F\x98\x80");
  EXPECT_EQ(base::utf8FromUtf16(std::u16string(u"ab") + char16_t(0xD83D)), "ab\xEF\xBF\xBD");
  EXPECT_EQ(base::utf8FromUtf16(std::u16string(1, char16_t(0xDE00)) + u"c"), "\xEF\xBF\xBD" "c");
}

TEST(Utf, WritesTheSameAtEveryPlaceInABlockOfUnits) {
  // A character other than ASCII, a pair and half a pair at each place
  // around the first two blocks, in texts of every length up to three.
  struct Piece {
    std::u16string units;
    std::string bytes;
    std::size_t replaced;
  } pieces[] = {
      {u"\u00fc", "\xC3\xBC", 0},
      {u"\u20ac", "\xE2\x82\xAC", 0},
      {u"\U0001F600", "\xF0\x9F\x98\x80", 0},
      {std::u16string(1, char16_t(0xD83D)), "?", 1},
      {std::u16string(1, char16_t(0xDE00)), "?", 1},
  };
  for (const Piece& piece : pieces) {
    for (std::size_t before = 0; before <= 3 * base::kAsciiBlock; ++before) {
      for (std::size_t after : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{9}}) {
        std::u16string text = std::u16string(before, u'a') + piece.units + std::u16string(after, u'b');
        std::size_t replaced = 0;
        EXPECT_EQ(written(text, replaced), std::string(before, 'a') + piece.bytes + std::string(after, 'b'))
            << before << " " << after;
        EXPECT_EQ(replaced, piece.replaced);
      }
    }
  }
}

TEST(Utf, Utf16ComesBackFromTheUtf8OfAnyText) {
  // Texts of ASCII runs, characters of two and three bytes and pairs, in
  // any mix: UTF-8 and back gives the same units.
  std::mt19937 random(20261217);
  const char16_t kinds[] = {u'x', u'\u00e9', u'\u20ac', u'\uFFFD'};
  for (int round = 0; round < 2000; ++round) {
    std::u16string text;
    std::size_t length = random() % 40;
    while (text.size() < length) {
      std::size_t kind = random() % 6;
      if (kind < 4) {
        text.append(random() % 12 + 1, kinds[kind]);
      } else {
        text += u"\U0001F600";
      }
    }
    std::size_t replaced = 0;
    std::string utf8 = written(text, replaced);
    EXPECT_EQ(replaced, 0u);
    EXPECT_EQ(utf8, base::utf8FromUtf16(text));
    EXPECT_EQ(base::utf16FromUtf8(utf8), text);
  }
}
