/*
 * Writes the EventAudit table to a text file. The encoder comes from the DumpEncoding setting and
 * the file's name from the arguments, and a fixed header line goes first. The query result is then
 * read batch by batch: a DumpLine writes each batch's rows into the file's buffer while
 * DumpProgress counts them. The file is committed only after the query is closed, and the warning
 * about replaced characters is written after that.
 */
#include "audit/AuditDump.h"

#include "audit/DumpLine.h"
#include "audit/DumpProgress.h"
#include "base/Failure.h"
#include "sys/Console.h"
#include "sys/Locale.h"
#include "sys/OutputFile.h"
#include "sys/TextEncoders.h"

#include <array>
#include <optional>

namespace {

// Each column is looked up by name, so the fields come in this order whatever order SELECT *
// returns; the header line in DumpAudit names the same columns in the same order.
constexpr std::array<const char*, 6> kColumns = {"AuditID",  "AuditDate",   "EventID",
                                                 "WinUser",  "WinComputer", "LogonUser"};

// The encoding the DumpEncoding setting names, the system's default when it
// names none.
base::TextEncoder dumpEncoder(const std::string& setting) {
  if (setting.empty()) return sys::defaultTextEncoder();
  if (std::optional<base::TextEncoder> encoder = sys::textEncoder(setting)) return *encoder;
  throw base::Failure("DumpEncoding '" + setting +
                      "' is not an encoding the dump can be written in: use UTF-8, or a code page of one byte a "
                      "character such as CP1252, CP1250 or ISO-8859-2");
}

std::string lossyWarning(unsigned long long values, const std::string& encoding) {
  // One value gives "1 value held characters that …"; three give "3 values held …".
  return std::to_string(values) + (values == 1 ? " value" : " values") + " held characters that " + encoding +
         " cannot hold; they are written as \"?\"";
}

}  // namespace

std::string DumpFileName(const std::vector<std::string>& arguments) {
  return arguments.size() >= 2 ? arguments[1] : "EventAudit.txt";
}

void DumpAudit(data::OrvaneDatabase& database, const CommandInput& input) {
  base::TextEncoder encoder = dumpEncoder(input.settings.DumpEncoding);
  sys::OutputFile file(DumpFileName(input.arguments), input.title);
  file.write("AuditID\tAuditDate\tEventID\tWinUser\tWinComputer\tLogonUser\r\n");

  odbc::Query& query = database.rows({"SELECT * FROM EventAudit ORDER BY AuditID"});
  DumpLine line(sys::localeDateTimeFormat(), encoder);
  // An empty result binds no fields, and the loop below never runs, so the file holds only the
  // header line.
  if (!query.eof()) {
    std::array<const odbc::ColumnValues*, kColumns.size()> fields{};
    for (std::size_t i = 0; i < kColumns.size(); ++i) fields[i] = &query.values(query.fieldIndex(kColumns[i]));
    line.use(fields);
  }
  // When the result's longest() holds for every row, the room that use() computed is kept;
  // otherwise fetched() recomputes it before each batch is written.
  const bool longestChanges = !query.longestHoldsForAllRows();
  DumpProgress progress;
  for (; !query.eof(); query.next()) {
    if (longestChanges) line.fetched();
    line.write(file, query.rows());
    progress.written(query.rows());
  }
  progress.finish();
  query.close();
  file.commit();
  if (unsigned long long lossy = line.lossyValues()) {
    sys::writeErrorLine(input.title + ": warning: " + lossyWarning(lossy, encoder.name()));
  }
  sys::writeConsoleLine("Audit file dumped.");
}
