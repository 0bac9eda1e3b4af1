#include "cli/FrontEnd.h"

#include "base/Failure.h"
#include "cli/CommandTable.h"
#include "cli/Usage.h"
#include "data/DataMod.h"
#include "sys/Console.h"
#include "sys/Interruption.h"

#include <stdexcept>

namespace {

// A failure of the console itself ends the run: there is nowhere left to
// report it but standard error.
[[noreturn]] void unreportable(const base::Failure& console, const std::string& lost) {
  std::string message = std::string("standard output cannot be written (") + console.message() + ")";
  if (!lost.empty()) message += "; the failure was: " + lost;
  throw std::runtime_error(message);
}

}  // namespace

ExitStatus runKestrune(const std::string& title, const std::vector<std::string>& arguments) {
  if (arguments.empty()) {
    try {
      ShowUsage();
    } catch (const base::Failure& console) {
      unreportable(console, "");
    }
    return kCompleted;
  }
  try {
    sys::writeConsoleLine("Kestrune " KESTRUNE_VERSION ": Orvane usage audit administration");
    TfrmDataMod frmDataMod(title);
    if (CommandHandler handler = findCommand(commandWord(arguments.front()))) {
      handler(frmDataMod, arguments);
    } else {
      ShowUsage();
    }
    frmDataMod.tblSystem.close();
  } catch (const base::Failure& failure) {
    // The module has been freed by now, discarding any row left in edit mode.
    // A failure that an interruption caused is not reported: the run ends by it.
    sys::endIfInterrupted();
    std::string line = std::string("Error: ") + failure.message();
    try {
      sys::writeConsoleLine(line);
    } catch (const base::Failure& console) {
      unreportable(console, line);
    }
    return kFailed;
  }
  return kCompleted;
}
