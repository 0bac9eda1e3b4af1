#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace sys {

// The places a settings file is looked for when none is named, most
// personal first.
std::vector<std::string> defaultSettingsFiles();

struct SettingsFileText {
  std::string text;
  // Who else may reach it: besides its owner (and the system itself, and on
  // Windows its administrators), someone may read it; may write it; its
  // owner is neither the user running the tool nor the administrator.
  bool readableByOthers = false;
  bool writableByOthers = false;
  bool foreignOwner = false;
};

// How the user makes the file private to its owner, as a command to run
// ("chmod 600 PATH"); for a file that another user owns, how the user makes
// it their own first.
std::string howToMakePrivate(const std::string& path);

// The most a settings file may hold: a few lines, with room to spare.
constexpr std::size_t kLongestSettingsFile = 64 * 1024;

// Why a settings file is refused.
constexpr const char* kNotARegularFile = "not a regular file";
constexpr const char* kLargerThanTheLongest = "larger than 64 KiB";

// Reads a settings file; nullopt when there is no file of that name. Other
// failures raise an IoFailure, and a Failure when the name is no regular
// file (a pipe, which might never end, or a device) or the file holds more
// than kLongestSettingsFile bytes.
std::optional<SettingsFileText> readSettingsFile(const std::string& path);

// The value of an environment variable, nullopt when unset or empty.
std::optional<std::string> environmentValue(const char* name);

}  // namespace sys
