#include "audit/AuditDump.h"

#include "audit/DumpLine.h"
#include "audit/DumpProgress.h"
#include "data/DataMod.h"
#include "sys/Console.h"
#include "sys/Locale.h"
#include "sys/OutputFile.h"

#include <array>

namespace {

constexpr std::array<const char*, 6> kColumns = {"AuditID",  "AuditDate",   "EventID",
                                                 "WinUser",  "WinComputer", "LogonUser"};

}  // namespace

std::string DumpFileName(const std::vector<std::string>& arguments) {
  return arguments.size() >= 2 ? arguments[1] : "EventAudit.txt";
}

void DumpAudit(TfrmDataMod& dataModule, const std::vector<std::string>& arguments) {
  sys::OutputFile file(DumpFileName(arguments));
  file.write("AuditID\tAuditDate\tEventID\tWinUser\tWinComputer\tLogonUser\r\n");

  odbc::Query& query = dataModule.qryWork;
  query.sql().assign({"SELECT * FROM EventAudit ORDER BY AuditID"});
  query.open();
  std::array<std::size_t, kColumns.size()> fields{};
  if (!query.eof()) {
    for (std::size_t i = 0; i < kColumns.size(); ++i) fields[i] = query.fieldIndex(kColumns[i]);
  }
  DumpLine line(sys::localeDateTimeFormat());
  std::array<odbc::FieldValue, kColumns.size()> values;
  DumpProgress progress;
  for (; !query.eof(); query.next()) {
    for (std::size_t i = 0; i < kColumns.size(); ++i) values[i] = query.value(fields[i]);
    file.write(line.of(values));
    progress.row();
  }
  progress.finish();
  query.close();
  file.commit();
  sys::writeConsoleLine("Audit file dumped.");
}
