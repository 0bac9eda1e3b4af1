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

// The settings, with a line on standard error for each warning they give.
// Loading them cannot fail: a settings file that cannot be read is one of
// the warnings.
data::Settings loadedSettings(const std::string& applicationTitle) {
  std::vector<std::string> warnings;
  data::Settings settings = data::loadSettings(warnings);
  for (const std::string& warning : warnings) sys::writeErrorLine(applicationTitle + ": warning: " + warning);
  return settings;
}

}  // namespace

TfrmDataMod::TfrmDataMod(std::string applicationTitle)
    : applicationTitle_(std::move(applicationTitle)),
      settings_(loadedSettings(applicationTitle_)),
      // Asked for the login each time a connection is made, from the
      // settings loaded above.
      Orvane(session_, kAlias, [this] { return loginParameters(); }),
      tblSystem(Orvane, "tblSystem", "dbo.System"),
      tblSystemRev(tblSystem.addIntegerField("Rev")),
      qryWork(Orvane, "qryWork") {
  tblSystem.setBeforeClose([this] { tblSystemBeforeClose(); });
  if (auto trace = sys::environmentValue(kTraceVariable)) Orvane.trace().setFile(*trace);
  Orvane.setQueryTimeout(settings_.DatabaseQueryTimeout);
  createReportingFailures();
}

// What creating the module catches, and why. A module's creation reports
// its own failures, so that the command still runs and reports what then
// goes wrong in the usual way:
// - a data source "OrvaneCS" that is not defined is no failure at all:
//   DataModuleCreate writes its "Error: " console line and returns;
// - a failure while DataModuleCreate runs (the driver manager cannot be
//   asked, the login is refused, dbo.System or its column Rev cannot be
//   read) goes to the application's exception display, not to the caller.
// Either way tblSystem stays closed, so a command that needs it fails on
// the closed table, and the front end reports that.
void TfrmDataMod::createReportingFailures() {
  try {
    DataModuleCreate();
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
