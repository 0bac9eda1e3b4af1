#pragma once

namespace sys {

// Takes the date and time forms from the user's locale (LC_TIME on POSIX);
// a locale that is not installed leaves the C locale's forms.
void useEnvironmentDateTimeLocale() noexcept;

}  // namespace sys
