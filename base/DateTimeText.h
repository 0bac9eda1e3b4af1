#pragma once

#include <array>
#include <cstdint>
#include <optional>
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
// the time is midnight, one blank and the long time form. The forms are
// compiled once into a pattern, and where every part of it has a fixed width
// into a layout that a value's numbers are written into, so that formatting
// a value allocates nothing beyond the output it writes to.
class DateTimeFormat {
 public:
  // From strftime-style forms. A two-digit year (%y) is written with four
  // digits: dates in an audit trail must keep their century.
  static DateTimeFormat fromStrftime(std::string_view dateForm, std::string_view timeForm,
                                     LocaleNames names, std::string_view amPmTimeForm = "%I:%M:%S %p");

  // From Windows format pictures ("M/d/yyyy", "h:mm:ss tt"). A year of one
  // or two digits ("y", "yy") is written with four, as above.
  static DateTimeFormat fromPicture(std::string_view datePicture, std::string_view timePicture,
                                    LocaleNames names);

  // The most bytes write() puts down for any value.
  std::size_t longest() const { return longest_; }
  // Writes the text of `value` at `out`, which has room for longest() bytes;
  // returns the end of the text.
  char* write(char* out, const DateTime& value) const;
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

  DateTimeFormat(Pattern date, Pattern time, LocaleNames names);

 private:
  // The text of a pattern whose every part is as wide for one value as for
  // any other, as the usual forms are ("%m/%d/%Y %H:%M:%S"): copied whole,
  // then each number or half-day marker written into its place.
  struct Layout {
    // The numbers a value's text is made of, in two digits each.
    enum class Part { Century, YearOfCentury, Month, Day, Hour24, Hour12, Minute, Second, Marker };
    struct Slot {
      std::uint32_t offset;
      Part part;
      Field marker;        // for a marker: which form of it
      const char* digits;  // for a number: its two digits, from "00" (or " 0") to "99"
    };
    std::string text;
    std::vector<Slot> slots;
  };
  std::optional<Layout> layoutOf(const Pattern& pattern) const;
  std::size_t longestOf(const Pattern& pattern) const;
  std::string_view marker(Field field, int hour) const;
  char* writePattern(char* out, const Pattern& pattern, const DateTime& value) const;

  Pattern date_, time_;
  LocaleNames names_;
  std::string amLower_, pmLower_;
  std::size_t longest_ = 0;
  // The date alone, and the date, a blank and the time; none when a part
  // varies in width (a name, a number without padding).
  std::optional<Layout> dateLayout_, dateTimeLayout_;
};

}  // namespace base
