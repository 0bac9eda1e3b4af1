#pragma once

#include "audit/CommandInput.h"
#include "data/OrvaneDatabase.h"

// Switches the audit on: creates dbo.EventAudit with its constraints, then
// sets Rev to 1, all in one transaction.
void StartAudit(data::OrvaneDatabase& database, const CommandInput& input);

// Switches the audit off: sets Rev to NULL, then drops dbo.EventAudit with
// everything recorded in it.
void StopAudit(data::OrvaneDatabase& database, const CommandInput& input);
