#include "cli/FrontEnd.h"

#include "base/Failure.h"
#include "cli/CommandTable.h"
#include "cli/Usage.h"
#include "data/OrvaneDatabase.h"
#include "data/Settings.h"
#include "sys/Console.h"
#include "sys/DataSourceBitness.h"
#include "sys/ExceptionDisplay.h"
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

// The settings, with a line on standard error for each warning they give.
// Loading them cannot fail: a settings file that cannot be read is one of
// the warnings.
data::Settings loadedSettings(const std::string& title) {
  std::vector<std::string> warnings;
  data::Settings settings = data::loadSettings(warnings);
  for (const std::string& warning : warnings) sys::writeErrorLine(title + ": warning: " + warning);
  return settings;
}

// Opening the database never fails the run, so that every command word gets
// the outcome of its own:
// - a data source OrvaneCS that is not defined is said in an "Error: " line
//   of its own (with a hint where Windows has it for the other kind of
//   program), and nothing is opened;
// - any other failure while it is opened (the driver manager cannot be
//   asked, the login is refused, dbo.System or its column Rev cannot be
//   read) goes to the application's exception display.
// Either way the switch stays closed, so that a command that needs it fails
// on it, and that failure is reported as any other; a command that only
// sends statements connects anew and reports what it meets.
void openReportingFailures(data::OrvaneDatabase& database, const std::string& title) {
  try {
    if (!database.dataSourceDefined()) {
      sys::writeConsoleLine("Error: An Orvane database alias is not present.");
      if (auto hint = sys::dataSourceOfOtherBitness(data::kDataSource)) sys::writeErrorLine(title + ": " + *hint);
      return;
    }
    database.open();
  } catch (const base::Failure& failure) {
    sys::showException(title, failure.message());
  }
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
    data::Settings settings = loadedSettings(title);
    data::OrvaneDatabase database(settings);
    openReportingFailures(database, title);
    CommandHandler handler = findCommand(commandWord(arguments.front()));
    if (!handler) {
      ShowUsage();
      // Nothing was done: a scheduled task with a mistyped command word must
      // not look as if it had done its work.
      return kFailed;
    }
    handler(database, {arguments, settings, title});
  } catch (const base::Failure& failure) {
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
