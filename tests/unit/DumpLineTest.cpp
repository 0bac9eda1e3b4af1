/*
 * Checks DumpLine, which writes one line per row of block-fetched columns: AuditID, date, EventID
 * and three texts, split by tabs and ended by CR LF. Column lays out each value in a fixed-width
 * slot with its indicator, as a block fetch binds them. values() wraps the slots in an
 * odbc::ColumnValues. linesOf hands the six columns to DumpLine::use and writes each row into room
 * of exactly longest() bytes. The cases cover integer limits, nulls, UTF-16 text re-encoded into
 * UTF-8 or a single-byte code page, and the count of values that lost characters.
 */
#include "audit/DumpLine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using odbc::FieldKind;

base::LocaleNames englishNames() {
  base::LocaleNames names;
  names.months = {"January", "February", "March",     "April",   "May",      "June",
                  "July",    "August",   "September", "October", "November", "December"};
  names.monthsAbbreviated = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  names.weekdays = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  names.weekdaysAbbreviated = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  names.am = "AM";
  names.pm = "PM";
  return names;
}

// The C locale's forms, and en_US's.
base::DateTimeFormat cLocale() { return base::DateTimeFormat::fromStrftime("%m/%d/%y", "%H:%M:%S", englishNames()); }
base::DateTimeFormat enUs() { return base::DateTimeFormat::fromStrftime("%m/%d/%Y", "%r", englishNames()); }

// Each byte stands for the code point of the same number, so any character above 255 has no byte
// here.
base::TextEncoder latin1() {
  base::CodePage codePage{};
  for (std::size_t byte = 0; byte < codePage.size(); ++byte) codePage[byte] = static_cast<char16_t>(byte);
  return base::TextEncoder::singleByte("ISO-8859-1", codePage);
}

struct Row {
  std::optional<std::int64_t> auditId;
  std::optional<SQL_TIMESTAMP_STRUCT> auditDate;
  std::optional<std::int64_t> eventId;
  std::optional<std::u16string> winUser, winComputer, logonUser;
};

// Every timestamp carries 123000000 nanoseconds, and no expected line shows a fraction.
SQL_TIMESTAMP_STRUCT at(int year, int month, int day, int hour, int minute, int second) {
  return {static_cast<SQLSMALLINT>(year),   static_cast<SQLUSMALLINT>(month),  static_cast<SQLUSMALLINT>(day),
          static_cast<SQLUSMALLINT>(hour),  static_cast<SQLUSMALLINT>(minute), static_cast<SQLUSMALLINT>(second),
          123000000};
}

// One column's values laid out as a block fetch binds them, with what
// follows each value filled with units that are not ASCII: no reader may
// take them for part of a value.
class Column {
 public:
  // A text column of `size` characters, as UTF-16 or (`narrow`) as ASCII.
  static Column text(std::size_t size, bool narrow = false) {
    // A slot holds the value and a terminator: size + 1 bytes narrow, or (size + 1) * 2 wide.
    // Column::text(32) thus has 66-byte slots and a longest of 64.
    return Column(narrow ? FieldKind::Text : FieldKind::WideText, narrow ? size + 1 : (size + 1) * 2,
                  narrow ? size : size * 2);
  }
  static Column fixed(FieldKind kind, std::size_t width) { return Column(kind, width, width); }

  template <class T>
  void add(const std::optional<T>& value) {
    // The indicator starts as SQL_NULL_DATA, so an empty optional leaves the row null.
    std::size_t row = indicators_.size();
    data_.resize((row + 1) * width_, '\x20');
    indicators_.push_back(SQL_NULL_DATA);
    if (!value) return;
    if constexpr (std::is_same_v<T, std::u16string>) {
      // The indicator counts bytes, not characters: two per unit in a wide column and one in a
      // narrow column, which gets only the digits linesOf puts there.
      const std::size_t bytes = value->size() * (kind_ == FieldKind::WideText ? 2 : 1);
      for (std::size_t i = 0; i < value->size(); ++i) {
        if (kind_ == FieldKind::WideText) {
          std::memcpy(&data_[row * width_ + 2 * i], &(*value)[i], 2);
        } else {
          data_[row * width_ + i] = static_cast<char>((*value)[i]);
        }
      }
      indicators_.back() = static_cast<SQLLEN>(bytes);
    } else {
      // The width given to Column::fixed must be at least sizeof the value, or the copy runs past
      // the slot.
      std::memcpy(&data_[row * width_], &*value, sizeof *value);
      indicators_.back() = sizeof *value;
    }
  }

  // Call this only after the last add. It trims data_ to whole rows and appends kReadablePastText
  // bytes for readers that look past a value. It then rebuilds values_ over data_, whose buffer a
  // later add may move.
  const odbc::ColumnValues& values() {
    std::size_t rows = indicators_.size();
    data_.resize(rows * width_);
    data_.append(odbc::kReadablePastText, '\x20');
    values_ = odbc::ColumnValues(kind_, data_.data(), width_, indicators_.data(), longest_);
    return values_;
  }

 private:
  Column(FieldKind kind, std::size_t width, std::size_t longest) : kind_(kind), width_(width), longest_(longest) {}

  FieldKind kind_;
  std::size_t width_, longest_;
  std::string data_;
  std::vector<SQLLEN> indicators_;
  odbc::ColumnValues values_;
};

// The lines DumpLine writes for the rows, each into room of exactly
// longest() bytes; with `auditIdAsText`, AuditID comes as the driver's text
// of a number, as it may for a column of another type.
std::vector<std::string> linesOf(DumpLine& line, const std::vector<Row>& rows, bool auditIdAsText = false) {
  // Twenty narrow characters hold the longest int64 text, the minimum with its sign.
  Column auditId = auditIdAsText ? Column::text(20, true) : Column::fixed(FieldKind::Integer, sizeof(SQLBIGINT));
  Column auditDate = Column::fixed(FieldKind::DateTime, sizeof(SQL_TIMESTAMP_STRUCT));
  Column eventId = Column::fixed(FieldKind::Integer, sizeof(SQLBIGINT));
  Column winUser = Column::text(32), winComputer = Column::text(15), logonUser = Column::text(32);
  for (const Row& row : rows) {
    if (auditIdAsText) {
      std::optional<std::u16string> digits;
      if (row.auditId) {
        std::string text = std::to_string(*row.auditId);
        digits.emplace(text.begin(), text.end());
      }
      auditId.add(digits);
    } else {
      auditId.add(row.auditId);
    }
    auditDate.add(row.auditDate);
    eventId.add(row.eventId);
    winUser.add(row.winUser);
    winComputer.add(row.winComputer);
    logonUser.add(row.logonUser);
  }
  const odbc::ColumnValues* fields[] = {&auditId.values(), &auditDate.values(),   &eventId.values(),
                                        &winUser.values(), &winComputer.values(), &logonUser.values()};
  line.use(fields);
  std::vector<std::string> lines;
  for (std::size_t row = 0; row < rows.size(); ++row) {
    // Fresh room of exactly longest() bytes per row, so longest() must hold the longest line.
    std::vector<char> room(line.longest());
    const char* end = line.write(room.data(), row);
    lines.emplace_back(room.data(), static_cast<std::size_t>(end - room.data()));
  }
  return lines;
}

// Each euro takes three bytes in UTF-8, so this value gives 96 bytes.
const std::u16string kEuros(32, u'\u20ac');  // the widest value a varchar(32) holds

}  // namespace

TEST(DumpLine, WritesEachKindOfValueAsTheDumpShowsIt) {
  constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
  const std::vector<Row> rows = {
      {1, at(2025, 12, 1, 0, 0, 37), 1, u"user1", u"PC-1", u"logon1"},
      {kLeast, at(2026, 3, 7, 0, 0, 0), kMost, std::nullopt, std::nullopt, std::nullopt},
      {0, at(2026, 3, 7, 14, 5, 9), -1, u"M\u00fcller\u20ac", u"x\U0001F600y", u"l\u00e4ngerer Name \u00fcber acht"},
      {9, at(2026, 3, 7, 14, 59, 59), 10, u"", u"12345678", u"123456789abcdefg"},
      {99, at(2026, 3, 7, 15, 0, 0), 100, u"\t", u"a", kEuros},
      {999999, at(1999, 12, 31, 23, 59, 59), 1000000, u"", std::nullopt, u""},
      {-10, std::nullopt, 123456789012345678, u"\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600", u"", u"z"},
  };
  const std::vector<std::string> expected = {
      "1\t12/01/2025 00:00:37\t1\tuser1\tPC-1\tlogon1\r\n",
      "-9223372036854775808\t03/07/2026\t9223372036854775807\t\t\t\r\n",
      "0\t03/07/2026 14:05:09\t-1\tM\xC3\xBCller\xE2\x82\xAC\tx\xF0\x9F\x98\x80y\tl\xC3\xA4ngerer Name \xC3\xBC" "ber acht\r\n",
      "9\t03/07/2026 14:59:59\t10\t\t12345678\t123456789abcdefg\r\n",
      "99\t03/07/2026 15:00:00\t100\t\t\ta\t" + std::string(32 * 3, '\0') + "\r\n",
      "999999\t12/31/1999 23:59:59\t1000000\t\t\t\r\n",
      "-10\t\t123456789012345678\t" + std::string(5, '\0') + "\t\tz\r\n",
  };
  std::vector<std::string> want = expected;
  // Each pass finds the first remaining '\0' and swaps three of them for one euro's bytes: 32
  // passes cover all 96.
  for (std::size_t i = 0; i < 32; ++i) want[4].replace(want[4].find('\0'), 3, "\xE2\x82\xAC");
  std::string smileys;
  for (int i = 0; i < 5; ++i) smileys += "\xF0\x9F\x98\x80";
  // The five '\0' are replaced at once by five four-byte smileys.
  want[6].replace(want[6].find('\0'), 5, smileys);

  DumpLine line(cLocale(), base::TextEncoder::utf8());
  EXPECT_EQ(linesOf(line, rows), want);
  // UTF-8 holds every character in these rows, so no value counts as lossy.
  EXPECT_EQ(line.lossyValues(), 0u);
  // The same lines when a column comes as another kind than the audit
  // table's own, and each field is written by a writer of its own.
  DumpLine general(cLocale(), base::TextEncoder::utf8());
  EXPECT_EQ(linesOf(general, rows, true), want);
}

TEST(DumpLine, WritesTheLocaleTimeOfEachRowThroughTheHoursOfADay) {
  // A row every 37 seconds from late one evening into the next afternoon:
  // each line as the format alone writes the row's date and time.
  std::vector<Row> rows;
  std::vector<std::string> expected;
  base::DateTimeFormat format = enUs();
  // For example, i = 3000 gives 79200 + 111000 = 190200 seconds: day 33, which becomes day 2 of
  // January, at 4:50:00.
  for (int i = 0; i < 4000; ++i) {
    int seconds = 22 * 3600 + 37 * i;
    int day = 31 + seconds / 86400;
    seconds %= 86400;
    base::DateTime value = day == 31 ? base::DateTime{2025, 12, 31, seconds / 3600, seconds / 60 % 60, seconds % 60}
                                     : base::DateTime{2026, 1, day - 31, seconds / 3600, seconds / 60 % 60, seconds % 60};
    rows.push_back({i, at(value.year, value.month, value.day, value.hour, value.minute, value.second), i % 97,
                    u"u", std::nullopt, u"l"});
    // The expected date is built by the format itself, so the test checks that DumpLine agrees
    // with DateTimeFormat.
    expected.push_back(std::to_string(i) + "\t" + format.text(value) + "\t" + std::to_string(i % 97) + "\tu\t\tl\r\n");
  }
  // Midnight and noon exactly, after and before other times of their hour.
  for (base::DateTime value : {base::DateTime{2026, 1, 2, 0, 0, 1}, base::DateTime{2026, 1, 2, 0, 0, 0},
                               base::DateTime{2026, 1, 2, 0, 0, 2}, base::DateTime{2026, 1, 2, 12, 0, 0},
                               base::DateTime{2026, 1, 2, 12, 0, 1}, base::DateTime{2026, 1, 2, 12, 0, 60}}) {
    rows.push_back({1, at(value.year, value.month, value.day, value.hour, value.minute, value.second), 2,
                    std::nullopt, std::nullopt, std::nullopt});
    expected.push_back("1\t" + format.text(value) + "\t2\t\t\t\r\n");
  }
  DumpLine line(enUs(), base::TextEncoder::utf8());
  EXPECT_EQ(linesOf(line, rows), expected);
}

TEST(DumpLine, WritesASingleByteEncodingAndCountsWhatItCannotHold) {
  base::LocaleNames names = englishNames();
  // The month name is given as UTF-8 bytes and comes out in the dump's code page.
  names.months[2] = "M\xC3\xA4rz";
  DumpLine line(base::DateTimeFormat::fromStrftime("%d. %B %Y", "%H:%M:%S", names), latin1());
  const std::vector<Row> rows = {
      {1, at(2026, 3, 7, 14, 5, 9), 1, u"M\u00fcller", u"\u20ac", u"x\U0001F600y"},
      {2, at(2026, 3, 7, 14, 6, 10), 2, std::u16string(u"a") + char16_t(0xD83D), u"plain", u"\u00e9t\u00e9"},
      {3, at(2026, 3, 7, 0, 0, 0), 3, u"", u"", u""},
  };
  EXPECT_EQ(linesOf(line, rows), (std::vector<std::string>{
                                     "1\t07. M\xE4rz 2026 14:05:09\t1\tM\xFCller\t?\tx?y\r\n",
                                     "2\t07. M\xE4rz 2026 14:06:10\t2\ta?\tplain\t\xE9t\xE9\r\n",
                                     "3\t07. M\xE4rz 2026\t3\t\t\t\r\n",
                                 }));
  // Three values lose characters: row one's second and third texts and row two's first text. Each
  // lost character becomes '?', and a surrogate pair becomes a single '?'.
  EXPECT_EQ(line.lossyValues(), 3u);
}

TEST(DumpLine, WritesAnUnpairedSurrogateAsAQuestionMarkInUtf8) {
  DumpLine line(cLocale(), base::TextEncoder::utf8());
  const std::vector<Row> rows = {
      {1, at(2026, 3, 7, 9, 5, 1), 1, std::u16string(u"abcdefgh") + char16_t(0xDE00) + u"ij", u"ok",
       std::u16string(1, char16_t(0xD83D))},
  };
  // A lone low surrogate inside a text and a lone high one at its end each become '?', and each
  // counts as one lossy value.
  EXPECT_EQ(linesOf(line, rows), std::vector<std::string>{"1\t03/07/2026 09:05:01\t1\tabcdefgh?ij\tok\t?\r\n"});
  EXPECT_EQ(line.lossyValues(), 2u);
}
