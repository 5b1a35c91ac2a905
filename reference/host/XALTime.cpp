// Points in time and spans of the host.
#include "host/XALTime.h"

#include <ctime>
#include <limits>

#include "reference/host/HostSettings.h"

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

/// a + b, held at the ends of the 64-bit range instead of wrapping.
std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? kMax : kMin;
  return sum;
}

std::int64_t SaturatingMul(std::int64_t a, std::int64_t b) {
  std::int64_t product = 0;
  if (__builtin_mul_overflow(a, b, &product)) return (a < 0) != (b < 0) ? kMin : kMax;
  return product;
}

/// Floor division (rounds towards negative infinity).
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

/// Year of the proleptic Gregorian date `days` days after 1970-01-01.
std::int64_t YearFromDays(std::int64_t days) {
  // Shift to 0000-03-01 so that each 400-year era starts on a March 1st and
  // leap days fall at the end of an era's year.
  const std::int64_t z = days + 719468;
  const std::int64_t era = FloorDiv(z, 146097);
  const std::int64_t dayOfEra = z - era * 146097;                                   // [0, 146096]
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;    // [0, 399]
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;  // 0 = March ... 11 = February
  const std::int64_t year = yearOfEra + era * 400;
  return monthIndex >= 10 ? year + 1 : year;  // January and February end the shifted year
}

int ClampToInt(std::int64_t value) {
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

}  // namespace

XALTimeSpan::XALTimeSpan(std::int64_t days, int hours, int minutes, int seconds)
    : _seconds(SaturatingAdd(
          SaturatingAdd(SaturatingMul(days, 86400), static_cast<std::int64_t>(hours) * 3600),
          static_cast<std::int64_t>(minutes) * 60 + seconds)) {}

std::int64_t XALTimeSpan::GetTotalSeconds() const { return _seconds; }

XALTime::XALTime() : _t(xalhost::detail::ClockNow()) {}
XALTime::XALTime(std::int64_t secondsSince1970) : _t(secondsSince1970) {}

std::int64_t XALTime::Gettime_t() const { return _t; }

XALTime XALTime::operator-(const XALTimeSpan& span) const {
  const std::int64_t s = span.GetTotalSeconds();
  // Subtracting the most negative span would overflow its negation.
  if (s == kMin) return XALTime(SaturatingAdd(SaturatingAdd(_t, kMax), 1));
  return XALTime(SaturatingAdd(_t, -s));
}

XALTime XALTime::operator+(const XALTimeSpan& span) const {
  return XALTime(SaturatingAdd(_t, span.GetTotalSeconds()));
}

int XALTime::GetYear(XALTz zone) const {
  if (zone == XALTzLocal) {
    const auto t = static_cast<std::time_t>(_t);
    std::tm local{};
    if (static_cast<std::int64_t>(t) == _t && localtime_r(&t, &local) != nullptr)
      return local.tm_year + 1900;
    // Out of the C library's range: the UTC year is the best answer left.
  }
  return ClampToInt(YearFromDays(FloorDiv(_t, 86400)));
}
