/*
 * Helpers for tests that run the dump alongside other actors. shimEnvironment builds the variables
 * that preload the fault shim and tell it which calls to count, fail or hold, and loggedCalls
 * reads back the log the shim writes. whyNoShim and whyNoAppendOnly probe the machine so that a
 * test can skip with a reason. readErrorUntil and waitForFile let a test wait on a run begun with
 * KestruneTest::start. auditRowsStatement and dumpOfRows give a matching pair: the statement that
 * seeds rows and the dump file those rows should produce.
 */
#include "support/DumpActors.h"

#include "support/ProcessRunner.h"

#include <fstream>
#include <poll.h>
#include <sstream>
#include <thread>
#include <unistd.h>

std::map<std::string, std::string> shimEnvironment(const std::vector<std::string>& directories,
                                                   const std::string& log, const Fault& fault, const Hold& hold) {
  std::string paths;
  // Joins the directories with ":" and no leading separator, so {"/a", "/b"} gives "/a:/b".
  for (const std::string& directory : directories) paths += (paths.empty() ? "" : ":") + directory;
  std::map<std::string, std::string> environment = {
      {"LD_PRELOAD", FAULT_SHIM},
      {"KESTRUNE_FAULT_PATHS", paths},
      // A sanitized binary takes a preloaded library before its runtime.
      {"ASAN_OPTIONS", "exitcode=99:detect_leaks=1:fast_unwind_on_malloc=0:verify_asan_link_order=0"},
  };
  if (!log.empty()) environment["KESTRUNE_FAULT_LOG"] = log;
  // An empty call name means no fault, and the count and errno are sent only along with a call.
  if (!fault.call.empty()) {
    environment["KESTRUNE_FAULT_CALL"] = fault.call;
    environment["KESTRUNE_FAULT_AT"] = std::to_string(fault.at);
    environment["KESTRUNE_FAULT_ERRNO"] = std::to_string(fault.error);
  }
  if (!hold.call.empty()) {
    // Packed into one variable as "call:release", so call "write" with release "/t/go" gives
    // "write:/t/go".
    environment["KESTRUNE_FAULT_HOLD"] = hold.call + ":" + hold.release;
    environment["KESTRUNE_FAULT_MARK"] = hold.mark;
  }
  return environment;
}

std::string whyNoShim() {
  // The usage text, which needs no data source, with the shim in place.
  static const std::string why = [] {
    std::pair<int, std::string> probe = runCommand({"env", "LD_PRELOAD=" FAULT_SHIM,
                                                    "ASAN_OPTIONS=verify_asan_link_order=0", KESTRUNE_BINARY});
    // Any nonzero status counts as the shim not loading, and the run's output is quoted as the
    // reason.
    return probe.first == 0 ? std::string()
                            : "the fault shim cannot be preloaded into this build's kestrune: " + probe.second;
  }();
  return why;
}

std::map<std::string, int> loggedCalls(const std::string& log) {
  std::map<std::string, int> calls;
  std::ifstream in(log);
  // Each line of the log is one call, so repeats add up: three lines "write" give calls["write"]
  // == 3. A missing log file gives an empty map.
  for (std::string line; std::getline(in, line);) ++calls[line];
  return calls;
}

std::string runOrFail(const std::vector<std::string>& command) {
  std::pair<int, std::string> result = runCommand(command);
  if (result.first != 0) {
    std::string text;
    // Every word is followed by a space, so the message reads like "chattr +a x failed: ...".
    for (const std::string& word : command) text += word + " ";
    ADD_FAILURE() << text << "failed: " << result.second;
  }
  return result.second;
}

std::string whyNoAppendOnly(const std::string& directory) {
  std::string probe = directory + "/append-only-probe";
  std::ofstream(probe) << "";
  std::pair<int, std::string> set = runCommand({"chattr", "+a", probe});
  // The flag is cleared again before the unlink, so the probe can be removed even when setting the
  // flag worked.
  runCommand({"chattr", "-a", probe});
  ::unlink(probe.c_str());
  if (set.first == 0) return "";
  return "chattr +a does not work in " + directory + " (" + set.second + ")";
}

bool waitForFile(const std::string& path, std::chrono::seconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (::access(path.c_str(), F_OK) != 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::string readErrorUntil(StartedRun& run, const std::string& text, std::chrono::seconds limit) {
  std::string read;
  auto deadline = std::chrono::steady_clock::now() + limit;
  // Stops once the text has arrived, at the deadline, or when the pipe closes or fails (n <= 0). A
  // poll that times out after 50 ms only rechecks the deadline.
  while (read.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd fd = {run.err, POLLIN, 0};
    if (::poll(&fd, 1, 50) <= 0) continue;
    char chunk[4096];
    ssize_t n = ::read(run.err, chunk, sizeof chunk);
    if (n <= 0) break;
    read.append(chunk, static_cast<std::size_t>(n));
  }
  return read;
}

std::string auditRowsStatement(int count, int width) {
  // With a width, SQLite's printf pads 'u' to that many characters (width 3 gives 'uuu'), and
  // dumpOfRows must build the same string.
  std::string user = width > 0 ? "printf('%." + std::to_string(width) + "c', 'u')" : "'user'";
  return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) +
         ") INSERT INTO EventAudit SELECT i, '2026-01-02 03:04:05', i, " + user + ", 'pc', 'logon' FROM n";
}

std::string dumpOfRows(int count, int width) {
  std::string user = width > 0 ? std::string(static_cast<std::size_t>(width), 'u') : "user";
  std::string lines = "AuditID\tAuditDate\tEventID\tWinUser\tWinComputer\tLogonUser\r\n";
  // Each line ends in CR LF, and AuditDate is written month first with slashes, matching the
  // timestamp auditRowsStatement seeds.
  for (int i = 1; i <= count; ++i) {
    lines += std::to_string(i) + "\t01/02/2026 03:04:05\t" + std::to_string(i) + "\t" + user + "\tpc\tlogon\r\n";
  }
  return lines;
}
