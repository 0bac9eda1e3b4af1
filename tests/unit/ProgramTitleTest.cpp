#include "sys/ExceptionDisplay.h"

#include <gtest/gtest.h>

TEST(ProgramTitle, IsTheFileNameCutAtTheFirstFullStopWithTheRestLowerCased) {
  EXPECT_EQ(sys::programTitle("/usr/bin/kestrune"), "kestrune");
  EXPECT_EQ(sys::programTitle("Kestrune.exe"), "Kestrune");
  EXPECT_EQ(sys::programTitle("./build/KESTRUNE.old.exe"), "Kestrune");
  EXPECT_EQ(sys::programTitle("kestrune-2"), "kestrune-2");
  EXPECT_EQ(sys::programTitle(".hidden"), "");
}

TEST(ProgramTitle, FullStopIsAddedOnlyAfterCharactersAboveIt) {
  EXPECT_EQ(sys::withFullStop("Login failed"), "Login failed.");
  EXPECT_EQ(sys::withFullStop("Login failed."), "Login failed.");
  EXPECT_EQ(sys::withFullStop("Stop!"), "Stop!");
  EXPECT_EQ(sys::withFullStop("(see above)"), "(see above)");
  EXPECT_EQ(sys::withFullStop("trailing blank "), "trailing blank ");
  EXPECT_EQ(sys::withFullStop("line\r\n"), "line\r\n");
  EXPECT_EQ(sys::withFullStop("version 8/"), "version 8/.");
  EXPECT_EQ(sys::withFullStop(""), "");
}
