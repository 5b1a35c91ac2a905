// Points in time, spans, the calendar year and the settable host clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <thread>

#include "host/XALTime.h"
#include "reference/host/XALHostControl.h"
#include "tests/support/CatalogFixture.h"

namespace {

// Checks XALTime and XALTimeSpan as signed 64-bit counts of seconds from 1970, from calendar years
// and local time zones to sums that stop at the ends of the range. Years are compared with a fixed
// table and with a walk that adds up year lengths. The time zone and the clock belong to the whole
// process, so ScopedTimeZone and FixedClock put them back when their scope ends, while a test that
// calls SetClock directly has to return to the system clock itself.
TEST(TimeYear, UtcYearAroundBoundaries) {
  struct Case {
    std::int64_t t;
    int year;
  };
  const Case cases[] = {
      {0, 1970},
      {-1, 1969},                // 1969-12-31 23:59:59
      {31535999, 1970},
      {31536000, 1971},
      {951782400, 2000},         // 2000-02-29, a leap day of a century year
      {2147483647, 2038},        // the last second a signed 32-bit count holds
      {2147483648LL, 2038},
      {4102444799LL, 2099},
      {4102444800LL, 2100},
      {-2208988800LL, 1900},
      {-2208988801LL, 1899},
      {-62135596800LL, 1},       // 0001-01-01
      {-62135596801LL, 0},
      {253402300799LL, 9999},
      {253402300800LL, 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(XALTime(c.t).GetYear(XALTzUTC), c.year);
    EXPECT_EQ(XALTime(c.t).GetYear(), c.year);  // UTC is the default zone
  }
}

// The Gregorian rule: 2000 is a leap year, 1900 is not. It also works for zero and negative years,
// since an exact division leaves 0 whatever the sign.
bool IsLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

TEST(TimeYear, EveryYearStartsWhereTheCalendarSays) {
  // Walks year by year from 1970 in both directions, adding up the days of
  // each year, and checks the first and the last second of every year.
  std::int64_t start = 0;  // 1970-01-01
  // The start of 1970 plus 365 * 86400 gives 31536000, the start of 1971. Assertions stop the walk
  // at the first wrong year instead of reporting each later one too.
  for (std::int64_t y = 1970; y <= 3000; ++y) {
    ASSERT_EQ(XALTime(start).GetYear(), y);
    ASSERT_EQ(XALTime(start - 1).GetYear(), y - 1);
    start += (IsLeap(y) ? 366 : 365) * 86400LL;
  }
  start = 0;
  // Subtracts before checking, because start still holds the beginning of the year after y. Years
  // run through 0 to -1 without a gap.
  for (std::int64_t y = 1969; y >= -1000; --y) {
    start -= (IsLeap(y) ? 366 : 365) * 86400LL;
    ASSERT_EQ(XALTime(start).GetYear(), y);
    ASSERT_EQ(XALTime(start + (IsLeap(y) ? 366 : 365) * 86400LL - 1).GetYear(), y);
  }
}

TEST(TimeYear, ExtremeTimesGiveAYearWithoutOverflow) {
  // The two ends of the range, where adding or subtracting even a small offset would overflow.
  const std::int64_t max = std::numeric_limits<std::int64_t>::max();
  const std::int64_t min = std::numeric_limits<std::int64_t>::min();
  EXPECT_GT(XALTime(max).GetYear(), 290000000);
  EXPECT_LT(XALTime(min).GetYear(), -290000000);
  // Out of the C library's range, the local year falls back to the UTC year.
  EXPECT_EQ(XALTime(max).GetYear(XALTzLocal), XALTime(max).GetYear(XALTzUTC));
}

/// TZ set for its lifetime.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    // Copied into a string because setenv may invalidate the pointer getenv returned.
    if (const char* old = std::getenv("TZ")) _old = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ScopedTimeZone() {
    // An empty optional means TZ was not set at all, which differs from being set to an empty
    // text, so it is removed again.
    if (_old) {
      ::setenv("TZ", _old->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::optional<std::string> _old;
};

TEST(TimeYear, LocalZoneFollowsTheProcessTimeZone) {
  const XALTime noonNewYearsEve(946641600);  // 1999-12-31 12:00 UTC
  {
    // POSIX zone texts count westward, hence the minus sign for east. Noon plus fourteen hours is
    // 02:00 on 2000-01-01.
    ScopedTimeZone zone("XAL-14");  // fourteen hours east of UTC
    EXPECT_EQ(noonNewYearsEve.GetYear(XALTzLocal), 2000);
    EXPECT_EQ(noonNewYearsEve.GetYear(XALTzUTC), 1999);
  }
  {
    // Midnight of 1970-01-01 less twelve hours is noon on 1969-12-31.
    ScopedTimeZone zone("XAL+12");  // twelve hours west
    EXPECT_EQ(XALTime(0).GetYear(XALTzLocal), 1969);
  }
}

TEST(TimeSpan, TotalsAndArithmetic) {
  struct Case {
    std::int64_t days;
    int hours, minutes, seconds;
    std::int64_t total;
  };
  // Each part keeps its own sign and they are added up: minus one hour and thirty minutes is -3600
  // + 1800 = -1800.
  const Case cases[] = {
      {0, 0, 0, 0, 0},         {1, 2, 3, 4, 93784},  {0, 1, 0, 0, 3600},
      {30, 0, 0, 0, 2592000},  {0, -1, 30, 0, -1800}, {-1, 0, 0, 1, -86399},
      {100000, 0, 0, 0, 8640000000LL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total);
    const XALTimeSpan span(c.days, c.hours, c.minutes, c.seconds);
    EXPECT_EQ(span.GetTotalSeconds(), c.total);
    EXPECT_EQ((XALTime(1000) - span).Gettime_t(), 1000 - c.total);
    EXPECT_EQ((XALTime(1000) + span).Gettime_t(), 1000 + c.total);
  }
  const XALTime now(1700000000);
  const XALTime hourAgo = now - XALTimeSpan(0, 1, 0, 0);
  EXPECT_TRUE(hourAgo < now);
  EXPECT_TRUE(hourAgo <= now);
  EXPECT_TRUE(now > hourAgo);
  EXPECT_TRUE(now >= now);
  EXPECT_TRUE(now == XALTime(1700000000));
  EXPECT_TRUE(now != hourAgo);
}

TEST(TimeSpan, ArithmeticSaturatesInsteadOfWrapping) {
  const std::int64_t max = std::numeric_limits<std::int64_t>::max();
  const std::int64_t min = std::numeric_limits<std::int64_t>::min();
  // The number of days times 86400 does not fit in 64 bits, so the total stays at the end of the
  // range.
  EXPECT_EQ(XALTimeSpan(max, 0, 0, 0).GetTotalSeconds(), max);
  EXPECT_EQ(XALTimeSpan(min, 0, 0, 0).GetTotalSeconds(), min);
  EXPECT_EQ((XALTime(max) + XALTimeSpan(1, 0, 0, 0)).Gettime_t(), max);
  EXPECT_EQ((XALTime(min) - XALTimeSpan(1, 0, 0, 0)).Gettime_t(), min);
  // The span is already held at min, and 0 - min is one more than max, so the result is held at
  // max.
  EXPECT_EQ((XALTime(0) - XALTimeSpan(min, 0, 0, 0)).Gettime_t(), max);
}

TEST(TimeClock, SetClockFixesNowForTheWholeProcess) {
  xalhost::SetClock(1234567890);
  EXPECT_EQ(XALTime().Gettime_t(), 1234567890);
  std::int64_t seenByAnotherThread = 0;
  // The join comes before the read below, so the plain variable needs no lock.
  std::thread([&] { seenByAnotherThread = XALTime().Gettime_t(); }).join();
  EXPECT_EQ(seenByAnotherThread, 1234567890);

  xalhost::SetClock(-86400);  // before 1970 is a valid setting too
  EXPECT_EQ(XALTime().Gettime_t(), -86400);

  // Without this the fixed time would stay in force for later tests in the process.
  xalhost::UseSystemClock();
  const std::int64_t system = static_cast<std::int64_t>(std::time(nullptr));
  // The two clocks are read one after the other, so a few seconds of difference are allowed.
  EXPECT_LE(std::abs(XALTime().Gettime_t() - system), 5);
}

TEST(TimeClock, FixtureRestoresTheSystemClock) {
  {
    lumotest::FixedClock clock(42);
    EXPECT_EQ(XALTime().Gettime_t(), 42);
    clock.Set(43);
    EXPECT_EQ(XALTime().Gettime_t(), 43);
  }
  // The bound lies in September 2020, far above 42 and 43, so a clock left fixed would fail here.
  EXPECT_GT(XALTime().Gettime_t(), 1600000000);
}

}  // namespace
