#include "base/ByteOrderMark.h"
#include "base/ControlCharacters.h"
#include "data/Settings.h"

#include <gtest/gtest.h>

TEST(Settings, ReadsNameValueLinesAndIgnoresComments) {
  data::Settings settings;
  auto warnings = data::applySettingsText(
      "# Kestrune\r\n"
      "; also a comment\n"
      "\n"
      "  DatabaseUserName = audit_admin \r\n"
      "DatabasePassword=p=ss word;#1\n",
      "kestrune.conf", settings);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(settings.DatabaseUserName, "audit_admin");
  EXPECT_EQ(settings.DatabasePassword, "p=ss word;#1");
}

TEST(Settings, DefaultsStayWhenValuesAreEmpty) {
  data::Settings settings;
  data::applySettingsText("DatabaseUserName=\nDatabasePassword=\n", "kestrune.conf", settings);
  EXPECT_EQ(settings.DatabaseUserName, "OrvaneProg");
  EXPECT_FALSE(settings.DatabasePassword);
}

TEST(Settings, WarnsOfLinesItCannotUseWithoutRepeatingThem) {
  data::Settings settings;
  auto warnings = data::applySettingsText("DatabasePasword=hunter2\njust text\n", "k.conf", settings);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0], "k.conf, line 1: unknown setting 'DatabasePasword'; ignored");
  EXPECT_EQ(warnings[1], "k.conf, line 2: not of the form Name=Value; ignored");
  for (const auto& warning : warnings) EXPECT_EQ(warning.find("hunter2"), std::string::npos);
  EXPECT_FALSE(settings.DatabasePassword);
}

TEST(Settings, TimeoutsAreWholeSecondsAndABadValueKeepsTheDefault) {
  struct Case {
    const char* text;
    int login, query;
    bool warned;
  } cases[] = {
      {"", 15, 0, false},
      {"DatabaseLoginTimeout = 30\nDatabaseQueryTimeout = 120\n", 30, 120, false},
      {"DatabaseLoginTimeout=0\n", 0, 0, false},
      {"DatabaseLoginTimeout = -1\n", 15, 0, true},
      {"DatabaseQueryTimeout = 2s\n", 15, 0, true},
      {"DatabaseQueryTimeout = 99999999\n", 15, 0, true},
      {"DatabaseLoginTimeout = 007\nDatabaseQueryTimeout = 0000000000120\n", 7, 120, false},
  };
  for (const Case& c : cases) {
    data::Settings settings;
    auto warnings = data::applySettingsText(c.text, "k.conf", settings);
    EXPECT_EQ(settings.DatabaseLoginTimeout, c.login) << c.text;
    EXPECT_EQ(settings.DatabaseQueryTimeout, c.query) << c.text;
    EXPECT_EQ(warnings.size(), c.warned ? 1u : 0u) << c.text;
  }
}

TEST(Settings, FilesFromWindowsEditorsReadWithTheirByteOrderMark) {
  struct Case {
    std::string bytes;
    const char* written;
  } cases[] = {
      {"\xEF\xBB\xBF" "DatabasePassword=s\xC3\xBCss\r\n", "UTF-8 with its mark"},
      {std::string("\xFF\xFE" "D\0a\0t\0a\0b\0a\0s\0e\0P\0a\0s\0s\0w\0o\0r\0d\0=\0s\0\xFC\0s\0s\0\r\0\n\0", 48),
       "UTF-16 little-endian (Notepad's Unicode)"},
      {std::string("\xFE\xFF\0D\0a\0t\0a\0b\0a\0s\0e\0P\0a\0s\0s\0w\0o\0r\0d\0=\0s\0\xFC\0s\0s\0\r\0\n", 48),
       "UTF-16 big-endian"},
  };
  for (const Case& c : cases) {
    data::Settings settings;
    auto warnings = data::applySettingsText(base::utf8OfMarkedText(c.bytes), "kestrune.conf", settings);
    EXPECT_TRUE(warnings.empty()) << c.written << ": " << (warnings.empty() ? "" : warnings[0]);
    EXPECT_EQ(settings.DatabasePassword, "s\xC3\xBCss") << c.written;
  }
  // A pair of surrogates is one character; what is no UTF-16 becomes U+FFFD.
  EXPECT_EQ(base::utf8OfMarkedText(std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6)), "\xF0\x9F\x98\x80");
  EXPECT_EQ(base::utf8OfMarkedText(std::string("\xFF\xFE\x00\xDE" "a", 5)), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(base::utf8OfMarkedText("no mark \xFF\xFE"), "no mark \xFF\xFE");
}

TEST(Settings, ControlCharactersInAWarningAreShownEscaped) {
  EXPECT_EQ(base::withControlsEscaped("unknown setting '\x1B]0;owned\x07Name'; ignored"),
            "unknown setting '\\x1b]0;owned\\x07Name'; ignored");
  EXPECT_EQ(base::withControlsEscaped("tab\there, DEL\x7F, CSI \xC2\x9B, \xC3\xBC and \xE2\x82\xAC kept"),
            "tab\\x09here, DEL\\x7f, CSI \\xc2\\x9b, \xC3\xBC and \xE2\x82\xAC kept");
}
