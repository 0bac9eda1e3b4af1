#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace base {

// One part of a date or time form: a literal text, a number, a name or a
// half-day marker.
struct DateTimePart {
  enum class Field { Literal, Year, Month, Day, Hour24, Hour12, Minute, Second, AmPm, AmPmLower, AmPmInitial,
                     MonthName, MonthAbbreviated, WeekdayName, WeekdayAbbreviated };
  Field field = Field::Literal;
  // A number of one digit is padded to two with `pad` ('0' or ' ') when
  // `twoDigits` is set; no form pads a number wider than that.
  bool twoDigits = false;
  char pad = 0;
  std::string literal;
};

using DateTimePattern = std::vector<DateTimePart>;

// Compile a locale's forms into patterns. A year is always written whole,
// whatever width the form gives it (%y, "yy"): dates in an audit trail must
// keep their century.

// A strftime-style form; `amPmTimeForm` is what %r stands for.
DateTimePattern compileStrftime(std::string_view form, std::string_view amPmTimeForm = "%I:%M:%S %p");

// A Windows format picture ("M/d/yyyy", "h:mm:ss tt").
DateTimePattern compilePicture(std::string_view picture);

// The long time form always shows two-digit seconds: a form without them
// gets them after the minutes, with the separator the form puts between
// hours and minutes (a form without minutes gets both after the hour).
DateTimePattern withSeconds(DateTimePattern time);

}  // namespace base
