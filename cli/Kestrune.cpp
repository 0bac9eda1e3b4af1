#include "cli/Arguments.h"
#include "cli/FrontEnd.h"
#include "sys/CommandLine.h"
#include "sys/Console.h"
#include "sys/Locale.h"

#include <exception>
#include <string>

int main(int argc, char** argv) {
  sys::prepareStandardStreams();
  sys::useEnvironmentDateTimeLocale();
  std::string title = sys::programTitle(sys::programPath(argc > 0 ? argv[0] : nullptr));
  try {
    return runKestrune(title, nonEmptyArguments(sys::commandLineArguments(argc, argv)));
  } catch (const std::exception& unreported) {
    sys::writeErrorLine(title + ": " + unreported.what());
  } catch (...) {
    sys::writeErrorLine(title + ": failure that could not be reported");
  }
  return kUnreported;
}
