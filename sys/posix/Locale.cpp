#include "sys/Locale.h"

#include <clocale>

namespace sys {

void useEnvironmentDateTimeLocale() noexcept { std::setlocale(LC_TIME, ""); }

}  // namespace sys
