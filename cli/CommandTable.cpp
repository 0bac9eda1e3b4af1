#include "cli/CommandTable.h"

#include "audit/AuditDump.h"
#include "audit/AuditSwitch.h"

namespace {

struct Command {
  std::string_view word;
  CommandHandler handler;
};

constexpr Command kCommands[] = {
    {"/startaudit", StartAudit},
    {"/stopaudit", StopAudit},
    {"/dumpaudit", DumpAudit},
};

}  // namespace

std::string commandWord(std::string_view argument) {
  std::string word(argument);
  for (char& c : word) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return word;
}

CommandHandler findCommand(std::string_view word) {
  for (const Command& command : kCommands) {
    if (command.word == word) return command.handler;
  }
  return nullptr;
}
