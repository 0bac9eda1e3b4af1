/*
 * Writes dates and times from compiled patterns. DateTimeFormat turns DateTimePattern parts into
 * Steps. It keeps every literal and locale name in one string pool, addressed by 16-bit offset and
 * length, and fixes longest_, the room any write needs. write() uses the date steps at midnight
 * and the date-time steps otherwise. DateTimeWriter::writeNew formats into a scratch buffer and
 * keeps the year, month, day, hour and the positions of the minutes and seconds, or sets hour_ to
 * -1 when those positions are not fixed.
 */
#include "base/DateTimeText.h"

#include "base/AsciiCase.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <chrono>
#include <cstring>
#include <limits>

namespace base {
namespace {

using Field = DateTimePart::Field;

// "00" to "99".
constexpr char kTwoDigits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// " 0" to " 9", then "10" to "99": two digits padded with a blank.
constexpr char kTwoDigitsBlank[] =
    " 0 1 2 3 4 5 6 7 8 9101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The most characters any number of a value takes: "-2147483648". No number
// is padded beyond two characters, so padding never adds to this.
constexpr std::size_t kLongestNumber = 11;

// Texts up to this long are copied as one word of this size, so a text may
// be followed by that many bytes of whatever; the pool ends with that many
// spare bytes to read, and the room write() asks for with as many to write.
constexpr std::size_t kWord = 8;

// Where the constructor puts the names in names_: each marker form as its
// morning and afternoon text, then the month names, then the weekdays.
constexpr std::uint16_t kMarkers = 0, kMarkersLower = 2, kMarkerInitials = 4, kMonths = 6,
                        kMonthsAbbreviated = 18, kWeekdays = 30, kWeekdaysAbbreviated = 37, kNames = 44;

char* writeNumber(char* out, int value) { return std::to_chars(out, out + kLongestNumber, value).ptr; }

[[gnu::always_inline]] inline char* writeTwoDigits(char* out, int value, const char* digits) {
  // Values outside 0 to 99 are written whole, not read from the table: 123 gives "123" and -5
  // gives "-5".
  if (value < 0 || value >= 100) return writeNumber(out, value);
  std::memcpy(out, digits + 2 * value, 2);
  return out + 2;
}

int weekdayOf(const DateTime& v) {
  using namespace std::chrono;
  // The weekday is computed from the civil date; c_encoding gives 0 for Sunday through 6 for
  // Saturday, which is used as the index into the seven names.
  year_month_day ymd{year{v.year}, month{static_cast<unsigned>(v.month)}, day{static_cast<unsigned>(v.day)}};
  return static_cast<int>(weekday{sys_days{ymd}}.c_encoding());
}

// The position of a value in a list of `size` names, kept inside the list.
int clamped(int value, int size) { return value < 0 ? 0 : value >= size ? size - 1 : value; }

}  // namespace

DateTimeFormat DateTimeFormat::fromStrftime(std::string_view dateForm, std::string_view timeForm, LocaleNames names,
                                            std::string_view amPmTimeForm) {
  return DateTimeFormat(compileStrftime(dateForm, amPmTimeForm), compileStrftime(timeForm, amPmTimeForm),
                        std::move(names));
}

DateTimeFormat DateTimeFormat::fromPicture(std::string_view datePicture, std::string_view timePicture,
                                           LocaleNames names) {
  return DateTimeFormat(compilePicture(datePicture), compilePicture(timePicture), std::move(names));
}

DateTimeFormat::DateTimeFormat(const DateTimePattern& date, const DateTimePattern& time, LocaleNames names) {
  // The six marker texts are the morning and afternoon names as given, then lowercased in ASCII
  // only, then their first characters, in the order the kMarker offsets expect.
  const std::string amLower = asciiLowered(names.am), pmLower = asciiLowered(names.pm);
  for (std::string_view name : {std::string_view(names.am), std::string_view(names.pm), std::string_view(amLower),
                                std::string_view(pmLower), std::string_view(names.am).substr(0, 1),
                                std::string_view(names.pm).substr(0, 1)}) {
    names_.push_back(addText(name));
  }
  for (const auto* list : {&names.months, &names.monthsAbbreviated}) {
    for (const std::string& name : *list) names_.push_back(addText(name));
  }
  for (const auto* list : {&names.weekdays, &names.weekdaysAbbreviated}) {
    for (const std::string& name : *list) names_.push_back(addText(name));
  }
  // The fixed offsets hold only if the lists add up to 44 names: twelve months and seven weekdays
  // in each form.
  assert(names_.size() == kNames);

  DateTimePattern dateTime = date;
  // The date-time form is the date, one space, and then the time with seconds.
  dateTime.push_back({Field::Literal, false, 0, " "});
  const DateTimePattern longTime = withSeconds(time);
  dateTime.insert(dateTime.end(), longTime.begin(), longTime.end());
  date_ = compile(date);
  dateTime_ = compile(dateTime);
  // These spare bytes let writeText copy a full word even for a short text at the end of the pool.
  pool_.append(kWord, '\0');
  // The added kWord is room for writeText's over-copy of a short text past its end.
  longest_ = std::max(longestOf(date_), longestOf(dateTime_)) + kWord;
}

DateTimeFormat::Text DateTimeFormat::addText(std::string_view text) {
  constexpr std::size_t kMost = std::numeric_limits<std::uint16_t>::max();
  // Offsets and lengths are 16-bit, so a text that would reach past 65535 bytes of pool is cut
  // there.
  text = text.substr(0, std::min(text.size(), kMost - std::min(pool_.size(), kMost)));  // no locale's are that long
  Text added{static_cast<std::uint16_t>(pool_.size()), static_cast<std::uint16_t>(text.size())};
  pool_.append(text);
  return added;
}

DateTimeFormat::Steps DateTimeFormat::compile(const DateTimePattern& pattern) {
  Steps steps;
  auto number = [&steps](const DateTimePart& part, Number number) {
    // twoDigits with a ' ' pad writes a blank-padded pair, with any other pad a zero-padded pair;
    // without twoDigits the plain number is written.
    Op op = !part.twoDigits ? Op::Number : part.pad == ' ' ? Op::TwoDigitsBlank : Op::TwoDigits;
    steps.push_back({op, number, 0, {}});
  };
  // Number::Month fills the field a name step does not use, so writeSteps' lookup of numbers[]
  // stays in range.
  auto names = [&steps](Op op, std::uint16_t first) { steps.push_back({op, Number::Month, first, {}}); };
  for (const DateTimePart& part : pattern) {
    switch (part.field) {
      case Field::Literal:
        if (!part.literal.empty()) steps.push_back({Op::Literal, Number::Month, 0, addText(part.literal)});
        break;
      case Field::Year: steps.push_back({Op::Year, Number::Month, 0, {}}); break;
      case Field::Month: number(part, Number::Month); break;
      case Field::Day: number(part, Number::Day); break;
      case Field::Hour24: number(part, Number::Hour24); break;
      case Field::Hour12: number(part, Number::Hour12); break;
      case Field::Minute: number(part, Number::Minute); break;
      case Field::Second: number(part, Number::Second); break;
      case Field::AmPm: names(Op::Marker, kMarkers); break;
      case Field::AmPmLower: names(Op::Marker, kMarkersLower); break;
      case Field::AmPmInitial: names(Op::Marker, kMarkerInitials); break;
      case Field::MonthName: names(Op::MonthName, kMonths); break;
      case Field::MonthAbbreviated: names(Op::MonthName, kMonthsAbbreviated); break;
      case Field::WeekdayName: names(Op::WeekdayName, kWeekdays); break;
      case Field::WeekdayAbbreviated: names(Op::WeekdayName, kWeekdaysAbbreviated); break;
    }
  }
  return steps;
}

std::size_t DateTimeFormat::longestOf(const Steps& steps) const {
  auto longestName = [this](std::uint16_t first, int count) {
    std::size_t longest = 0;
    for (int i = 0; i < count; ++i) longest = std::max<std::size_t>(longest, names_[first + i].length);
    return longest;
  };
  std::size_t longest = 0;
  for (const Step& step : steps) {
    switch (step.op) {
      case Op::Literal: longest += step.literal.length; break;
      case Op::Number:
      case Op::TwoDigits:
      case Op::TwoDigitsBlank:
      case Op::Year: longest += kLongestNumber; break;
      // Each name step takes the room of the longest name in its list: 2 markers, 12 months or 7
      // weekdays.
      case Op::Marker: longest += longestName(step.first, 2); break;
      case Op::MonthName: longest += longestName(step.first, 12); break;
      case Op::WeekdayName: longest += longestName(step.first, 7); break;
    }
  }
  return longest;
}

char* DateTimeFormat::writeText(char* out, Text text) const {
  const char* from = pool_.data() + text.offset;
  // A short text is copied as one whole word, which may read past it in the pool and write up to
  // kWord bytes past it. out advances only by the real length, so the next write covers the
  // surplus.
  if (text.length <= kWord) {
    std::memcpy(out, from, kWord);
  } else {
    std::memcpy(out, from, text.length);
  }
  return out + text.length;
}

char* DateTimeFormat::write(char* out, const DateTime& value) const {
  // At exactly 00:00:00 only the date is written.
  bool midnight = value.hour == 0 && value.minute == 0 && value.second == 0;
  return writeSteps(out, midnight ? date_ : dateTime_, value);
}

DateTimeFormat::Layout DateTimeFormat::writeWithTime(char* out, const DateTime& value) const {
  Layout layout;
  // The date alone is written first only to learn its length. The full text then overwrites it,
  // since the date-time steps begin with the same date steps.
  layout.dateLength = static_cast<std::size_t>(writeSteps(out, date_, value) - out);
  int minutes = 0, seconds = 0;
  char* end = out;
  for (const Step& step : dateTime_) {
    if (step.op == Op::TwoDigits && step.number == Number::Minute) {
      layout.minute = static_cast<std::size_t>(end - out);
      ++minutes;
    } else if (step.op == Op::TwoDigits && step.number == Number::Second) {
      layout.second = static_cast<std::size_t>(end - out);
      ++seconds;
    } else if (step.number == Number::Minute || step.number == Number::Second) {
      minutes = seconds = 2;  // a number of other width
    }
    end = writeSteps(end, &step, &step + 1, value);
  }
  // Positions are given only for exactly one zero-padded two-digit minute and one such second. A
  // missing one, a second one, or one of another width makes both npos.
  if (minutes != 1 || seconds != 1) layout.minute = layout.second = Layout::npos;
  layout.length = static_cast<std::size_t>(end - out);
  return layout;
}

char* DateTimeFormat::writeSteps(char* out, const Step* first, const Step* last, const DateTime& v) const {
  // The 12-hour value maps 0 to 12 and 13 to 1: (0 + 11) % 12 + 1 = 12 and (13 + 11) % 12 + 1 = 1.
  const int numbers[] = {v.month, v.day, v.hour, (v.hour + 11) % 12 + 1, v.minute, v.second};
  for (const Step* at = first; at != last; ++at) {
    const Step& step = *at;
    int n = numbers[static_cast<int>(step.number)];
    switch (step.op) {
      case Op::Literal: out = writeText(out, step.literal); break;
      case Op::TwoDigits: out = writeTwoDigits(out, n, kTwoDigits); break;
      case Op::TwoDigitsBlank: out = writeTwoDigits(out, n, kTwoDigitsBlank); break;
      case Op::Number: out = writeNumber(out, n); break;
      case Op::Year:
        // A four-digit year is written as two pairs from the table; any other year, such as 999 or
        // 12345, goes through to_chars.
        if (v.year < 1000 || v.year > 9999) {
          out = writeNumber(out, v.year);
          break;
        }
        out = writeTwoDigits(out, v.year / 100, kTwoDigits);
        out = writeTwoDigits(out, v.year % 100, kTwoDigits);
        break;
      // Hours 0 to 11 take the first name of the pair and 12 onwards the second.
      case Op::Marker: out = writeText(out, names_[step.first + (v.hour < 12 ? 0 : 1)]); break;
      case Op::MonthName: out = writeText(out, names_[step.first + clamped(v.month - 1, 12)]); break;
      case Op::WeekdayName: out = writeText(out, names_[step.first + clamped(weekdayOf(v), 7)]); break;
    }
  }
  return out;
}

std::string DateTimeFormat::text(const DateTime& value) const {
  // The string is sized to longest_, which includes the over-copy room, and then cut to the
  // written length.
  std::string out(longest_, '\0');
  out.resize(static_cast<std::size_t>(write(out.data(), value) - out.data()));
  return out;
}

DateTimeWriter::DateTimeWriter(DateTimeFormat format)
    : format_(std::move(format)), text_(std::max(format_.longest(), kCopied), '\0') {}

char* DateTimeWriter::writeNew(char* out, DateTime value) {
  DateTimeFormat::Layout layout = format_.writeWithTime(text_.data(), value);
  // A midnight value keeps only the date part of the scratch text, as write() does.
  std::size_t length = value.hour == 0 && value.minute == 0 && value.second == 0 ? layout.dateLength : layout.length;
  // Whether any text of this day and hour may need more than ASCII.
  ascii_ = std::all_of(text_.data(), text_.data() + layout.length,
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  // The time of a day and hour is written in only where the minutes and
  // seconds of every value stand in the same place.
  bool keep = layout.minute != DateTimeFormat::Layout::npos && value.minute >= 0 && value.minute < 60 &&
              value.second >= 0 && value.second < 60;
  if (keep) {
    year_ = value.year, month_ = value.month, day_ = value.day, hour_ = value.hour;
    length_ = layout.length, dateLength_ = layout.dateLength, minute_ = layout.minute, second_ = layout.second;
  } else {
    // An hour_ of -1 leaves no day and hour kept.
    hour_ = -1;
  }
  // Only `length` bytes are copied from the scratch text, so out gets no over-copy here.
  std::memcpy(out, text_.data(), length);
  return out + length;
}

}  // namespace base
