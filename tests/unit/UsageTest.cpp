/*
 * Checks that kUsageLines, each ended by a newline and joined in order, give exactly kUsage.
 */
#include "cli/Usage.h"
#include "support/Expected.h"

#include <gtest/gtest.h>

#include <string>

TEST(Usage, IsTheThirteenLinesAsAdministratorsKnowThem) {
  std::string text;
  for (std::string_view line : kUsageLines) text.append(line).append("\n");
  EXPECT_EQ(text, kUsage);
}
