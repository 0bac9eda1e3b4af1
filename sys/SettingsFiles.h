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
  bool readableByOthers = false;  // someone besides the owner may read it
};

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
