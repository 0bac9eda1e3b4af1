/*
 * Looks a command word up in a fixed table of three words and their handlers, after commandWord
 * has lower-cased the first argument.
 */
#include "cli/CommandTable.h"

#include "audit/AuditDump.h"
#include "audit/AuditSwitch.h"
#include "base/AsciiCase.h"

namespace {

struct Command {
  std::string_view word;
  CommandHandler handler;
};

// The words are stored lower-case because findCommand compares exactly, so "/StartAudit" matches
// only once commandWord has lowered it.
constexpr Command kCommands[] = {
    {"/startaudit", StartAudit},
    {"/stopaudit", StopAudit},
    {"/dumpaudit", DumpAudit},
};

}  // namespace

std::string commandWord(std::string_view argument) { return base::asciiLowered(argument); }

CommandHandler findCommand(std::string_view word) {
  for (const Command& command : kCommands) {
    if (command.word == word) return command.handler;
  }
  return nullptr;
}
