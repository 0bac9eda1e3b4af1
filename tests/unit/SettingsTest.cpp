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
