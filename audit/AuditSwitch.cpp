#include "audit/AuditSwitch.h"

#include "sys/Console.h"
#include "sys/Interruption.h"

// The switch goes on only once the table and both constraints exist, and off
// before the table goes: Orvane never writes to a table that is not there.
// An interruption cancels the statement on the server before the run ends:
// one left running, waiting for a lock, would be carried out later.

namespace {

void createAuditTable(data::OrvaneDatabase& database) {
  database.run({"CREATE TABLE [dbo].[EventAudit] (",
                "\t[AuditID] [bigint] IDENTITY (1, 1) NOT NULL ,",
                "\t[AuditDate] [datetime] NOT NULL ,",
                "\t[EventID] [int] NOT NULL ,",
                "\t[WinUser] [varchar] (32) NULL ,",
                "\t[WinComputer] [varchar] (15) NULL ,",
                "\t[LogonUser] [varchar] (32) NULL",
                ")"});
  database.run({"ALTER TABLE [dbo].[EventAudit] WITH NOCHECK ADD",
                "\tCONSTRAINT [PK_SecAudit] PRIMARY KEY CLUSTERED",
                "\t(",
                "\t\t[AuditID]",
                "\t)"});
  database.run({" ALTER TABLE [dbo].[EventAudit] ADD",
                "\tCONSTRAINT [DF_SecAudit_AuditDate] DEFAULT (getdate()) FOR [AuditDate]"});
}

void dropAuditTable(data::OrvaneDatabase& database) { database.run({"DROP TABLE [dbo].[EventAudit]"}); }

}  // namespace

// All or nothing: a table left without its key or default, or one made
// while Rev could not be set, would make every later run fail with "already
// exists" although the audit was never on.
void StartAudit(data::OrvaneDatabase& database, const CommandInput&) {
  sys::unwindOnInterruption();
  database.inOneTransaction([&] {
    createAuditTable(database);
    database.revSwitch().set(1);
  });
  sys::writeConsoleLine("Auditing started.");
}

// The switch is off, and committed, before the drop is sent: should the drop
// fail, Orvane has stopped writing and the table is still there.
void StopAudit(data::OrvaneDatabase& database, const CommandInput&) {
  sys::unwindOnInterruption();
  database.revSwitch().set(std::nullopt);
  dropAuditTable(database);
  sys::writeConsoleLine("Auditing stopped.");
}
