#include "sys/Locale.h"

namespace sys {

// The date and time forms are read from the user's locale when they are needed.
void useEnvironmentDateTimeLocale() noexcept {}

}  // namespace sys
