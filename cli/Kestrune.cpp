#include "cli/Arguments.h"
#include "cli/FrontEnd.h"
#include "odbc/Cancellation.h"
#include "sys/CommandLine.h"
#include "sys/Console.h"
#include "sys/Interruption.h"
#include "sys/Locale.h"
#include "sys/Process.h"

#include <exception>
#include <string>

// An interruption ends the run by its signal once the command has unwound,
// whatever it came to; it is not reported as a failure.
int main(int argc, char** argv) {
  sys::keepMemoryFromOtherProcesses();
  sys::watchInterruptions(odbc::cancelStatementsInFlight);
  sys::prepareStandardStreams();
  sys::useEnvironmentDateTimeLocale();
  std::string title = sys::programTitle(sys::programPath(argc > 0 ? argv[0] : nullptr));
  try {
    ExitStatus status = runKestrune(title, nonEmptyArguments(sys::commandLineArguments(argc, argv)));
    sys::endIfInterrupted();
    return status;
  } catch (const std::exception& unreported) {
    sys::endIfInterrupted();
    sys::writeErrorLine(title + ": " + unreported.what());
  } catch (...) {
    sys::endIfInterrupted();
    sys::writeErrorLine(title + ": failure that could not be reported");
  }
  return kUnreported;
}
