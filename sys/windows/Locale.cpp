#include "sys/Locale.h"

#include "sys/windows/Wide.h"

namespace sys {
namespace {

std::string localeText(LCTYPE item) {
  wchar_t text[128];
  int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, item, text, 128);
  return length > 1 ? narrowed(std::wstring_view(text, static_cast<std::size_t>(length - 1))) : std::string();
}

}  // namespace

// The date and time forms are read from the user's locale when they are needed.
void useEnvironmentDateTimeLocale() noexcept {}

// The user's short date and long time forms, as the system's own date and
// time texts use them.
base::DateTimeFormat localeDateTimeFormat() {
  base::LocaleNames names;
  for (int i = 0; i < 12; ++i) {
    names.months[static_cast<std::size_t>(i)] = localeText(static_cast<LCTYPE>(LOCALE_SMONTHNAME1 + i));
    names.monthsAbbreviated[static_cast<std::size_t>(i)] =
        localeText(static_cast<LCTYPE>(LOCALE_SABBREVMONTHNAME1 + i));
  }
  // Windows counts the days from Monday, the names here from Sunday.
  for (int i = 0; i < 7; ++i) {
    auto day = static_cast<std::size_t>((i + 1) % 7);
    names.weekdays[day] = localeText(static_cast<LCTYPE>(LOCALE_SDAYNAME1 + i));
    names.weekdaysAbbreviated[day] = localeText(static_cast<LCTYPE>(LOCALE_SABBREVDAYNAME1 + i));
  }
  names.am = localeText(LOCALE_S1159);
  names.pm = localeText(LOCALE_S2359);
  return base::DateTimeFormat::fromPicture(localeText(LOCALE_SSHORTDATE), localeText(LOCALE_STIMEFORMAT), std::move(names));
}

}  // namespace sys
