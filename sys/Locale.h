#pragma once

#include "base/DateTimeText.h"

namespace sys {

// Takes the date and time forms from the user's locale (LC_TIME on POSIX);
// a locale that is not installed leaves the C locale's forms.
void useEnvironmentDateTimeLocale() noexcept;

// The platform's default date-time text of the locale the process runs in
// (LC_TIME on POSIX, the user's locale on Windows).
base::DateTimeFormat localeDateTimeFormat();

}  // namespace sys
