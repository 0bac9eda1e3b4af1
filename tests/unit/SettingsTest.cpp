/*
 * Drives applySettingsText, which reads Name=Value lines into a data::Settings and returns one
 * warning per rejected line, prefixed by the file name and line number. The cases fix the rules:
 * blank lines and lines opening with '#' or ';' are skipped, names match in any case, and blanks
 * around name and value are trimmed. An empty value keeps the default, and no warning echoes a
 * value. Raw file bytes pass first through utf8OfMarkedText, and withControlsEscaped shows control
 * bytes in a warning as \x escapes.
 */
#include "base/ByteOrderMark.h"
#include "base/ControlCharacters.h"
#include "data/Settings.h"

#include <gtest/gtest.h>

TEST(Settings, ReadsNameValueLinesAndIgnoresComments) {
  data::Settings settings;
  // Only the first '=' divides name from value, so the value keeps its later '=', ';' and '#'. The
  // blanks and carriage return around the user name are dropped.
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
  // An empty value is not applied: the user name keeps its default and the password stays unset.
  EXPECT_EQ(settings.DatabaseUserName, "OrvaneProg");
  EXPECT_FALSE(settings.DatabasePassword);
}

TEST(Settings, NamesMatchWithoutRegardToCase) {
  data::Settings settings;
  auto warnings = data::applySettingsText(
      "databaseusername = auditor\nDATABASEPASSWORD = file-secret\ndatabaseLoginTimeout = 30\n"
      "DatabaseQUERYTimeout = 60\ndumpencoding = CP1252\n",
      "k.conf", settings);
  EXPECT_TRUE(warnings.empty()) << warnings[0];
  EXPECT_EQ(settings.DatabaseUserName, "auditor");
  EXPECT_EQ(settings.DatabasePassword, "file-secret");
  EXPECT_EQ(settings.DatabaseLoginTimeout, 30);
  EXPECT_EQ(settings.DatabaseQueryTimeout, 60);
  EXPECT_EQ(settings.DumpEncoding, "CP1252");
}

TEST(Settings, WarningsNameTheLineAndNeverShowWhatItHolds) {
  // What a line holds may be a password: a warning repeats an unknown name
  // only when it is letters alone, as a mistyped setting is.
  struct Case {
    const char* line;
    const char* warning;
  } cases[] = {
      {"DatabasePasword=hunter2", "unknown setting 'DatabasePasword'; ignored"},
      {"dumpencodng = UTF-8", "unknown setting 'dumpencodng'; ignored"},
      {"DatabasePassword: Se=cr3t-Xyz", "unknown setting; ignored"},
      {"Orv4ne=Prog-Secret", "unknown setting; ignored"},
      {"Database Password=hunter2", "unknown setting; ignored"},
      {"Pa\xC3\x9F=wort", "unknown setting; ignored"},
      {"AVeryLongRunOfLettersThatIsNoName=x", "unknown setting; ignored"},
      {"=hunter2", "unknown setting; ignored"},
      {"hunter2", "not of the form Name=Value; ignored"},
      {"databaselogintimeout = 12x45", "DatabaseLoginTimeout is not a number of seconds from 0 to 2073600; 15 is used"},
      {"DatabaseQueryTimeout = -7", "DatabaseQueryTimeout is not a number of seconds from 0 to 2073600; 0 is used"},
  };
  for (const Case& c : cases) {
    data::Settings settings;
    auto warnings = data::applySettingsText(std::string("# first\n") + c.line + "\n", "k.conf", settings);
    ASSERT_EQ(warnings.size(), 1u) << c.line;
    EXPECT_EQ(warnings[0], std::string("k.conf, line 2: ") + c.warning) << c.line;
    EXPECT_FALSE(settings.DatabasePassword) << c.line;
  }
}

// A timeout is accepted only as plain decimal digits, leading zeros allowed, from 0 to 2073600. A
// sign, hex prefix, unit, inner blank or larger value warns once and keeps the default of 15 for
// login and 0 for query.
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
      {"DatabaseLoginTimeout = 2073600\n", 2073600, 0, false},
      {"DatabaseLoginTimeout = 2073601\n", 15, 0, true},
      {"DatabaseLoginTimeout = 4294967296\n", 15, 0, true},
      {"DatabaseLoginTimeout = +5\n", 15, 0, true},
      {"DatabaseLoginTimeout = 0x10\n", 15, 0, true},
      {"DatabaseLoginTimeout = 1 0\n", 15, 0, true},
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
    // Raw file bytes. The UTF-16 cases give a length of 48, a two-byte mark plus 23 two-byte
    // units, so the zero bytes inside the literal are kept.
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
  // A second half with no first half before it, and an odd byte left after the last whole unit,
  // each give one U+FFFD.
  EXPECT_EQ(base::utf8OfMarkedText(std::string("\xFF\xFE\x00\xDE" "a", 5)), "\xEF\xBF\xBD\xEF\xBF\xBD");
  // A mark counts only at the very start, so this text is returned as it was.
  EXPECT_EQ(base::utf8OfMarkedText("no mark \xFF\xFE"), "no mark \xFF\xFE");
}

TEST(Settings, ControlCharactersInAWarningAreShownEscaped) {
  // Each escaped byte becomes a lowercase \xNN, so a C1 control has both of its UTF-8 bytes
  // escaped, while other characters beyond ASCII pass through whole.
  EXPECT_EQ(base::withControlsEscaped("unknown setting '\x1B]0;owned\x07Name'; ignored"),
            "unknown setting '\\x1b]0;owned\\x07Name'; ignored");
  EXPECT_EQ(base::withControlsEscaped("tab\there, DEL\x7F, CSI \xC2\x9B, \xC3\xBC and \xE2\x82\xAC kept"),
            "tab\\x09here, DEL\\x7f, CSI \\xc2\\x9b, \xC3\xBC and \xE2\x82\xAC kept");
}
