/*
 * Builds, once per process, the description of which program the tests run, from environment
 * variables. That is either the native binary with build-time paths, or a Windows build under Wine
 * whose paths all come from the environment. Configuration errors are recorded as text rather than
 * thrown. The 32-bit capability check runs a script once and caches its answer.
 */
#include "support/Target.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Why this machine cannot run 32-bit programs, "" if it can: the answer of
// the scripts' own check.
std::string whyNo32BitRuns() {
  // The script's output, error included, becomes the reason shown when the check fails.
  FILE* check = ::popen("'" KESTRUNE_CAN_RUN_32BIT "' 2>&1", "r");
  if (check == nullptr) return "the check of 32-bit runs could not start";
  std::string said;
  char chunk[512];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, check)) > 0;) said.append(chunk, n);
  if (::pclose(check) == 0) return "";
  // Trailing newlines are dropped, and an exit with no output still gets a reason.
  said.erase(said.find_last_not_of('\n') + 1);
  return said.empty() ? "the check of 32-bit runs failed" : said;
}

Target fromEnvironment() {
  Target target;
  target.name = variable("KESTRUNE_TEST_TARGET");
  if (target.name.empty()) target.name = "native";
  target.path = "/usr/bin:/bin";
  if (target.name == "native") {
    target.program = {KESTRUNE_BINARY};
    target.sqliteOdbcDriver = SQLITE_ODBC_DRIVER;
    target.attachDbo = ATTACH_DBO_EXTENSION;
    return target;
  }
  if (target.name != "wine-x64" && target.name != "wine-x86") {
    target.misconfigured = "KESTRUNE_TEST_TARGET is native, wine-x64 or wine-x86, not " + target.name;
    return target;
  }
  // wine-x64 gives x64 and wine-x86 gives x86.
  target.arch = target.name.substr(target.name.find('-') + 1);
  std::string wine = variable("KESTRUNE_TEST_WINE");
  if (wine.empty()) wine = "wine";
  // For KESTRUNE_TEST_WINE=/opt/wine/bin/wine, PATH becomes /opt/wine/bin:/usr/bin:/bin.
  if (wine.find('/') != std::string::npos) target.path = wine.substr(0, wine.rfind('/')) + ":" + target.path;
  target.program = {wine, variable("KESTRUNE_TEST_EXE")};
  target.winePrefix = variable("KESTRUNE_TEST_WINEPREFIX");
  target.messageBoxText = variable("KESTRUNE_TEST_MESSAGE_BOX_TEXT");
  target.sqliteOdbcDriver = variable("KESTRUNE_TEST_SQLITE_ODBC_DRIVER");
  target.attachDbo = variable("KESTRUNE_TEST_ATTACH_DBO");
  for (auto [name, value] : {std::pair{"KESTRUNE_TEST_EXE", &target.program.back()},
                             std::pair{"KESTRUNE_TEST_WINEPREFIX", &target.winePrefix},
                             std::pair{"KESTRUNE_TEST_SQLITE_ODBC_DRIVER", &target.sqliteOdbcDriver},
                             std::pair{"KESTRUNE_TEST_ATTACH_DBO", &target.attachDbo}}) {
    // Only the first unset variable is reported.
    if (value->empty() && target.misconfigured.empty()) target.misconfigured = std::string(name) + " is not set";
  }
  return target;
}

}  // namespace

const Target& Target::current() {
  // The environment is read only on first use; later changes are not seen.
  static const Target target = fromEnvironment();
  return target;
}

const std::string& Target::whyItCannotRun() const {
  static const std::string always;
  // Only x86 targets run the check; every other target shares one empty string.
  if (arch != "x86") return always;
  static const std::string reason = whyNo32BitRuns();
  return reason;
}
