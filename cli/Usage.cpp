/*
 * Holds the usage text as fixed lines and writes each one to the console, in order.
 */
#include "cli/Usage.h"

#include "sys/Console.h"

// The bound 13 must agree with the header's declaration; the initializer gives exactly thirteen
// entries, and each empty one prints as a blank line.
const std::string_view kUsageLines[13] = {
    "Kestrune provides utility functions and diagnostics",
    "for Orvane licenses.",
    "",
    "Usage:  Kestrune /StartAudit",
    "        Kestrune /StopAudit",
    "        Kestrune /DumpAudit filename",
    "Parameters:",
    "   /StartAudit  Configures Orvane 8.6 and above to begin auditing.",
    "   /StopAudit   Configures Orvane 8.6 and above to stop auditing,",
    "                and clears the current audit data.",
    "   /DumpAudit [filename]",
    "                dumps the current license usage audit to file",
    "                filename (default EventAudit.txt).",
};

void ShowUsage() {
  for (std::string_view line : kUsageLines) sys::writeConsoleLine(line);
}
