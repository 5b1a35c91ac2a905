// Unicode (UTF-16) text of the host.
#pragma once

#include <cstdint>
#include <string>

#include "XALString.h"

/// Unicode text held as UTF-16. Lengths and positions count UTF-16 units.
class XAL_HOST_API XALUnicodeString {
 public:
  XALUnicodeString();
  /// From narrow UTF-8 text; null gives the empty text. Invalid UTF-8 is
  /// replaced by U+FFFD.
  XALUnicodeString(const char* text);
  explicit XALUnicodeString(const XALString& text);
  XALUnicodeString(const char16_t* text, int length);
  explicit XALUnicodeString(std::u16string text);
  XALUnicodeString(const XALUnicodeString&);
  XALUnicodeString(XALUnicodeString&&) noexcept;
  XALUnicodeString& operator=(const XALUnicodeString&);
  XALUnicodeString& operator=(XALUnicodeString&&) noexcept;
  ~XALUnicodeString();

  int GetLengthInChar() const;
  /// 0 when equal, else the sign of the comparison by code point.
  int Compare(const XALUnicodeString& other) const;
  XALUnicodeString& Append(const XALUnicodeString& other);
  XALUnicodeString& operator+=(const XALUnicodeString& other);
  friend XAL_HOST_API XALUnicodeString operator+(const XALUnicodeString& a,
                                                 const XALUnicodeString& b);
  friend XAL_HOST_API bool operator==(const XALUnicodeString& a, const XALUnicodeString& b);
  friend XAL_HOST_API bool operator!=(const XALUnicodeString& a, const XALUnicodeString& b);

  /// Upper-cases in place with full Unicode case mapping ("straße" gives
  /// "STRASSE").
  void ToUpper();
  /// Sign of the comparison by code point.
  int SortCompare(const XALUnicodeString& other) const;
  /// `length` units from `start` (0-based), clamped to the text.
  XALUnicodeString SubString(int start, int length) const;
  /// Position of `text` at or after `start`, -1 when absent. Mode 1 ignores
  /// letter case; mode 0 matches exactly.
  int SearchSubString(const XALUnicodeString& text, int start = 0, int mode = 0) const;
  unsigned int ComputeHashKey() const;
  /// The text as narrow UTF-8.
  XALString ConvertToChar() const;
  /// As XALString::ConvertToNum.
  int ConvertToNum(int* value, const char* format = "%d") const;
  int ConvertToNum(std::int64_t* value, const char* format = "%ld") const;
  void BuildFromNum(int value, const char* format = "%d");
  void BuildFromNum(std::int64_t value, const char* format = "%ld");

  const std::u16string& Std() const { return _text; }

 private:
  std::u16string _text;
};
