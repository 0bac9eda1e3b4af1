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
