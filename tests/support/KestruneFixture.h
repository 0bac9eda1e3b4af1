#pragma once

#include "support/LeftBehind.h"
#include "support/Target.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

// What one run of the kestrune binary left behind.
struct RunResult {
  int status = -1;  // 128 + the signal for a run a signal ended
  int signal = 0;   // the signal that ended the run, 0 if it exited
  std::string out;
  std::string err;
};

enum class StandardOutput { Pipe, Closed, Full };

struct RunOptions {
  StandardOutput output = StandardOutput::Pipe;
  std::string workingDirectory;       // the test's directory when empty
  bool unprivileged = false;          // as user nobody when the tests run as root
  std::map<std::string, std::string> environment;  // added to, or replacing, the defaults
};

// A run of the binary that has been started and not yet waited for.
struct StartedRun {
  int pid = -1;
  int out = -1, err = -1;  // read ends of its standard output and error
};

// A throwaway data source "OrvaneCS" on the SQLite ODBC driver, with dbo
// attached and dbo.System seeded, and a way to run the real binary against
// it with a clean environment. The binary is the target's (Target.h): this
// build's kestrune, or a Windows build's Kestrune.exe under Wine, whose
// tests are skipped where this machine cannot run it.
class KestruneTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  RunResult run(const std::vector<std::string>& arguments, const RunOptions& options = {});
  // Runs a shell script with the binary as $0, in the same environment.
  RunResult runShell(const std::string& script, const RunOptions& options = {});
  // As run(), in two halves, so that a test can act while the binary runs.
  StartedRun start(const std::vector<std::string>& arguments, const RunOptions& options = {});
  RunResult finish(StartedRun& started);

  // Statements and queries on the database that stands in for dbo. A query
  // answers one line per row, columns joined by "|", NULL as "NULL".
  void dbo(const std::string& sql);
  std::string query(const std::string& sql);
  // The same, with the database attached as the schema dbo, as the data
  // source sees it: names are written as on SQL Server, dbo.System.
  void dboAsSchema(const std::string& sql);
  std::string queryAsSchema(const std::string& sql);

  // Writes odbc.ini with the given data source name.
  void defineDataSource(const std::string& name);

  std::string path(const std::string& name) const { return directory_ + "/" + name; }
  // The name the binary gives itself on standard error.
  std::string programName() const { return underWine_ ? "Kestrune" : "kestrune"; }
  static std::string readFile(const std::string& path);
  static void writeFile(const std::string& path, const std::string& text);

  // The audit table with the columns StartAudit gives it, empty; or with
  // `rows` rows of made-up events (a million make a dump of some 60 MB).
  void createEventAudit();
  void fillEventAudit(int rows);

  // What runs left in the test directory besides the fixture's own files
  // (the data source's and the database's) and `kept` (see LeftBehind.h).
  Names filesLeft(const Names& kept = {}) const;

  std::string directory_;
  // How the binary is started, and what its environment adds to the defaults.
  std::vector<std::string> program_;
  std::map<std::string, std::string> environment_;
  // Under Wine the binary ends its console lines with CR LF; the suites
  // written for Linux see them as LF unless a test asks for them as they are.
  bool underWine_ = false;
  bool keepLineBreaks_ = false;

 private:
  RunResult spawn(std::vector<std::string> argv, const RunOptions& options);
  StartedRun startSpawn(std::vector<std::string> argv, const RunOptions& options);
};
