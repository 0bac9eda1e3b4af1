#pragma once

#include <string>
#include <string_view>
#include <vector>

class TfrmDataMod;

using CommandHandler = void (*)(TfrmDataMod&, const std::vector<std::string>& arguments);

// The command word: the first argument with "A" to "Z" lower-cased and
// every other character as it is.
std::string commandWord(std::string_view argument);

// The handler whose command word equals `word` exactly; nullptr for none.
CommandHandler findCommand(std::string_view word);
