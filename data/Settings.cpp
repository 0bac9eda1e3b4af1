#include "data/Settings.h"

#include "base/AsciiCase.h"
#include "base/ByteOrderMark.h"
#include "base/ControlCharacters.h"
#include "base/Failure.h"
#include "sys/SettingsFiles.h"

#include <algorithm>
#include <charconv>

namespace data {
namespace {

constexpr const char* kUserNameVariable = "KESTRUNE_DATABASE_USER";
constexpr const char* kPasswordVariable = "KESTRUNE_DATABASE_PASSWORD";
constexpr const char* kLoginTimeoutVariable = "KESTRUNE_DATABASE_LOGIN_TIMEOUT";
constexpr const char* kQueryTimeoutVariable = "KESTRUNE_DATABASE_QUERY_TIMEOUT";
constexpr const char* kDumpEncodingVariable = "KESTRUNE_DUMP_ENCODING";
constexpr const char* kSettingsFileVariable = "KESTRUNE_SETTINGS";

std::string_view trimmed(std::string_view text) {
  const char* blanks = " \t\r";
  std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

constexpr unsigned kLongestTimeout = 2073600;

// A number of seconds: decimal digits only, leading zeros allowed, at most
// 24 days, so that the value fits every driver's attribute.
std::optional<int> seconds(std::string_view text) {
  unsigned value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || value > kLongestTimeout) return std::nullopt;
  return static_cast<int>(value);
}

// Sets a timeout from its text; a warning, and the value kept, when the
// text is no number of seconds.
void applySeconds(std::string_view text, int& setting, const std::string& where, std::string_view name,
                  std::vector<std::string>& warnings) {
  if (std::optional<int> value = seconds(text)) {
    setting = *value;
  } else {
    warnings.push_back(where + std::string(name) + " is not a number of seconds from 0 to " +
                       std::to_string(kLongestTimeout) + "; " + std::to_string(setting) + " is used");
  }
}

// Whether a name that is no setting's may be repeated in its warning. A
// mistyped setting ("DumpEncodng") is letters alone; anything else on the
// left of a "=" may be part of a secret: a password pasted on a line of its
// own, or "DatabasePassword: ..." written with a colon.
bool mayBeShown(std::string_view name) {
  constexpr std::size_t kLongestShownName = 32;
  return !name.empty() && name.size() <= kLongestShownName && std::all_of(name.begin(), name.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
         });
}

// Why a settings file may not be used, as the end of the warning that
// names it; "" when it may. A file that someone else may write, or that
// another user owns (who may make it writable at any time), is refused
// whatever it holds: its writer chooses the login, the timeouts and the
// dump's encoding, and may add a password. One that others may only read
// is refused when it holds a password.
std::string whyNotUsed(const sys::SettingsFileText& file, const Settings& fromFile, const std::string& path) {
  if (file.foreignOwner) {
    return "belongs to another user; it is not used (make it your own: " + sys::howToMakePrivate(path) + ")";
  }
  if (file.writableByOthers) {
    return "can be written by others; it is not used (make it writable by its owner only: " +
           sys::howToMakePrivate(path) + ")";
  }
  if (fromFile.DatabasePassword && file.readableByOthers) {
    return "holds a password but can be read by others; it is not used (make it readable by its owner only: " +
           sys::howToMakePrivate(path) + ")";
  }
  return "";
}

}  // namespace

std::vector<std::string> applySettingsText(std::string_view text, std::string_view fileName,
                                           Settings& settings) {
  std::vector<std::string> warnings;
  int number = 0;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = trimmed(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;

    std::string where = std::string(fileName) + ", line " + std::to_string(number) + ": ";
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      warnings.push_back(where + "not of the form Name=Value; ignored");
      continue;
    }
    std::string_view name = trimmed(line.substr(0, equals));
    std::string_view value = trimmed(line.substr(equals + 1));
    auto is = [name](std::string_view known) { return base::equalIgnoringAsciiCase(name, known); };
    if (is("DatabaseUserName")) {
      if (!value.empty()) settings.DatabaseUserName = value;
    } else if (is("DatabasePassword")) {
      if (value.empty()) {
        settings.DatabasePassword.reset();
      } else {
        settings.DatabasePassword = std::string(value);
      }
    } else if (is("DatabaseLoginTimeout")) {
      if (!value.empty()) applySeconds(value, settings.DatabaseLoginTimeout, where, "DatabaseLoginTimeout", warnings);
    } else if (is("DatabaseQueryTimeout")) {
      if (!value.empty()) applySeconds(value, settings.DatabaseQueryTimeout, where, "DatabaseQueryTimeout", warnings);
    } else if (is("DumpEncoding")) {
      settings.DumpEncoding = value;
    } else if (mayBeShown(name)) {
      warnings.push_back(where + "unknown setting '" + std::string(name) + "'; ignored");
    } else {
      warnings.push_back(where + "unknown setting; ignored");
    }
  }
  return warnings;
}

Settings loadSettings(std::vector<std::string>& warnings) {
  Settings settings;
  std::optional<std::string> named = sys::environmentValue(kSettingsFileVariable);
  std::vector<std::string> candidates = named ? std::vector<std::string>{*named}
                                              : sys::defaultSettingsFiles();
  for (const std::string& path : candidates) {
    std::optional<sys::SettingsFileText> file;
    try {
      file = sys::readSettingsFile(path);
    } catch (const base::Failure& failure) {
      warnings.push_back("settings file " + path + " cannot be read: " + failure.message());
      break;
    }
    if (!file) {
      if (named) warnings.push_back("settings file " + path + " named by " + kSettingsFileVariable + " does not exist");
      continue;
    }
    Settings fromFile;
    std::vector<std::string> fileWarnings = applySettingsText(base::utf8OfMarkedText(file->text), path, fromFile);
    if (std::string why = whyNotUsed(*file, fromFile, path); !why.empty()) {
      warnings.push_back("settings file " + path + " " + why);
      break;
    }
    warnings.insert(warnings.end(), fileWarnings.begin(), fileWarnings.end());
    settings = std::move(fromFile);
    break;
  }
  if (auto user = sys::environmentValue(kUserNameVariable)) settings.DatabaseUserName = *user;
  if (auto password = sys::environmentValue(kPasswordVariable)) settings.DatabasePassword = *password;
  if (auto timeout = sys::environmentValue(kLoginTimeoutVariable)) {
    applySeconds(*timeout, settings.DatabaseLoginTimeout, "", kLoginTimeoutVariable, warnings);
  }
  if (auto timeout = sys::environmentValue(kQueryTimeoutVariable)) {
    applySeconds(*timeout, settings.DatabaseQueryTimeout, "", kQueryTimeoutVariable, warnings);
  }
  if (auto encoding = sys::environmentValue(kDumpEncodingVariable)) settings.DumpEncoding = *encoding;
  // What a file or its name holds reaches the terminal as text only.
  for (std::string& warning : warnings) warning = base::withControlsEscaped(warning);
  return settings;
}

std::string missingPasswordMessage() {
  std::string places;
  for (const std::string& path : sys::defaultSettingsFiles()) {
    places += (places.empty() ? "" : " or ") + path;
  }
  return std::string("No database password is set: put a line DatabasePassword=... in the "
                     "settings file (") +
         kSettingsFileVariable + ", else " + places + ") or set the environment variable " +
         kPasswordVariable;
}

}  // namespace data
