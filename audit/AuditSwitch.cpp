#include "audit/AuditSwitch.h"

#include "data/DataMod.h"
#include "sys/Console.h"
#include "sys/Interruption.h"

// The switch goes on only once the table and both constraints exist, and off
// before the table goes: Orvane never writes to a table that is not there.
// An interruption cancels the statement on the server before the run ends:
// one left running, waiting for a lock, would be carried out later.

void StartAudit(TfrmDataMod& dataModule, const std::vector<std::string>&) {
  sys::unwindOnInterruption();
  dataModule.CreateAuditTable();
  dataModule.tblSystem.edit();
  dataModule.tblSystemRev.setValue(1);
  dataModule.tblSystem.post();
  sys::writeConsoleLine("Auditing started.");
}

void StopAudit(TfrmDataMod& dataModule, const std::vector<std::string>&) {
  sys::unwindOnInterruption();
  dataModule.tblSystem.edit();
  dataModule.tblSystemRev.setNull();
  dataModule.tblSystem.post();
  dataModule.DropAuditTable();
  sys::writeConsoleLine("Auditing stopped.");
}
