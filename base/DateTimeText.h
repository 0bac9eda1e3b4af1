#pragma once

#include "base/DateTimePattern.h"

#include <array>
#include <cstdint>
#include <cstring>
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

  // The text of `value` with its time, even at midnight, written at `out`
  // (room for longest()), and where its parts stand: what a writer that
  // keeps the text of a day and hour needs (DateTimeWriter).
  struct Layout {
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    std::size_t length = 0;      // of the whole text
    std::size_t dateLength = 0;  // of the date alone, the text at midnight
    // Where the minutes and the seconds stand, when each is one two-digit
    // number with a leading zero; npos otherwise.
    std::size_t minute = npos, second = npos;
  };
  Layout writeWithTime(char* out, const DateTime& value) const;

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
  char* writeSteps(char* out, const Step* first, const Step* last, const DateTime& value) const;
  char* writeSteps(char* out, const Steps& steps, const DateTime& value) const {
    return writeSteps(out, steps.data(), steps.data() + steps.size(), value);
  }

  std::string pool_;  // every literal and name, with room to read a whole word past the last
  std::vector<Text> names_;
  Steps date_, dateTime_;  // the date alone, and the date, a blank and the time
  std::size_t longest_ = 0;
};

// Writes the texts of a format, fast for runs of values of the same day and
// hour, as an audit trail's are: the text of the day and hour is kept, and
// only the minutes and seconds are written in. The format's own steps write
// the first value of each day and hour, and any value whose text has no
// fixed place for its minutes and seconds.
class DateTimeWriter {
 public:
  explicit DateTimeWriter(DateTimeFormat format);

  // The room write() needs for any value (see DateTimeFormat::longest()).
  std::size_t longest() const { return text_.size(); }

  // Writes the text of `value` at `out`, which has room for longest() bytes;
  // returns the end of the text.
  char* write(char* out, const DateTime& value) {
    if (value.hour == hour_ && value.day == day_ && value.month == month_ && value.year == year_ &&
        static_cast<unsigned>(value.minute) < 60 && static_cast<unsigned>(value.second) < 60) {
      if (length_ <= kCopied) {
        std::memcpy(out, text_.data(), kCopied);
      } else {
        std::memcpy(out, text_.data(), length_);
      }
      if (value.hour == 0 && value.minute == 0 && value.second == 0) return out + dateLength_;
      std::memcpy(out + minute_, kTwoDigitNumbers + 2 * value.minute, 2);
      std::memcpy(out + second_, kTwoDigitNumbers + 2 * value.second, 2);
      return out + length_;
    }
    return writeNew(out, value);
  }

  // Whether the text last written was all ASCII (false when it may not
  // have been).
  bool wroteAscii() const { return ascii_; }

 private:
  // Texts up to this long are copied as a block of this size.
  static constexpr std::size_t kCopied = 32;
  static constexpr char kTwoDigitNumbers[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "4041424344454647484950515253545556575859";

  char* writeNew(char* out, DateTime value);

  DateTimeFormat format_;
  std::string text_;  // of the day and hour kept, with room for any text
  int year_ = 0, month_ = 0, day_ = 0, hour_ = -1;  // the day and hour kept; an hour of -1 for none
  std::size_t length_ = 0, dateLength_ = 0, minute_ = 0, second_ = 0;
  bool ascii_ = true;
};

}  // namespace base
