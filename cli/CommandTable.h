#pragma once

#include "audit/CommandInput.h"
#include "data/OrvaneDatabase.h"

#include <string>
#include <string_view>

using CommandHandler = void (*)(data::OrvaneDatabase& database, const CommandInput& input);

// The command word: the first argument with "A" to "Z" lower-cased and
// every other character as it is.
std::string commandWord(std::string_view argument);

// The handler whose command word equals `word` exactly; nullptr for none.
CommandHandler findCommand(std::string_view word);
