#include "base/TextEncoding.h"
#include "base/Utf.h"

#include <gtest/gtest.h>

namespace {

// What the encoder writes of `text`, followed as the encoder allows by
// units that are not ASCII, which must change nothing.
std::string encoded(const base::TextEncoder& encoder, std::u16string_view text, bool& lossy) {
  std::u16string padded(text);
  padded.append(base::kAsciiBlock, u'\u20ac');
  std::string out(encoder.longest(text.size()) + base::kAsciiBlock, '\0');
  out.resize(static_cast<std::size_t>(encoder.write(out.data(), {padded.data(), text.size()}, lossy) - out.data()));
  return out;
}

// ISO-8859-1's table: every byte is the character of the same number.
base::CodePage latin1() {
  base::CodePage codePage{};
  for (std::size_t byte = 0; byte < codePage.size(); ++byte) codePage[byte] = static_cast<char16_t>(byte);
  return codePage;
}

}  // namespace

TEST(TextEncoding, Utf8HoldsEveryCharacterButHalfAPair) {
  struct Case {
    std::u16string text;
    std::string bytes;
    bool lossy;
  } cases[] = {
      {u"", "", false},
      {u"plain ASCII, longer than four", "plain ASCII, longer than four", false},
      {u"\u20ac \u00fc \u0142 \u0416", "\xE2\x82\xAC \xC3\xBC \xC5\x82 \xD0\x96", false},
      {u"x\U0001F600y", "x\xF0\x9F\x98\x80y", false},
      {std::u16string(u"a") + char16_t(0xD83D) + u"b", "a?b", true},
      {std::u16string(1, char16_t(0xDE00)), "?", true},
  };
  for (const Case& c : cases) {
    bool lossy = false;
    EXPECT_EQ(encoded(base::TextEncoder::utf8(), c.text, lossy), c.bytes);
    EXPECT_EQ(lossy, c.lossy);
  }
}

TEST(TextEncoding, SingleBytesWriteQuestionMarksForWhatTheCodePageLacks) {
  base::TextEncoder encoder = base::TextEncoder::singleByte("ISO-8859-1", latin1());
  struct Case {
    std::u16string text;
    std::string bytes;
    bool lossy;
  } cases[] = {
      {u"M\u00fcller?", "M\xFCller?", false},  // a question mark of its own is no loss
      {u"\u20ac\u0142", "??", true},
      {u"\U0001F600!", "?!", true},  // one character, one "?"
  };
  for (const Case& c : cases) {
    bool lossy = false;
    EXPECT_EQ(encoded(encoder, c.text, lossy), c.bytes);
    EXPECT_EQ(lossy, c.lossy);
  }
}

TEST(TextEncoding, OnlyCodePagesWithAsciiBelow128AreSingleByteEncoders) {
  base::CodePage codePage = latin1();
  EXPECT_TRUE(base::TextEncoder::isAsciiCompatible(codePage));
  codePage[0x5C] = u'\u00a5';  // a yen sign where the backslash is
  EXPECT_FALSE(base::TextEncoder::isAsciiCompatible(codePage));
  EXPECT_TRUE(base::isUtf8Name("utf-8"));
  EXPECT_TRUE(base::isUtf8Name("UTF8"));
  EXPECT_FALSE(base::isUtf8Name("UTF-16"));
}
