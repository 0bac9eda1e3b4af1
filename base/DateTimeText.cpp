#include "base/DateTimeText.h"

#include "base/AsciiCase.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>

namespace base {
namespace {

using Field = DateTimeFormat::Field;
using Token = DateTimeFormat::Token;
using Pattern = DateTimeFormat::Pattern;

void addLiteral(Pattern& pattern, std::string_view text) {
  if (!pattern.empty() && pattern.back().field == Field::Literal) {
    pattern.back().literal.append(text);
  } else {
    pattern.push_back(Token{Field::Literal, 0, 0, std::string(text)});
  }
}

void compileStrftime(Pattern& pattern, std::string_view form, std::string_view amPmTimeForm, int depth) {
  auto number = [&](Field field, char flag, char defaultPad, int width) {
    char pad = flag == '-' ? 0 : flag == '_' ? ' ' : flag == '0' ? '0' : defaultPad;
    pattern.push_back(Token{field, pad, width, {}});
  };
  auto nested = [&](std::string_view inner) {
    if (depth < 4) compileStrftime(pattern, inner, amPmTimeForm, depth + 1);
  };
  for (std::size_t i = 0; i < form.size(); ++i) {
    if (form[i] != '%' || i + 1 == form.size()) {
      addLiteral(pattern, form.substr(i, 1));
      continue;
    }
    char flag = 0;
    char c = form[++i];
    if ((c == '-' || c == '_' || c == '0' || c == '^' || c == '#') && i + 1 < form.size()) {
      flag = c;
      c = form[++i];
    }
    if ((c == 'E' || c == 'O') && i + 1 < form.size()) c = form[++i];  // alternative numerals: not used
    switch (c) {
      case 'd': number(Field::Day, flag, '0', 2); break;
      case 'e': number(Field::Day, flag, ' ', 2); break;
      case 'm': number(Field::Month, flag, '0', 2); break;
      case 'Y':
      case 'y':
      case 'G': number(Field::Year, flag, 0, 0); break;
      case 'H': number(Field::Hour24, flag, '0', 2); break;
      case 'k': number(Field::Hour24, flag, ' ', 2); break;
      case 'I': number(Field::Hour12, flag, '0', 2); break;
      case 'l': number(Field::Hour12, flag, ' ', 2); break;
      case 'M': number(Field::Minute, flag, '0', 2); break;
      case 'S': number(Field::Second, flag, '0', 2); break;
      case 'p': pattern.push_back(Token{Field::AmPm, 0, 0, {}}); break;
      case 'P': pattern.push_back(Token{Field::AmPmLower, 0, 0, {}}); break;
      case 'b':
      case 'h': pattern.push_back(Token{Field::MonthAbbreviated, 0, 0, {}}); break;
      case 'B': pattern.push_back(Token{Field::MonthName, 0, 0, {}}); break;
      case 'a': pattern.push_back(Token{Field::WeekdayAbbreviated, 0, 0, {}}); break;
      case 'A': pattern.push_back(Token{Field::WeekdayName, 0, 0, {}}); break;
      case 'D': nested("%m/%d/%Y"); break;
      case 'F': nested("%Y-%m-%d"); break;
      case 'T': nested("%H:%M:%S"); break;
      case 'R': nested("%H:%M"); break;
      case 'r': nested(amPmTimeForm); break;
      case 'n': addLiteral(pattern, "\n"); break;
      case 't': addLiteral(pattern, "\t"); break;
      case '%': addLiteral(pattern, "%"); break;
      default:
        // A conversion no date or time form of a locale is known to use.
        addLiteral(pattern, form.substr(i - (flag ? 2 : 1), flag ? 3 : 2));
        break;
    }
  }
}

void compilePicture(Pattern& pattern, std::string_view picture) {
  for (std::size_t i = 0; i < picture.size();) {
    char c = picture[i];
    if (c == '\'') {  // quoted literal; '' inside stands for one quote
      std::size_t j = i + 1;
      std::string literal;
      while (j < picture.size()) {
        if (picture[j] == '\'' && j + 1 < picture.size() && picture[j + 1] == '\'') {
          literal.push_back('\'');
          j += 2;
        } else if (picture[j] == '\'') {
          ++j;
          break;
        } else {
          literal.push_back(picture[j++]);
        }
      }
      addLiteral(pattern, literal);
      i = j;
      continue;
    }
    std::size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    auto number = [&](Field field) {
      pattern.push_back(Token{field, run >= 2 ? '0' : char(0), run >= 2 ? 2 : 0, {}});
    };
    switch (c) {
      case 'd':
        if (run <= 2) number(Field::Day);
        else pattern.push_back(Token{run == 3 ? Field::WeekdayAbbreviated : Field::WeekdayName, 0, 0, {}});
        break;
      case 'M':
        if (run <= 2) number(Field::Month);
        else pattern.push_back(Token{run == 3 ? Field::MonthAbbreviated : Field::MonthName, 0, 0, {}});
        break;
      case 'y': pattern.push_back(Token{Field::Year, 0, 0, {}}); break;
      case 'h': number(Field::Hour12); break;
      case 'H': number(Field::Hour24); break;
      case 'm': number(Field::Minute); break;
      case 's': number(Field::Second); break;
      case 't': pattern.push_back(Token{run == 1 ? Field::AmPmInitial : Field::AmPm, 0, 0, {}}); break;
      case 'g': break;  // the era: not shown
      default: addLiteral(pattern, picture.substr(i, run)); break;
    }
    i += run;
  }
}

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

// The widest a number gets: ten digits and a sign, then a pad of at most
// this many characters.
constexpr int kLongestDigits = 11;
constexpr int kWidestPad = 8;

// In decimal, padded on the left to `width` characters with `pad` unless
// that is 0.
char* writeNumber(char* out, int value, char pad, int width) {
  if (value >= 10 && value < 100 && width <= 2) {
    std::memcpy(out, kTwoDigits + 2 * value, 2);
    return out + 2;
  }
  if (value >= 0 && value < 10 && width <= 2) {
    if (pad != 0 && width == 2) *out++ = pad;
    *out++ = static_cast<char>('0' + value);
    return out;
  }
  char digits[16];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  (void)ec;
  int length = static_cast<int>(end - digits);
  if (pad != 0 && width > length) {
    int pads = std::min(width - length, kWidestPad);
    std::memset(out, pad, static_cast<std::size_t>(pads));
    out += pads;
  }
  std::memcpy(out, digits, static_cast<std::size_t>(length));
  return out + length;
}

char* writeText(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

template <std::size_t N>
std::size_t longestOf(const std::array<std::string, N>& names) {
  std::size_t longest = 0;
  for (const std::string& name : names) longest = std::max(longest, name.size());
  return longest;
}

}  // namespace

DateTimeFormat DateTimeFormat::fromPicture(std::string_view datePicture, std::string_view timePicture,
                                           LocaleNames names) {
  Pattern date, time;
  compilePicture(date, datePicture);
  compilePicture(time, timePicture);
  return DateTimeFormat(std::move(date), std::move(time), std::move(names));
}

DateTimeFormat DateTimeFormat::fromStrftime(std::string_view dateForm, std::string_view timeForm,
                                            LocaleNames names, std::string_view amPmTimeForm) {
  Pattern date, time;
  compileStrftime(date, dateForm, amPmTimeForm, 0);
  compileStrftime(time, timeForm, amPmTimeForm, 0);
  return DateTimeFormat(std::move(date), std::move(time), std::move(names));
}

DateTimeFormat::DateTimeFormat(Pattern date, Pattern time, LocaleNames names)
    : date_(std::move(date)), time_(std::move(time)), names_(std::move(names)) {
  amLower_ = asciiLowered(names_.am);
  pmLower_ = asciiLowered(names_.pm);
  longest_ = longestOf(date_) + 1 + longestOf(time_);
  dateLayout_ = layoutOf(date_);
  Pattern dateTime = date_;
  dateTime.push_back(Token{Field::Literal, 0, 0, " "});
  dateTime.insert(dateTime.end(), time_.begin(), time_.end());
  dateTimeLayout_ = layoutOf(dateTime);
}

std::size_t DateTimeFormat::longestOf(const Pattern& pattern) const {
  std::size_t longest = 0;
  for (const Token& t : pattern) {
    switch (t.field) {
      case Field::Literal: longest += t.literal.size(); break;
      case Field::Year:
      case Field::Month:
      case Field::Day:
      case Field::Hour24:
      case Field::Hour12:
      case Field::Minute:
      case Field::Second: longest += kLongestDigits + kWidestPad; break;
      case Field::AmPm:
      case Field::AmPmLower: longest += std::max(names_.am.size(), names_.pm.size()); break;
      case Field::AmPmInitial: longest += 1; break;
      case Field::MonthName: longest += base::longestOf(names_.months); break;
      case Field::MonthAbbreviated: longest += base::longestOf(names_.monthsAbbreviated); break;
      case Field::WeekdayName: longest += base::longestOf(names_.weekdays); break;
      case Field::WeekdayAbbreviated: longest += base::longestOf(names_.weekdaysAbbreviated); break;
    }
  }
  return longest;
}

std::optional<DateTimeFormat::Layout> DateTimeFormat::layoutOf(const Pattern& pattern) const {
  Layout layout;
  auto place = [&layout](Layout::Part part, const char* digits) {
    layout.slots.push_back({static_cast<std::uint32_t>(layout.text.size()), part, Field::Literal, digits});
    layout.text.append(2, '0');
  };
  for (const Token& t : pattern) {
    Layout::Part part;
    switch (t.field) {
      case Field::Literal: layout.text.append(t.literal); continue;
      case Field::Year:
        // Years 1000 to 9999 only, checked when written: no padding shows.
        if (t.width > 4) return std::nullopt;
        place(Layout::Part::Century, kTwoDigits);
        place(Layout::Part::YearOfCentury, kTwoDigits);
        continue;
      case Field::AmPm:
      case Field::AmPmLower:
      case Field::AmPmInitial: {
        std::string_view am = marker(t.field, 0), pm = marker(t.field, 12);
        if (am.size() != pm.size()) return std::nullopt;
        layout.slots.push_back(
            {static_cast<std::uint32_t>(layout.text.size()), Layout::Part::Marker, t.field, nullptr});
        layout.text.append(am);
        continue;
      }
      case Field::Month: part = Layout::Part::Month; break;
      case Field::Day: part = Layout::Part::Day; break;
      case Field::Hour24: part = Layout::Part::Hour24; break;
      case Field::Hour12: part = Layout::Part::Hour12; break;
      case Field::Minute: part = Layout::Part::Minute; break;
      case Field::Second: part = Layout::Part::Second; break;
      default: return std::nullopt;  // names vary in width
    }
    // Values below 100, checked when written, in two places.
    if (t.width != 2 || (t.pad != '0' && t.pad != ' ')) return std::nullopt;
    place(part, t.pad == '0' ? kTwoDigits : kTwoDigitsBlank);
  }
  return layout;
}

std::string_view DateTimeFormat::marker(Field field, int hour) const {
  bool am = hour < 12;
  switch (field) {
    case Field::AmPmLower: return am ? amLower_ : pmLower_;
    case Field::AmPmInitial: return std::string_view(am ? names_.am : names_.pm).substr(0, 1);
    default: return am ? names_.am : names_.pm;
  }
}

char* DateTimeFormat::write(char* out, const DateTime& v) const {
  bool midnight = v.hour == 0 && v.minute == 0 && v.second == 0;
  const std::optional<Layout>& layout = midnight ? dateLayout_ : dateTimeLayout_;
  auto twoDigits = [](int n) { return n >= 0 && n < 100; };
  if (layout && v.year >= 1000 && v.year <= 9999 && twoDigits(v.month) && twoDigits(v.day) &&
      twoDigits(v.hour) && twoDigits(v.minute) && twoDigits(v.second)) {
    const int parts[] = {v.year / 100, v.year % 100, v.month, v.day, v.hour, (v.hour + 11) % 12 + 1,
                         v.minute, v.second};
    std::memcpy(out, layout->text.data(), layout->text.size());
    for (const Layout::Slot& slot : layout->slots) {
      if (slot.part == Layout::Part::Marker) {
        writeText(out + slot.offset, marker(slot.marker, v.hour));
      } else {
        std::memcpy(out + slot.offset, slot.digits + 2 * parts[static_cast<int>(slot.part)], 2);
      }
    }
    return out + layout->text.size();
  }
  out = writePattern(out, date_, v);
  if (!midnight) {
    *out++ = ' ';
    out = writePattern(out, time_, v);
  }
  return out;
}

void DateTimeFormat::append(std::string& out, const DateTime& value) const {
  std::size_t start = out.size();
  out.resize(start + longest_);
  char* end = write(out.data() + start, value);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

std::string DateTimeFormat::text(const DateTime& value) const {
  std::string out;
  append(out, value);
  return out;
}

char* DateTimeFormat::writePattern(char* out, const Pattern& pattern, const DateTime& v) const {
  auto index = [](int value, int size) {
    return static_cast<std::size_t>(value < 0 ? 0 : value >= size ? size - 1 : value);
  };
  auto weekdayOf = [&v] {
    using namespace std::chrono;
    year_month_day ymd{year{v.year}, month{static_cast<unsigned>(v.month)},
                       day{static_cast<unsigned>(v.day)}};
    return static_cast<int>(std::chrono::weekday{sys_days{ymd}}.c_encoding());
  };
  for (const Token& t : pattern) {
    switch (t.field) {
      case Field::Literal: out = writeText(out, t.literal); break;
      case Field::Year: out = writeNumber(out, v.year, t.pad, t.width); break;
      case Field::Month: out = writeNumber(out, v.month, t.pad, t.width); break;
      case Field::Day: out = writeNumber(out, v.day, t.pad, t.width); break;
      case Field::Hour24: out = writeNumber(out, v.hour, t.pad, t.width); break;
      case Field::Hour12: out = writeNumber(out, (v.hour + 11) % 12 + 1, t.pad, t.width); break;
      case Field::Minute: out = writeNumber(out, v.minute, t.pad, t.width); break;
      case Field::Second: out = writeNumber(out, v.second, t.pad, t.width); break;
      case Field::AmPm:
      case Field::AmPmLower:
      case Field::AmPmInitial: out = writeText(out, marker(t.field, v.hour)); break;
      case Field::MonthName: out = writeText(out, names_.months[index(v.month - 1, 12)]); break;
      case Field::MonthAbbreviated: out = writeText(out, names_.monthsAbbreviated[index(v.month - 1, 12)]); break;
      case Field::WeekdayName: out = writeText(out, names_.weekdays[index(weekdayOf(), 7)]); break;
      case Field::WeekdayAbbreviated:
        out = writeText(out, names_.weekdaysAbbreviated[index(weekdayOf(), 7)]);
        break;
    }
  }
  return out;
}

}  // namespace base
