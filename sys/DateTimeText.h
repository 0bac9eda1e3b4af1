#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace sys {

// A calendar date and time of day; fractions of a second never show.
struct DateTime {
  int year = 0, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
};

// The names a locale gives to months, weekdays and the half-day markers.
struct LocaleNames {
  std::array<std::string, 12> months, monthsAbbreviated;
  std::array<std::string, 7> weekdays, weekdaysAbbreviated;  // from Sunday
  std::string am, pm;
};

// The platform's default date-time text: the short date form, then, unless
// the time is midnight, one blank and the long time form. The forms are
// compiled once into a pattern so that formatting a value allocates nothing
// beyond the output it appends to.
class DateTimeFormat {
 public:
  // The forms of the locale the process runs in (LC_TIME on POSIX, the
  // user's locale on Windows).
  static DateTimeFormat fromLocale();

  // From strftime-style forms. A two-digit year (%y) is written with four
  // digits: dates in an audit trail must keep their century.
  static DateTimeFormat fromStrftime(std::string_view dateForm, std::string_view timeForm,
                                     LocaleNames names, std::string_view amPmTimeForm = "%I:%M:%S %p");

  // From Windows format pictures ("M/d/yyyy", "h:mm:ss tt"). A year of one
  // or two digits ("y", "yy") is written with four, as above.
  static DateTimeFormat fromPicture(std::string_view datePicture, std::string_view timePicture,
                                    LocaleNames names);

  void append(std::string& out, const DateTime& value) const;
  std::string text(const DateTime& value) const;

  enum class Field { Literal, Year, Month, Day, Hour24, Hour12, Minute, Second, AmPm, AmPmLower, AmPmInitial,
                     MonthName, MonthAbbreviated, WeekdayName, WeekdayAbbreviated };
  struct Token {
    Field field = Field::Literal;
    char pad = 0;       // '0', ' ' or 0 for none
    int width = 0;      // padded to this many characters
    std::string literal;
  };
  using Pattern = std::vector<Token>;

  DateTimeFormat(Pattern date, Pattern time, LocaleNames names)
      : date_(std::move(date)), time_(std::move(time)), names_(std::move(names)) {}

 private:
  void appendPattern(std::string& out, const Pattern& pattern, const DateTime& value) const;

  Pattern date_, time_;
  LocaleNames names_;
};

}  // namespace sys
