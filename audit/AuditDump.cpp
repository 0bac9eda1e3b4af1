#include "audit/AuditDump.h"

#include "data/DataMod.h"
#include "sys/Console.h"
#include "sys/OutputFile.h"

#include <array>
#include <chrono>
#include <cstdio>

namespace {

constexpr std::array<const char*, 6> kColumns = {"AuditID",  "AuditDate",   "EventID",
                                                 "WinUser",  "WinComputer", "LogonUser"};

// Rows written and rate on standard error, twice a second, while a long dump
// runs at a terminal.
class Progress {
 public:
  Progress() : shown_(sys::errorStreamIsTerminal()), start_(Clock::now()), last_(start_) {}
  // A failure leaves the last count standing on its own line.
  ~Progress() {
    if (reported_) sys::writeError("\n");
  }

  void row() {
    if (!shown_ || (++rows_ & 0xFFF) != 0) return;
    auto now = Clock::now();
    if (now - last_ < std::chrono::milliseconds(500) || now - start_ < std::chrono::seconds(1)) return;
    last_ = now;
    show(now);
  }

  // The final count, once the last row is written.
  void finish() {
    if (!reported_) return;
    show(Clock::now());
    sys::writeError("\n");
    reported_ = false;
  }

 private:
  using Clock = std::chrono::steady_clock;

  void show(Clock::time_point now) {
    double seconds = std::chrono::duration<double>(now - start_).count();
    char text[96];
    std::snprintf(text, sizeof text, "\r%llu rows written (%.0f rows/s)", rows_,
                  seconds > 0 ? static_cast<double>(rows_) / seconds : 0.0);
    sys::writeError(text);
    reported_ = true;
  }

  bool shown_;
  bool reported_ = false;
  unsigned long long rows_ = 0;
  Clock::time_point start_, last_;
};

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
  Progress progress;
  std::string line;
  for (; !query.eof(); query.next()) {
    line.clear();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i != 0) line.push_back('\t');
      query.appendText(fields[i], line);
    }
    line.append("\r\n");
    file.write(line);
    progress.row();
  }
  progress.finish();
  query.close();
  file.commit();
  sys::writeConsoleLine("Audit file dumped.");
}
