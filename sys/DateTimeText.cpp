/*
 * Compiles a date form and a time form into lists of tokens. A form is written either as strftime
 * conversions or as a picture of letter runs, and each token is a literal or a numeric or named
 * field. appendPattern renders a DateTime by walking the tokens, taking the month, weekday and
 * AM/PM text from the locale names the format was built with. append adds a space and then the
 * time part only when the hour, minute or second is nonzero. Adjacent literal text is merged into
 * a single token.
 */
#include "sys/DateTimeText.h"

#include "sys/AsciiCase.h"

#include <charconv>
#include <chrono>

namespace sys {
namespace {

using Field = DateTimeFormat::Field;
using Token = DateTimeFormat::Token;
using Pattern = DateTimeFormat::Pattern;

// Writes value in decimal, padded on the left with pad up to width characters; pad 0 means no
// padding. 7 with '0' and width 2 gives "07", and 2024 with width 2 stays "2024".
void appendNumber(std::string& out, int value, char pad, int width) {
  char digits[16];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  (void)ec;
  int length = static_cast<int>(end - digits);
  if (pad != 0) out.append(static_cast<std::size_t>(width > length ? width - length : 0), pad);
  out.append(digits, end);
}

void addLiteral(Pattern& pattern, std::string_view text) {
  // Joins a preceding literal, so "a%%b" becomes the single literal "a%b".
  if (!pattern.empty() && pattern.back().field == Field::Literal) {
    pattern.back().literal.append(text);
  } else {
    pattern.push_back(Token{Field::Literal, 0, 0, std::string(text)});
  }
}

void compileStrftime(Pattern& pattern, std::string_view form, std::string_view amPmTimeForm, int depth) {
  // Flag '-' drops the padding, '_' pads with spaces and '0' with zeros, while '^' and '#' keep
  // the default. On day 5, "%-d" gives "5" and "%e" gives " 5".
  auto number = [&](Field field, char flag, char defaultPad, int width) {
    char pad = flag == '-' ? 0 : flag == '_' ? ' ' : flag == '0' ? '0' : defaultPad;
    pattern.push_back(Token{field, pad, width, {}});
  };
  auto nested = [&](std::string_view inner) {
    // Composite conversions expand recursively, and beyond depth 4 the inner form is dropped, so
    // an amPmTimeForm that contains %r cannot recurse without end.
    if (depth < 4) compileStrftime(pattern, inner, amPmTimeForm, depth + 1);
  };
  for (std::size_t i = 0; i < form.size(); ++i) {
    // A lone % at the end of the form is kept as a literal.
    if (form[i] != '%' || i + 1 == form.size()) {
      addLiteral(pattern, form.substr(i, 1));
      continue;
    }
    char flag = 0;
    char c = form[++i];
    // A flag needs a character after it: a trailing "%-" is treated as the conversion '-' and
    // copied as "%-" by the default case.
    if ((c == '-' || c == '_' || c == '0' || c == '^' || c == '#') && i + 1 < form.size()) {
      flag = c;
      c = form[++i];
    }
    // The E and O modifiers are skipped, so "%Ey" prints as "%y" does.
    if ((c == 'E' || c == 'O') && i + 1 < form.size()) c = form[++i];  // alternative numerals: not used
    switch (c) {
      case 'd': number(Field::Day, flag, '0', 2); break;
      case 'e': number(Field::Day, flag, ' ', 2); break;
      case 'm': number(Field::Month, flag, '0', 2); break;
      case 'Y':
      case 'y':
      // %y and %G print the full year, as %Y does; width 0 means no flag ever pads it.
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
        // Within quotes, two quote characters give one: 'o''clock' gives o'clock. A quote that is
        // never closed runs to the end of the picture.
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
    // A picture is read in runs of one repeated letter, and the length of the run selects the
    // form.
    std::size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    auto number = [&](Field field) {
      // One letter gives an unpadded number, and two or more give zero padding to width 2: "d" on
      // day 5 gives "5", "dd" gives "05".
      pattern.push_back(Token{field, run >= 2 ? '0' : char(0), run >= 2 ? 2 : 0, {}});
    };
    switch (c) {
      case 'd':
        // "ddd" gives the abbreviated weekday name and "dddd" or longer the full name; "MMM" and
        // "MMMM" work the same way for months.
        if (run <= 2) number(Field::Day);
        else pattern.push_back(Token{run == 3 ? Field::WeekdayAbbreviated : Field::WeekdayName, 0, 0, {}});
        break;
      case 'M':
        if (run <= 2) number(Field::Month);
        else pattern.push_back(Token{run == 3 ? Field::MonthAbbreviated : Field::MonthName, 0, 0, {}});
        break;
      // A run of y of any length prints the full year, so "yy" also prints all its digits.
      case 'y': pattern.push_back(Token{Field::Year, 0, 0, {}}); break;
      case 'h': number(Field::Hour12); break;
      case 'H': number(Field::Hour24); break;
      case 'm': number(Field::Minute); break;
      case 's': number(Field::Second); break;
      // "t" gives the first character of the marker, and "tt" or longer gives the whole marker.
      case 't': pattern.push_back(Token{run == 1 ? Field::AmPmInitial : Field::AmPm, 0, 0, {}}); break;
      case 'g': break;  // the era: not shown
      // Any other run, separators included, is copied as it stands: "dd/MM" keeps the "/".
      default: addLiteral(pattern, picture.substr(i, run)); break;
    }
    i += run;
  }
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

void DateTimeFormat::append(std::string& out, const DateTime& value) const {
  appendPattern(out, date_, value);
  // A value at midnight shows the date alone.
  if (value.hour != 0 || value.minute != 0 || value.second != 0) {
    out.push_back(' ');
    appendPattern(out, time_, value);
  }
}

std::string DateTimeFormat::text(const DateTime& value) const {
  std::string out;
  append(out, value);
  return out;
}

void DateTimeFormat::appendPattern(std::string& out, const Pattern& pattern, const DateTime& v) const {
  // Clamps an index into 0 to size - 1, so a month or weekday out of range picks the nearest name
  // instead of indexing past the arrays.
  auto index = [](int value, int size) {
    return static_cast<std::size_t>(value < 0 ? 0 : value >= size ? size - 1 : value);
  };
  auto weekdayOf = [&v] {
    using namespace std::chrono;
    // The weekday comes from the civil date. c_encoding numbers Sunday 0 through Saturday 6, so
    // index 0 of the weekday names must be Sunday.
    year_month_day ymd{year{v.year}, month{static_cast<unsigned>(v.month)},
                       day{static_cast<unsigned>(v.day)}};
    return static_cast<int>(std::chrono::weekday{sys_days{ymd}}.c_encoding());
  };
  for (const Token& t : pattern) {
    switch (t.field) {
      case Field::Literal: out.append(t.literal); break;
      case Field::Year: appendNumber(out, v.year, t.pad, t.width); break;
      case Field::Month: appendNumber(out, v.month, t.pad, t.width); break;
      case Field::Day: appendNumber(out, v.day, t.pad, t.width); break;
      case Field::Hour24: appendNumber(out, v.hour, t.pad, t.width); break;
      // Maps 0 to 23 onto 1 to 12: hour 0 gives 12, 12 gives 12, and 13 gives 1.
      case Field::Hour12: appendNumber(out, (v.hour + 11) % 12 + 1, t.pad, t.width); break;
      case Field::Minute: appendNumber(out, v.minute, t.pad, t.width); break;
      case Field::Second: appendNumber(out, v.second, t.pad, t.width); break;
      // Hours below 12 take the am name, and 12 and later the pm name.
      case Field::AmPm: out.append(v.hour < 12 ? names_.am : names_.pm); break;
      case Field::AmPmInitial: {
        const std::string& marker = v.hour < 12 ? names_.am : names_.pm;
        out.append(marker.substr(0, 1));
        break;
      }
      case Field::AmPmLower:
        out.append(asciiLowered(v.hour < 12 ? names_.am : names_.pm));
        break;
      // Month 1 selects the name at index 0.
      case Field::MonthName: out.append(names_.months[index(v.month - 1, 12)]); break;
      case Field::MonthAbbreviated: out.append(names_.monthsAbbreviated[index(v.month - 1, 12)]); break;
      case Field::WeekdayName: out.append(names_.weekdays[index(weekdayOf(), 7)]); break;
      case Field::WeekdayAbbreviated: out.append(names_.weekdaysAbbreviated[index(weekdayOf(), 7)]); break;
    }
  }
}

}  // namespace sys
