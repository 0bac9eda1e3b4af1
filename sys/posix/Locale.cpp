/*
 * Reads the month and weekday names, the am/pm words and the date and time forms of the process's
 * LC_TIME locale through nl_langinfo, and builds a DateTimeFormat from them. Until
 * useEnvironmentDateTimeLocale sets LC_TIME from the environment, the C locale's names are what is
 * read.
 */
#include "sys/Locale.h"

#include <clocale>
#include <langinfo.h>

namespace sys {

void useEnvironmentDateTimeLocale() noexcept { std::setlocale(LC_TIME, ""); }

// The process's LC_TIME locale, as set from the environment at start-up.
base::DateTimeFormat localeDateTimeFormat() {
  base::LocaleNames names;
  for (int i = 0; i < 12; ++i) {
    names.months[static_cast<std::size_t>(i)] = nl_langinfo(static_cast<nl_item>(MON_1 + i));
    names.monthsAbbreviated[static_cast<std::size_t>(i)] = nl_langinfo(static_cast<nl_item>(ABMON_1 + i));
  }
  for (int i = 0; i < 7; ++i) {
    names.weekdays[static_cast<std::size_t>(i)] = nl_langinfo(static_cast<nl_item>(DAY_1 + i));
    names.weekdaysAbbreviated[static_cast<std::size_t>(i)] = nl_langinfo(static_cast<nl_item>(ABDAY_1 + i));
  }
  names.am = nl_langinfo(AM_STR);
  names.pm = nl_langinfo(PM_STR);
  std::string dateForm = nl_langinfo(D_FMT);
  std::string timeForm = nl_langinfo(T_FMT);
  // The 12-hour time form is passed apart from the 24-hour T_FMT one.
  std::string amPmForm = nl_langinfo(T_FMT_AMPM);
  return base::DateTimeFormat::fromStrftime(dateForm, timeForm, std::move(names), amPmForm);
}

}  // namespace sys
