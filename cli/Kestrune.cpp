#include "cli/Arguments.h"
#include "cli/FrontEnd.h"
#include "sys/Console.h"
#include "sys/ExceptionDisplay.h"
#include "sys/Locale.h"

#include <exception>
#include <string>

int main(int argc, char** argv) {
  sys::prepareStandardStreams();
  sys::useEnvironmentDateTimeLocale();
  std::string title = sys::programTitle(argc > 0 && argv[0] != nullptr ? argv[0] : "Kestrune");
  try {
    return runKestrune(title, nonEmptyArguments(argc, argv));
  } catch (const std::exception& unreported) {
    sys::writeErrorLine(title + ": " + unreported.what());
  } catch (...) {
    sys::writeErrorLine(title + ": failure that could not be reported");
  }
  return kUnreported;
}
