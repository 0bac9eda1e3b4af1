/*
 * Fixes two text helpers by example: programTitle keeps a path's last component up to its first
 * full stop, and withFullStop appends a full stop only when the last character sorts above a full
 * stop.
 */
#include "base/ProgramTitle.h"
#include "sys/CommandLine.h"

#include <gtest/gtest.h>

TEST(ProgramTitle, IsTheFileNameCutAtTheFirstFullStopWithTheRestLowerCased) {
  EXPECT_EQ(sys::programTitle("/usr/bin/kestrune"), "kestrune");
  EXPECT_EQ(sys::programTitle("Kestrune.exe"), "Kestrune");
  // The first character keeps its case and the rest are lower-cased, so an all-capital name comes
  // out capitalised.
  EXPECT_EQ(sys::programTitle("./build/KESTRUNE.old.exe"), "Kestrune");
  EXPECT_EQ(sys::programTitle("kestrune-2"), "kestrune-2");
  EXPECT_EQ(sys::programTitle(".hidden"), "");
}

TEST(ProgramTitle, FullStopIsAddedOnlyAfterCharactersAboveIt) {
  EXPECT_EQ(base::withFullStop("Login failed"), "Login failed.");
  EXPECT_EQ(base::withFullStop("Login failed."), "Login failed.");
  EXPECT_EQ(base::withFullStop("Stop!"), "Stop!");
  EXPECT_EQ(base::withFullStop("(see above)"), "(see above)");
  EXPECT_EQ(base::withFullStop("trailing blank "), "trailing blank ");
  EXPECT_EQ(base::withFullStop("line\r\n"), "line\r\n");
  EXPECT_EQ(base::withFullStop("version 8/"), "version 8/.");
  EXPECT_EQ(base::withFullStop(""), "");
}
