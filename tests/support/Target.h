#pragma once

#include <string>
#include <vector>

// The program the suites run, as CTest chooses it for each test through the
// environment (see tests/CMakeLists.txt):
//   KESTRUNE_TEST_TARGET       native (the default), wine-x64 or wine-x86
//   KESTRUNE_TEST_EXE          the Windows build's Kestrune.exe
//   KESTRUNE_TEST_WINE         the command that starts it under Wine; when it
//                              is a path, its folder comes first on the runs'
//                              PATH, so that a script's `wine` is the same
//   KESTRUNE_TEST_WINEPREFIX   the Wine prefix
//   KESTRUNE_TEST_MESSAGE_BOX_TEXT  the build's message_box_text.exe
//   KESTRUNE_TEST_SQLITE_ODBC_DRIVER, KESTRUNE_TEST_ATTACH_DBO
//                              the SQLite ODBC driver and its dbo extension,
//                              of the program's own kind (by default this
//                              machine's, which the native binary loads)
struct Target {
  std::string name;  // native, wine-x64 or wine-x86
  std::string arch;  // x64 or x86 under Wine, empty for the native binary
  std::vector<std::string> program;  // what a run starts, before its arguments
  std::string path;  // the runs' PATH
  std::string winePrefix, messageBoxText;
  std::string sqliteOdbcDriver, attachDbo;
  // What the environment left out or got wrong, "" when nothing.
  std::string misconfigured;

  bool underWine() const { return !arch.empty(); }
  // Why this machine cannot run the program, "" when it can.
  const std::string& whyItCannotRun() const;

  static const Target& current();
};

// The Windows build under test, by the names its suites use.
#define KESTRUNE_WINDOWS_ARCH (Target::current().arch)
#define KESTRUNE_WINEPREFIX (Target::current().winePrefix)
#define KESTRUNE_WINDOWS_MESSAGE_BOX_TEXT (Target::current().messageBoxText)
