#pragma once

#include "audit/CommandInput.h"
#include "data/OrvaneDatabase.h"

#include <string>
#include <vector>

// The dump file: the second argument, else "EventAudit.txt" in the current
// directory.
std::string DumpFileName(const std::vector<std::string>& arguments);

// Writes every row of EventAudit, in ascending AuditID, to the dump file as
// tab-separated text with a header line. The file appears only when complete.
void DumpAudit(data::OrvaneDatabase& database, const CommandInput& input);
