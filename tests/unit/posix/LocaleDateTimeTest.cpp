/*
 * Under the C time locale the format gives month/day/four-digit year and a 24-hour clock.
 */
#include "sys/Locale.h"

#include <gtest/gtest.h>

#include <clocale>

TEST(DateTimeText, TheCLocaleGivesFourDigitYearsAndTheTwentyFourHourClock) {
  std::setlocale(LC_TIME, "C");
  EXPECT_EQ(sys::localeDateTimeFormat().text({2026, 12, 15, 14, 30, 0}), "12/15/2026 14:30:00");
}
