#include "cli/Usage.h"

#include <gtest/gtest.h>

#include <string>

TEST(Usage, IsTheThirteenLinesAsAdministratorsKnowThem) {
  std::string text;
  for (std::string_view line : kUsageLines) text.append(line).append("\n");
  EXPECT_EQ(text,
            "Kestrune provides utility functions and diagnostics\n"
            "for Orvane licenses.\n"
            "\n"
            "Usage:  Kestrune /StartAudit\n"
            "        Kestrune /StopAudit\n"
            "        Kestrune /DumpAudit filename\n"
            "Parameters:\n"
            "   /StartAudit  Configures Orvane 8.6 and above to begin auditing.\n"
            "   /StopAudit   Configures Orvane 8.6 and above to stop auditing,\n"
            "                and clears the current audit data.\n"
            "   /DumpAudit [filename]\n"
            "                dumps the current license usage audit to file\n"
            "                filename (default EventAudit.txt).\n");
}
