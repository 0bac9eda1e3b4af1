#include "sys/ExceptionDisplay.h"

#include "base/ProgramTitle.h"
#include "sys/Console.h"

#include <string>

namespace sys {

// There is no desktop to show a box on: the display is one line on standard
// error, captioned like the box would be.
void showException(std::string_view title, std::string_view message) noexcept {
  try {
    std::string line(title);
    line.append(": ").append(base::withFullStop(message));
    writeErrorLine(line);
  } catch (...) {
    writeErrorLine(message);
  }
}

}  // namespace sys
