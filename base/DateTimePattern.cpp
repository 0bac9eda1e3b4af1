/*
 * Turns locale date and time forms, in strftime or Windows picture style, into lists of
 * DateTimePart. addLiteral merges a literal into a literal just before it. Conversions that stand
 * for other forms, such as %T or %r, are compiled by recursion, up to depth 4. withSeconds edits a
 * compiled time pattern so that it shows seconds.
 */
#include "base/DateTimePattern.h"

#include <algorithm>

namespace base {
namespace {

using Field = DateTimePart::Field;

void addLiteral(DateTimePattern& pattern, std::string_view text) {
  if (!pattern.empty() && pattern.back().field == Field::Literal) {
    pattern.back().literal.append(text);
  } else {
    pattern.push_back({Field::Literal, false, 0, std::string(text)});
  }
}

void add(DateTimePattern& pattern, Field field) { pattern.push_back({field, false, 0, {}}); }

void addNumber(DateTimePattern& pattern, Field field, char pad) {
  // The year is the one number written whole, never padded or cut.
  if (field == Field::Year) pad = 0;
  pattern.push_back({field, pad != 0, pad, {}});
}

void compileStrftimeInto(DateTimePattern& pattern, std::string_view form, std::string_view amPmTimeForm,
                         int depth) {
  auto nested = [&](std::string_view inner) {
    // The cap stops an amPmTimeForm that contains %r from recursing without end; beyond depth 4
    // the nested form adds nothing.
    if (depth < 4) compileStrftimeInto(pattern, inner, amPmTimeForm, depth + 1);
  };
  for (std::size_t i = 0; i < form.size(); ++i) {
    // A lone % at the end of the form is kept as a literal.
    if (form[i] != '%' || i + 1 == form.size()) {
      addLiteral(pattern, form.substr(i, 1));
      continue;
    }
    char flag = 0;
    char c = form[++i];
    // A flag counts only when a conversion character follows it.
    if ((c == '-' || c == '_' || c == '0' || c == '^' || c == '#') && i + 1 < form.size()) {
      flag = c;
      c = form[++i];
    }
    if ((c == 'E' || c == 'O') && i + 1 < form.size()) c = form[++i];  // alternative numerals: not used
    auto number = [&](Field field, char defaultPad) {
      // The flag overrides the conversion's default: - gives no padding, _ a blank, 0 a zero. So
      // %e pads with a blank, %-e with nothing, and %_d with a blank.
      addNumber(pattern, field, flag == '-' ? 0 : flag == '_' ? ' ' : flag == '0' ? '0' : defaultPad);
    };
    switch (c) {
      case 'd': number(Field::Day, '0'); break;
      case 'e': number(Field::Day, ' '); break;
      case 'm': number(Field::Month, '0'); break;
      case 'Y':
      case 'y':
      case 'G': number(Field::Year, 0); break;
      case 'H': number(Field::Hour24, '0'); break;
      case 'k': number(Field::Hour24, ' '); break;
      case 'I': number(Field::Hour12, '0'); break;
      case 'l': number(Field::Hour12, ' '); break;
      case 'M': number(Field::Minute, '0'); break;
      case 'S': number(Field::Second, '0'); break;
      case 'p': add(pattern, Field::AmPm); break;
      case 'P': add(pattern, Field::AmPmLower); break;
      case 'b':
      case 'h': add(pattern, Field::MonthAbbreviated); break;
      case 'B': add(pattern, Field::MonthName); break;
      case 'a': add(pattern, Field::WeekdayAbbreviated); break;
      case 'A': add(pattern, Field::WeekdayName); break;
      case 'D': nested("%m/%d/%Y"); break;
      case 'F': nested("%Y-%m-%d"); break;
      case 'T': nested("%H:%M:%S"); break;
      case 'R': nested("%H:%M"); break;
      case 'r': nested(amPmTimeForm); break;
      case 'n': addLiteral(pattern, "\n"); break;
      case 't': addLiteral(pattern, "\t"); break;
      case '%': addLiteral(pattern, "%"); break;
      // The unknown conversion is kept as written, flag included: for %_Q, i is at Q, and the
      // three characters from i-2 are copied.
      default:
        // A conversion no date or time form of a locale is known to use.
        addLiteral(pattern, form.substr(i - (flag ? 2 : 1), flag ? 3 : 2));
        break;
    }
  }
}

bool isHour(Field field) { return field == Field::Hour24 || field == Field::Hour12; }

}  // namespace

DateTimePattern compileStrftime(std::string_view form, std::string_view amPmTimeForm) {
  DateTimePattern pattern;
  compileStrftimeInto(pattern, form, amPmTimeForm, 0);
  return pattern;
}

DateTimePattern compilePicture(std::string_view picture) {
  DateTimePattern pattern;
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
    // The run of one repeated letter decides the field: in "dddd" the run is 4, which gives the
    // weekday's full name, while "ddd" gives its abbreviation.
    std::size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    // Two or more letters pad to two digits with zeros, so "mm" writes 05 where "m" writes 5;
    // addNumber still leaves the year unpadded.
    auto number = [&](Field field) { addNumber(pattern, field, run >= 2 ? '0' : 0); };
    switch (c) {
      case 'd':
        if (run <= 2) number(Field::Day);
        else add(pattern, run == 3 ? Field::WeekdayAbbreviated : Field::WeekdayName);
        break;
      case 'M':
        if (run <= 2) number(Field::Month);
        else add(pattern, run == 3 ? Field::MonthAbbreviated : Field::MonthName);
        break;
      case 'y': number(Field::Year); break;
      case 'h': number(Field::Hour12); break;
      case 'H': number(Field::Hour24); break;
      case 'm': number(Field::Minute); break;
      case 's': number(Field::Second); break;
      case 't': add(pattern, run == 1 ? Field::AmPmInitial : Field::AmPm); break;
      case 'g': break;  // the era: not shown
      // Any other character is copied as a literal together with its run, such as "/" or " ".
      default: addLiteral(pattern, picture.substr(i, run)); break;
    }
    i += run;
  }
  return pattern;
}

DateTimePattern withSeconds(DateTimePattern time) {
  auto has = [&time](auto test) { return std::any_of(time.begin(), time.end(), test); };
  if (has([](const DateTimePart& p) { return p.field == Field::Second; })) return time;
  const DateTimePart second{Field::Second, true, '0', {}};
  // The search runs from the end, so the last minutes in the pattern are the ones used.
  auto minute = std::find_if(time.rbegin(), time.rend(), [](const DateTimePart& p) { return p.field == Field::Minute; });
  if (minute != time.rend()) {
    // base() of a reverse iterator is the element after the one it points to, so the insertion
    // lands right after the minutes.
    auto at = minute.base();  // just after the minutes
    auto before = std::next(minute);
    std::string separator = ":";
    // The separator is the literal between an hour and these minutes. For "h.mm" it is ".", which
    // gives h.mm.ss; in any other case it is ":".
    if (before != time.rend() && before->field == Field::Literal && std::next(before) != time.rend() &&
        isHour(std::next(before)->field)) {
      separator = before->literal;
    }
    time.insert(at, {DateTimePart{Field::Literal, false, 0, separator}, second});
    return time;
  }
  auto hour = std::find_if(time.rbegin(), time.rend(), [](const DateTimePart& p) { return isHour(p.field); });
  // A pattern with neither minutes nor an hour is returned unchanged.
  if (hour != time.rend()) {
    time.insert(hour.base(), {DateTimePart{Field::Literal, false, 0, ":"}, DateTimePart{Field::Minute, true, '0', {}},
                              DateTimePart{Field::Literal, false, 0, ":"}, second});
  }
  return time;
}

}  // namespace base
