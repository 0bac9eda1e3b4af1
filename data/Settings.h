#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace data {

// The settings of the database module and the dump.
struct Settings {
  std::string DatabaseUserName = "OrvaneProg";
  std::optional<std::string> DatabasePassword;
  // Seconds a login may take before it is given up, and a statement before
  // it is cancelled; 0 waits for ever. A login has a limit by default, so
  // that a server that never answers cannot hold a scheduled run for good.
  int DatabaseLoginTimeout = 15;
  int DatabaseQueryTimeout = 0;
  // The encoding the dump file is written in, as named by the user ("UTF-8",
  // "CP1250"); empty for the system's default. Checked by the dump.
  std::string DumpEncoding;
};

// Applies the lines "Name=Value" of a settings file to `settings`. Names
// are matched without regard to case, as in ODBC's ini files. Blank lines
// and lines starting with "#" or ";" are comments; blanks around names and
// values are ignored. Returns a warning for each line it cannot use, naming
// the file and the line; it never repeats a value or a line's text, only an
// unknown name made of letters alone (a mistyped setting).
std::vector<std::string> applySettingsText(std::string_view text, std::string_view fileName,
                                           Settings& settings);

// The settings as the environment and the settings file give them: the file
// named by KESTRUNE_SETTINGS, else the first of the default places that
// exists; the environment variables override the file. A file that others
// may write, or that belongs to neither the user running the tool nor the
// administrator, is not used, nor one holding a password that others may read;
// the warning says why and how to mend it. A byte-order mark at its
// start is skipped, and UTF-16 after one is read as such. Warnings go to
// `warnings`, their control characters escaped.
Settings loadSettings(std::vector<std::string>& warnings);

// The message for a login without a password: how to supply one.
std::string missingPasswordMessage();

}  // namespace data
