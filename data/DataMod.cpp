#include "data/DataMod.h"

#include "base/Failure.h"
#include "sys/Console.h"
#include "sys/DataSourceBitness.h"
#include "sys/ExceptionDisplay.h"
#include "sys/Interruption.h"
#include "sys/SettingsFiles.h"

namespace {

constexpr const char* kAlias = "OrvaneCS";
constexpr const char* kTraceVariable = "KESTRUNE_TRACE_SQL";

}  // namespace

TfrmDataMod::TfrmDataMod(std::string applicationTitle)
    : Orvane(session_, kAlias, [this] { return loginParameters(); }),
      tblSystem(Orvane, "tblSystem", "dbo.System"),
      tblSystemRev(tblSystem.addIntegerField("Rev")),
      qryWork(Orvane, "qryWork"),
      applicationTitle_(std::move(applicationTitle)) {
  tblSystem.setBeforeClose([this] { tblSystemBeforeClose(); });
  try {
    std::vector<std::string> warnings;
    settings_ = data::loadSettings(warnings);
    for (const std::string& warning : warnings) {
      sys::writeErrorLine(applicationTitle_ + ": warning: " + warning);
    }
    if (auto trace = sys::environmentValue(kTraceVariable)) Orvane.trace().setFile(*trace);
    Orvane.setQueryTimeout(settings_.DatabaseQueryTimeout);
    DataModuleCreate();
  } catch (const sys::Interrupted&) {
    throw;  // not a failure to show: the run ends by the interruption
  } catch (const base::Failure& failure) {
    sys::showException(applicationTitle_, failure.message());
  }
}

TfrmDataMod::~TfrmDataMod() {
  qryWork.close();
  tblSystem.discard();
}

void TfrmDataMod::DataModuleCreate() {
  if (!session_.isAliasDefined(kAlias)) {
    sys::writeConsoleLine("Error: An Orvane database alias is not present.");
    if (auto hint = sys::dataSourceOfOtherBitness(kAlias)) sys::writeErrorLine(applicationTitle_ + ": " + *hint);
    return;
  }
  tblSystem.open();
}

void TfrmDataMod::tblSystemBeforeClose() {
  if (tblSystem.state() == odbc::Table::State::Edit) tblSystem.post();
}

odbc::LoginParameters TfrmDataMod::loginParameters() const {
  if (!settings_.DatabasePassword) throw base::Failure(data::missingPasswordMessage());
  return {settings_.DatabaseUserName, *settings_.DatabasePassword, settings_.DatabaseLoginTimeout};
}

void TfrmDataMod::runWork(std::initializer_list<const char*> lines) {
  qryWork.sql().assign(lines.begin(), lines.end());
  qryWork.execSQL();
}

void TfrmDataMod::CreateAuditTable() {
  runWork({"CREATE TABLE [dbo].[EventAudit] (",
           "\t[AuditID] [bigint] IDENTITY (1, 1) NOT NULL ,",
           "\t[AuditDate] [datetime] NOT NULL ,",
           "\t[EventID] [int] NOT NULL ,",
           "\t[WinUser] [varchar] (32) NULL ,",
           "\t[WinComputer] [varchar] (15) NULL ,",
           "\t[LogonUser] [varchar] (32) NULL",
           ")"});
  runWork({"ALTER TABLE [dbo].[EventAudit] WITH NOCHECK ADD",
           "\tCONSTRAINT [PK_SecAudit] PRIMARY KEY CLUSTERED",
           "\t(",
           "\t\t[AuditID]",
           "\t)"});
  runWork({" ALTER TABLE [dbo].[EventAudit] ADD",
           "\tCONSTRAINT [DF_SecAudit_AuditDate] DEFAULT (getdate()) FOR [AuditDate]"});
}

void TfrmDataMod::DropAuditTable() { runWork({"DROP TABLE [dbo].[EventAudit]"}); }
