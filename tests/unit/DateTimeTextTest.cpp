/*
 * Checks that DateTimeFormat, built from strftime forms or from Windows pictures with a locale's
 * names, writes what the dump expects. It also checks that DateTimeWriter writes the same bytes.
 * The cases expect the year written whole even where a form asks for two digits, no time at
 * exactly midnight, and seconds in every time.
 */
#include "base/DateTimeText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>


namespace {

base::LocaleNames englishNames() {
  base::LocaleNames names;
  names.months = {"January", "February", "March",     "April",   "May",      "June",
                  "July",    "August",   "September", "October", "November", "December"};
  names.monthsAbbreviated = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  names.weekdays = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  names.weekdaysAbbreviated = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  names.am = "AM";
  names.pm = "PM";
  return names;
}

}  // namespace

TEST(DateTimeText, FollowsTheLocaleFormsAndKeepsTheCentury) {
  // midnight is the one value whose time is left out; justAfterMidnight differs by a single second
  // and keeps its time.
  const base::DateTime morning{2026, 3, 7, 9, 5, 1}, evening{1999, 12, 31, 23, 59, 59},
      midnight{2026, 3, 7, 0, 0, 0}, noon{2026, 3, 7, 12, 0, 0}, justAfterMidnight{2026, 3, 7, 0, 0, 1};
  struct Case {
    const char* dateForm;
    const char* timeForm;
    base::DateTime value;
    const char* text;
  } cases[] = {
      // The C locale: %m/%d/%y, %H:%M:%S.
      {"%m/%d/%y", "%H:%M:%S", morning, "03/07/2026 09:05:01"},
      {"%m/%d/%y", "%H:%M:%S", evening, "12/31/1999 23:59:59"},
      {"%m/%d/%y", "%H:%M:%S", midnight, "03/07/2026"},
      {"%m/%d/%y", "%H:%M:%S", justAfterMidnight, "03/07/2026 00:00:01"},
      // en_US: a 12-hour clock with the marker after the time.
      {"%m/%d/%Y", "%r", morning, "03/07/2026 09:05:01 AM"},
      {"%m/%d/%Y", "%r", evening, "12/31/1999 11:59:59 PM"},
      {"%m/%d/%Y", "%r", noon, "03/07/2026 12:00:00 PM"},
      {"%m/%d/%Y", "%r", justAfterMidnight, "03/07/2026 12:00:01 AM"},
      // en_GB and de_DE.
      {"%d/%m/%y", "%T", morning, "07/03/2026 09:05:01"},
      {"%d.%m.%Y", "%T", evening, "31.12.1999 23:59:59"},
      // Forms with flags and names.
      {"%-d %b %Y", "%-I:%M %p", morning, "7 Mar 2026 9:05:01 AM"},
      {"%A %e %B %Y", "%l:%M:%S %P", morning, "Saturday  7 March 2026  9:05:01 am"},
      {"%D", "%R", morning, "03/07/2026 09:05:01"},
      {"%F", "%H%%%M", morning, "2026-03-07 09%05%01"},
      // Blank padding; years of other than four digits.
      {"%e.%m.%Y", "%k:%M:%S", morning, " 7.03.2026  9:05:01"},
      {"%m/%d/%y", "%H:%M:%S", {999, 1, 2, 3, 4, 5}, "01/02/999 03:04:05"},
      {"%m/%d/%y", "%H:%M:%S", {10000, 11, 12, 13, 14, 15}, "11/12/10000 13:14:15"},
      {"%m/%d/%Y", "%r", {12026, 3, 7, 0, 0, 0}, "03/07/12026"},
  };
  for (const Case& c : cases) {
    auto format = base::DateTimeFormat::fromStrftime(c.dateForm, c.timeForm, englishNames());
    EXPECT_EQ(format.text(c.value), c.text) << c.dateForm << " " << c.timeForm;
  }
}

// In these cases a picture's y or yy still gives the whole year. A time picture without seconds
// gets them after the minutes, with the text that stands before the minutes: "hh 'h' mm" ends in "
// h 01". A doubled quote inside a literal gives one quote.
TEST(DateTimeText, FollowsWindowsPicturesAndKeepsTheCentury) {
  const base::DateTime morning{2026, 3, 7, 9, 5, 1}, evening{1999, 12, 31, 23, 59, 59},
      midnight{2026, 3, 7, 0, 0, 0};
  struct Case {
    const char* datePicture;
    const char* timePicture;
    base::DateTime value;
    const char* text;
  } cases[] = {
      // en-US, en-GB, de-DE, ja-JP as Windows gives them.
      {"M/d/yyyy", "h:mm:ss tt", morning, "3/7/2026 9:05:01 AM"},
      {"M/d/yyyy", "h:mm:ss tt", evening, "12/31/1999 11:59:59 PM"},
      {"M/d/yyyy", "h:mm:ss tt", midnight, "3/7/2026"},
      {"dd/MM/yyyy", "HH:mm:ss", morning, "07/03/2026 09:05:01"},
      {"dd.MM.yy", "HH:mm:ss", evening, "31.12.1999 23:59:59"},
      {"yyyy/MM/dd", "H:mm:ss", morning, "2026/03/07 9:05:01"},
      // Names, quoted literals and the one-letter marker.
      {"ddd d MMM y", "hh 'h' mm t", morning, "Sat 7 Mar 2026 09 h 05 h 01 A"},
      {"dddd, MMMM dd", "'o''clock' HH", evening, "Friday, December 31 o'clock 23:59:59"},
  };
  for (const Case& c : cases) {
    auto format = base::DateTimeFormat::fromPicture(c.datePicture, c.timePicture, englishNames());
    EXPECT_EQ(format.text(c.value), c.text) << c.datePicture << " " << c.timePicture;
  }
}

// The two markers differ in length, so the line's length depends on whether the hour is before or
// after noon. Midnight drops the time and its marker too.
TEST(DateTimeText, WritesHalfDayMarkersOfDifferentLengths) {
  base::LocaleNames names = englishNames();
  names.am = "vorm.";
  names.pm = "nachm.";
  auto format = base::DateTimeFormat::fromStrftime("%d.%m.%Y", "%I:%M %p", names);
  EXPECT_EQ(format.text({2026, 3, 7, 9, 5, 1}), "07.03.2026 09:05:01 vorm.");
  EXPECT_EQ(format.text({2026, 3, 7, 21, 5, 1}), "07.03.2026 09:05:01 nachm.");
  EXPECT_EQ(format.text({2026, 3, 7, 0, 0, 0}), "07.03.2026");
}

// Seconds are added after the minutes, with the separator used before them: "HH.mm" gives
// 14.30.05. "H", which has no minutes, gets :30:05 after the hour.
TEST(DateTimeText, TheLongTimeFormAlwaysShowsSeconds) {
  const base::DateTime afternoon{2026, 12, 15, 14, 30, 5};
  struct Case {
    const char* timePicture;
    const char* text;
  } cases[] = {
      {"HH:mm", "15/12/2026 14:30:05"},
      {"h:mm tt", "15/12/2026 2:30:05 PM"},
      {"tt hh:mm", "15/12/2026 PM 02:30:05"},
      {"HH.mm", "15/12/2026 14.30.05"},
      {"H", "15/12/2026 14:30:05"},
      {"HH:mm:ss", "15/12/2026 14:30:05"},
  };
  for (const Case& c : cases) {
    auto format = base::DateTimeFormat::fromPicture("dd/MM/yyyy", c.timePicture, englishNames());
    EXPECT_EQ(format.text(afternoon), c.text) << c.timePicture;
  }
  EXPECT_EQ(base::DateTimeFormat::fromStrftime("%d.%m.%Y", "%H:%M", englishNames()).text(afternoon),
            "15.12.2026 14:30:05");
}

// The writer must give what DateTimeFormat::text gives for each value, whatever value it wrote
// just before.
TEST(DateTimeText, AWriterKeepingTheDayAndHourWritesWhatTheFormatWrites) {
  // Values that stay in an hour, cross hours, days, midnight and noon, and
  // come back to an hour left before; and a leap second.
  std::vector<base::DateTime> values;
  // Values 53 seconds apart from 23:00 on day 6, so about 68 values share an hour. For example, i
  // = 1000 gives 82800 + 53000 = 135800 seconds, which is day 7, 49400 seconds in, 13:43:20.
  for (int i = 0; i < 3000; ++i) {
    int seconds = 23 * 3600 + 53 * i;
    int day = 6 + seconds / 86400;
    seconds %= 86400;
    values.push_back({2026, 3, day, seconds / 3600, seconds / 60 % 60, seconds % 60});
  }
  // Midnight after one second past it and after itself, noon, a 60th second, the same hour on
  // another day, and years of five and three digits.
  for (base::DateTime value : {base::DateTime{2026, 3, 7, 0, 0, 0}, base::DateTime{2026, 3, 7, 0, 0, 1},
                               base::DateTime{2026, 3, 7, 0, 0, 0}, base::DateTime{2026, 3, 7, 12, 0, 0},
                               base::DateTime{2026, 3, 7, 12, 59, 60}, base::DateTime{2026, 3, 7, 12, 1, 2},
                               base::DateTime{2026, 3, 8, 12, 1, 2}, base::DateTime{12026, 3, 8, 12, 1, 2},
                               base::DateTime{999, 3, 8, 12, 1, 3}}) {
    values.push_back(value);
  }
  base::LocaleNames german = englishNames();
  german.am = "vorm.";
  german.pm = "nachm.";
  // The last format has %M in its date form, so the date part changes with the minute as well as
  // the day.
  const base::DateTimeFormat formats[] = {
      base::DateTimeFormat::fromStrftime("%m/%d/%y", "%H:%M:%S", englishNames()),
      base::DateTimeFormat::fromStrftime("%m/%d/%Y", "%r", englishNames()),
      base::DateTimeFormat::fromStrftime("%A %e %B %Y", "%l:%M:%S %P", englishNames()),
      base::DateTimeFormat::fromStrftime("%d.%m.%Y", "%I:%M %p", german),
      base::DateTimeFormat::fromPicture("M/d/yyyy", "h:mm:ss tt", englishNames()),
      base::DateTimeFormat::fromPicture("dd/MM/yyyy", "tt hh:mm", englishNames()),
      // Minutes and seconds without a leading zero, and minutes twice.
      base::DateTimeFormat::fromPicture("d.M.yyyy", "H:m:s", englishNames()),
      base::DateTimeFormat::fromStrftime("%d.%m.%Y %M", "%H:%M:%S", englishNames()),
  };
  for (const base::DateTimeFormat& format : formats) {
    base::DateTimeWriter writer(format);
    for (const base::DateTime& value : values) {
      // The room is exactly longest() bytes, so longest() must cover every value here, the
      // five-digit year included. write returns the end of what it wrote.
      std::string text(writer.longest(), '\0');
      text.resize(static_cast<std::size_t>(writer.write(text.data(), value) - text.data()));
      // The message shows the first value in the failing format, to tell which format it was.
      ASSERT_EQ(text, format.text(value)) << format.text(values[0]);
    }
  }
}
