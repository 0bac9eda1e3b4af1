#pragma once

#include <string>
#include <vector>

class TfrmDataMod;

// Switches the audit on: creates dbo.EventAudit with its constraints, then
// sets Rev to 1.
void StartAudit(TfrmDataMod& dataModule, const std::vector<std::string>& arguments);

// Switches the audit off: sets Rev to NULL, then drops dbo.EventAudit with
// everything recorded in it.
void StopAudit(TfrmDataMod& dataModule, const std::vector<std::string>& arguments);
