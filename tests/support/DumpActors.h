#pragma once

#include "support/KestruneFixture.h"

#include <cerrno>
#include <chrono>
#include <map>
#include <string>
#include <vector>

// For tests of the dump file among other actors: the fault shim
// (support/fault_shim.c) preloaded into a run, and the tools that set what
// a file keeps.

// A call the shim is to make fail (the how-manyth, from 1), or none.
struct Fault {
  std::string call;
  int at = 0;
  int error = EIO;
};

// A call the shim holds: at its first, it makes `mark` and waits until
// `release` exists.
struct Hold {
  std::string call, mark, release;
};

// The environment that preloads the shim, counting the calls on files under
// `directories` into `log` (when given).
std::map<std::string, std::string> shimEnvironment(const std::vector<std::string>& directories,
                                                   const std::string& log = "", const Fault& fault = {},
                                                   const Hold& hold = {});

// Why the shim cannot be preloaded into this build's binary, "" when it can.
std::string whyNoShim();

// The calls the log holds, by name.
std::map<std::string, int> loggedCalls(const std::string& log);

// Runs a command; its output, or a test failure naming it when it fails.
std::string runOrFail(const std::vector<std::string>& command);

// Why `chattr +a` does not work in `directory` (its filesystem keeps no
// such flags), "" when it does.
std::string whyNoAppendOnly(const std::string& directory);

// Waits until the file exists; false after `limit`.
bool waitForFile(const std::string& path, std::chrono::seconds limit = std::chrono::seconds(60));

// Reads the run's standard error until it holds `text`, or `limit` passes;
// what was read, which finish() then no longer sees.
std::string readErrorUntil(StartedRun& run, const std::string& text,
                           std::chrono::seconds limit = std::chrono::seconds(60));

// The statement that adds `count` audit rows, AuditID 1 onwards, and the
// file a dump of them is. Given a width, WinUser holds that many letters
// (for a table whose WinUser is text), so that a few rows make megabytes.
std::string auditRowsStatement(int count, int width = 0);
std::string dumpOfRows(int count, int width = 0);

// The audit table with a WinUser of text, for wide rows.
inline const char* kWideEventAudit =
    "CREATE TABLE EventAudit (AuditID bigint PRIMARY KEY, AuditDate datetime NOT NULL,"
    " EventID int NOT NULL, WinUser text, WinComputer varchar(15), LogonUser varchar(32))";

// The directory of a path with a slash.
inline std::string parentOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

constexpr unsigned kNobodyId = 65534;
