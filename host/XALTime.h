// Points in time and spans of the host, in 64-bit seconds.
#pragma once

#include <cstdint>

#include "XALTypes.h"

/// Time zone selector: 0 is UTC.
enum XALTz : int { XALTzUTC = 0, XALTzLocal = 1 };

/// A span of days, hours, minutes and seconds.
class XAL_HOST_API XALTimeSpan {
 public:
  XALTimeSpan(std::int64_t days, int hours, int minutes, int seconds);
  std::int64_t GetTotalSeconds() const;

 private:
  std::int64_t _seconds;
};

/// A point in time, in seconds since 1970-01-01 00:00:00 UTC.
class XAL_HOST_API XALTime {
 public:
  /// The current time of the host clock (which tests and the demo may set).
  XALTime();
  explicit XALTime(std::int64_t secondsSince1970);

  std::int64_t Gettime_t() const;
  XALTime operator-(const XALTimeSpan& span) const;
  XALTime operator+(const XALTimeSpan& span) const;
  friend bool operator==(const XALTime& a, const XALTime& b) { return a._t == b._t; }
  friend bool operator!=(const XALTime& a, const XALTime& b) { return a._t != b._t; }
  friend bool operator<(const XALTime& a, const XALTime& b) { return a._t < b._t; }
  friend bool operator<=(const XALTime& a, const XALTime& b) { return a._t <= b._t; }
  friend bool operator>(const XALTime& a, const XALTime& b) { return a._t > b._t; }
  friend bool operator>=(const XALTime& a, const XALTime& b) { return a._t >= b._t; }

  /// The calendar year in zone `zone` (proleptic Gregorian).
  int GetYear(XALTz zone = XALTzUTC) const;

 private:
  std::int64_t _t;
};
