/// @file
/// Unicode (UTF-16) text of the host.
#pragma once

#include <cstdint>
#include <string>

#include "XALString.h"

/// Unicode text held as UTF-16. Lengths and positions count UTF-16 units.
class XAL_HOST_API XALUnicodeString {
 public:
  /// The empty text.
  XALUnicodeString();
  /// @param text null-terminated UTF-8; null gives the empty text, invalid
  ///        UTF-8 gives U+FFFD.
  XALUnicodeString(const char* text);
  /// @param text narrow UTF-8 text; invalid UTF-8 gives U+FFFD.
  explicit XALUnicodeString(const XALString& text);
  /// @param text UTF-16 units.
  /// @param length how many units of `text`.
  XALUnicodeString(const char16_t* text, int length);
  /// @param text UTF-16 text, taken over.
  explicit XALUnicodeString(std::u16string text);
  /// A copy of `other`.
  /// @param other the text copied.
  XALUnicodeString(const XALUnicodeString& other);
  /// Takes the text of `other`, which is left empty.
  /// @param other the text moved from.
  XALUnicodeString(XALUnicodeString&& other) noexcept;
  /// @param other the text copied.
  /// @return this text.
  XALUnicodeString& operator=(const XALUnicodeString& other);
  /// @param other the text moved from; it is left empty.
  /// @return this text.
  XALUnicodeString& operator=(XALUnicodeString&& other) noexcept;
  /// Frees the text.
  ~XALUnicodeString();

  /// @return the length in UTF-16 units.
  int GetLengthInChar() const;
  /// @param other the text to compare with.
  /// @return 0 when equal, else the sign of the comparison by code point.
  int Compare(const XALUnicodeString& other) const;
  /// Appends `other` to this text.
  /// @param other the text appended.
  /// @return this text.
  XALUnicodeString& Append(const XALUnicodeString& other);
  /// Appends `other` to this text.
  /// @param other the text appended.
  /// @return this text.
  XALUnicodeString& operator+=(const XALUnicodeString& other);
  /// @param a, b two texts.
  /// @return `a` followed by `b`.
  friend XAL_HOST_API XALUnicodeString operator+(const XALUnicodeString& a,
                                                 const XALUnicodeString& b);
  /// @param a, b two texts.
  /// @return true when their units are equal.
  friend XAL_HOST_API bool operator==(const XALUnicodeString& a, const XALUnicodeString& b);
  /// @param a, b two texts.
  /// @return true when their units differ.
  friend XAL_HOST_API bool operator!=(const XALUnicodeString& a, const XALUnicodeString& b);

  /// Upper-cases in place with full Unicode case mapping ("straße" gives
  /// "STRASSE").
  void ToUpper();
  /// @param other the text to compare with.
  /// @return the sign of the comparison by code point.
  int SortCompare(const XALUnicodeString& other) const;
  /// @param start the first unit (0-based).
  /// @param length how many units.
  /// @return `length` units from `start`, clamped to the text.
  XALUnicodeString SubString(int start, int length) const;
  /// Finds `text` in this text.
  /// @param text the text looked for.
  /// @param start the first position looked at (0-based).
  /// @param mode 1 ignores letter case; 0 matches exactly.
  /// @return the position found, or -1 when absent.
  int SearchSubString(const XALUnicodeString& text, int start = 0, int mode = 0) const;
  /// @return a hash of the text: equal texts give equal hashes.
  unsigned int ComputeHashKey() const;
  /// @return the text as narrow UTF-8.
  XALString ConvertToChar() const;
  /// Reads the whole text as a 32-bit decimal number.
  /// @param value receives the number; left as preset when the text is not a
  ///        number or does not fit.
  /// @param format "%d".
  /// @return 1 when it read a number, else 0.
  int ConvertToNum(int* value, const char* format = "%d") const;
  /// Reads the whole text as a 64-bit decimal number.
  /// @param value receives the number; left as preset when the text is not a
  ///        number or does not fit.
  /// @param format "%ld".
  /// @return 1 when it read a number, else 0.
  int ConvertToNum(std::int64_t* value, const char* format = "%ld") const;
  /// Replaces the text with the decimal writing of `value`.
  /// @param value the number.
  /// @param format "%d".
  void BuildFromNum(int value, const char* format = "%d");
  /// Replaces the text with the decimal writing of `value`.
  /// @param value the number.
  /// @param format "%ld".
  void BuildFromNum(std::int64_t value, const char* format = "%ld");

  /// @return the text as a standard UTF-16 string.
  const std::u16string& Std() const { return _text; }

 private:
  std::u16string _text;
};
