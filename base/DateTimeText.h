#pragma once

#include "base/DateTimePattern.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace base {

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
// the time is midnight, one blank and the long time form, which always shows
// seconds. The patterns are turned once into steps that write a value's
// text without allocating.
class DateTimeFormat {
 public:
  DateTimeFormat(const DateTimePattern& date, const DateTimePattern& time, LocaleNames names);

  // From strftime-style forms (LC_TIME's D_FMT, T_FMT and T_FMT_AMPM).
  static DateTimeFormat fromStrftime(std::string_view dateForm, std::string_view timeForm, LocaleNames names,
                                     std::string_view amPmTimeForm = "%I:%M:%S %p");
  // From Windows format pictures ("M/d/yyyy", "h:mm:ss tt").
  static DateTimeFormat fromPicture(std::string_view datePicture, std::string_view timePicture,
                                    LocaleNames names);

  // The room write() needs for any value: the longest text and a little
  // more, which write() may fill with bytes beyond the text's end.
  std::size_t longest() const { return longest_; }
  // Writes the text of `value` at `out`, which has room for longest() bytes;
  // returns the end of the text.
  char* write(char* out, const DateTime& value) const;
  std::string text(const DateTime& value) const;

 private:
  // One step of writing a text: a literal or a name (bytes of the pool), or
  // a number of the value.
  enum class Op : std::uint8_t { Literal, Number, TwoDigits, TwoDigitsBlank, Year, Marker, MonthName, WeekdayName };
  enum class Number : std::uint8_t { Month, Day, Hour24, Hour12, Minute, Second };
  struct Text {
    std::uint16_t offset = 0;  // in pool_
    std::uint16_t length = 0;
  };
  struct Step {
    Op op = Op::Literal;
    Number number = Number::Month;  // for the numbers
    std::uint16_t first = 0;        // for the names and markers: the first of theirs in names_
    Text literal;                   // for a literal
  };
  using Steps = std::vector<Step>;

  Text addText(std::string_view text);
  Steps compile(const DateTimePattern& pattern);
  std::size_t longestOf(const Steps& steps) const;
  char* writeText(char* out, Text text) const;
  char* writeSteps(char* out, const Steps& steps, const DateTime& value) const;

  std::string pool_;  // every literal and name, with room to read a whole word past the last
  std::vector<Text> names_;
  Steps date_, dateTime_;  // the date alone, and the date, a blank and the time
  std::size_t longest_ = 0;
};

}  // namespace base
