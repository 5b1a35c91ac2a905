// Narrow (UTF-8) text of the host.
#pragma once

#include <cstdint>
#include <string>

#include "XALTypes.h"

/// Narrow text, UTF-8. Lengths and positions count bytes.
class XAL_HOST_API XALString {
 public:
  XALString();
  /// Null gives the empty text.
  XALString(const char* text);
  XALString(const char* text, int length);
  XALString(const XALString&);
  XALString(XALString&&) noexcept;
  XALString& operator=(const XALString&);
  XALString& operator=(XALString&&) noexcept;
  XALString& operator=(const char* text);
  ~XALString();

  int GetLengthInChar() const;
  /// 0 when equal, else the sign of the byte comparison.
  int Compare(const XALString& other) const;
  XALString& Append(const XALString& other);
  XALString& operator+=(const XALString& other);
  friend XAL_HOST_API XALString operator+(const XALString& a, const XALString& b);
  friend XAL_HOST_API bool operator==(const XALString& a, const XALString& b);
  friend XAL_HOST_API bool operator!=(const XALString& a, const XALString& b);

  /// Upper-cases in place with full Unicode case mapping.
  void ToUpper();
  /// Sign of the comparison by code point.
  int SortCompare(const XALString& other) const;
  /// `length` bytes from `start` (0-based), clamped to the text.
  XALString SubString(int start, int length) const;
  /// Position of `text` at or after `start`, -1 when absent. Mode 1 ignores
  /// letter case; mode 0 matches exactly.
  int SearchSubString(const XALString& text, int start = 0, int mode = 0) const;
  unsigned int ComputeHashKey() const;
  /// The text, null-terminated; valid until the string changes.
  const char* ConvertToChar() const;
  /// Reads the whole text as a decimal number ("%d": 32-bit, "%ld": 64-bit).
  /// Gives 1 and sets *value when it reads; gives 0 and leaves *value as
  /// preset when the text is not a number or does not fit.
  int ConvertToNum(int* value, const char* format = "%d") const;
  int ConvertToNum(std::int64_t* value, const char* format = "%ld") const;
  /// Replaces the text with the decimal writing of `value`.
  void BuildFromNum(int value, const char* format = "%d");
  void BuildFromNum(std::int64_t value, const char* format = "%ld");

  const std::string& Std() const { return _text; }

 private:
  std::string _text;
};
