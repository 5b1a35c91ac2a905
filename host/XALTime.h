/// @file
/// Points in time and spans of the host, in 64-bit seconds.
#pragma once

#include <cstdint>

#include "XALTypes.h"

/// Time zone selector: 0 is UTC.
enum XALTz : int { XALTzUTC = 0, XALTzLocal = 1 };

/// A span of days, hours, minutes and seconds.
class XAL_HOST_API XALTimeSpan {
 public:
  /// @param days, hours, minutes, seconds the parts of the span, added up.
  XALTimeSpan(std::int64_t days, int hours, int minutes, int seconds);
  /// @return the whole span in seconds.
  std::int64_t GetTotalSeconds() const;

 private:
  std::int64_t _seconds;
};

/// A point in time, in seconds since 1970-01-01 00:00:00 UTC.
class XAL_HOST_API XALTime {
 public:
  /// The current time of the host clock (which tests and the demo may set).
  XALTime();
  /// @param secondsSince1970 seconds since 1970-01-01 00:00:00 UTC (negative
  ///        before it).
  explicit XALTime(std::int64_t secondsSince1970);

  /// @return the seconds since 1970-01-01 00:00:00 UTC.
  std::int64_t Gettime_t() const;
  /// @param span the span to go back.
  /// @return the time `span` earlier.
  XALTime operator-(const XALTimeSpan& span) const;
  /// @param span the span to go forward.
  /// @return the time `span` later.
  XALTime operator+(const XALTimeSpan& span) const;
  /// @param a, b two times.
  /// @return true when they are the same second.
  friend bool operator==(const XALTime& a, const XALTime& b) { return a._t == b._t; }
  /// @param a, b two times.
  /// @return true when they differ.
  friend bool operator!=(const XALTime& a, const XALTime& b) { return a._t != b._t; }
  /// @param a, b two times.
  /// @return true when `a` is earlier.
  friend bool operator<(const XALTime& a, const XALTime& b) { return a._t < b._t; }
  /// @param a, b two times.
  /// @return true when `a` is not later.
  friend bool operator<=(const XALTime& a, const XALTime& b) { return a._t <= b._t; }
  /// @param a, b two times.
  /// @return true when `a` is later.
  friend bool operator>(const XALTime& a, const XALTime& b) { return a._t > b._t; }
  /// @param a, b two times.
  /// @return true when `a` is not earlier.
  friend bool operator>=(const XALTime& a, const XALTime& b) { return a._t >= b._t; }

  /// @param zone the time zone (XALTzUTC or the host's local zone).
  /// @return the calendar year in `zone` (proleptic Gregorian).
  int GetYear(XALTz zone = XALTzUTC) const;

 private:
  std::int64_t _t;
};
