/*
 * Copies an environment variable's value into a string; unset and empty both give nullopt.
 */
#include "sys/SettingsFiles.h"

#include <cstdlib>

namespace sys {

std::optional<std::string> environmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

}  // namespace sys
