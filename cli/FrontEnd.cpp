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
    // Creating the module does not fail here: it reports a missing data
    // source with an "Error: " line of its own and any other failure
    // through the exception display, and leaves tblSystem closed. The
    // command runs all the same; one that needs the database then fails on
    // the closed table, which is reported below.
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
    // Deliberately not 0, although the line above already says what failed:
    // a script or scheduler that runs the tool must be able to tell a failed
    // command from a completed one by the exit status alone.
    return kFailed;
  }
  return kCompleted;
}
