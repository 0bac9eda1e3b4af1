#include "data/Settings.h"

#include "base/ByteOrderMark.h"
#include "base/ControlCharacters.h"
#include "base/Failure.h"
#include "sys/SettingsFiles.h"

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

// A number of seconds: decimal digits only, leading zeros allowed, at most
// 24 days, so that the value fits every driver's attribute.
std::optional<int> seconds(std::string_view text) {
  while (text.size() > 1 && text.front() == '0') text.remove_prefix(1);
  if (text.empty() || text.size() > 7) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > 2073600) return std::nullopt;
  return value;
}

// Sets a timeout from its text; a warning, and the value kept, when the
// text is no number of seconds.
void applySeconds(std::string_view text, int& setting, const std::string& where, std::string_view name,
                  std::vector<std::string>& warnings) {
  if (std::optional<int> value = seconds(text)) {
    setting = *value;
  } else {
    warnings.push_back(where + std::string(name) + " is not a number of seconds from 0 to 2073600; " +
                       std::to_string(setting) + " is used");
  }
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
    if (name == "DatabaseUserName") {
      if (!value.empty()) settings.DatabaseUserName = value;
    } else if (name == "DatabasePassword") {
      if (value.empty()) {
        settings.DatabasePassword.reset();
      } else {
        settings.DatabasePassword = std::string(value);
      }
    } else if (name == "DatabaseLoginTimeout" || name == "DatabaseQueryTimeout") {
      int& setting = name == "DatabaseLoginTimeout" ? settings.DatabaseLoginTimeout : settings.DatabaseQueryTimeout;
      if (!value.empty()) applySeconds(value, setting, where, name, warnings);
    } else if (name == "DumpEncoding") {
      settings.DumpEncoding = value;
    } else {
      // Said without the value: the line might hold a mistyped password.
      warnings.push_back(where + "unknown setting '" + std::string(name) + "'; ignored");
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
    if (fromFile.DatabasePassword && file->readableByOthers) {
      warnings.push_back("settings file " + path +
                         " holds a password but can be read by others; it is not used "
                         "(make it readable by its owner only: " + sys::howToMakePrivate(path) + ")");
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
