#pragma once

#include "data/Settings.h"

#include <string>
#include <vector>

// What a command is given besides the database.
struct CommandInput {
  // The command-line arguments that are not empty, the command word first.
  const std::vector<std::string>& arguments;
  const data::Settings& settings;
  // What the tool's own messages on standard error begin with.
  const std::string& title;
};
