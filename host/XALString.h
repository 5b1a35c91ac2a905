/// @file
/// Narrow (UTF-8) text of the host.
#pragma once

#include <cstdint>
#include <string>

#include "XALTypes.h"

/// Narrow text, UTF-8. Lengths and positions count bytes.
class XAL_HOST_API XALString {
 public:
  /// The empty text.
  XALString();
  /// @param text null-terminated UTF-8; null gives the empty text.
  XALString(const char* text);
  /// @param text UTF-8 bytes (may hold zero bytes); null gives the empty text.
  /// @param length how many bytes of `text`.
  XALString(const char* text, int length);
  /// A copy of `other`.
  /// @param other the text copied.
  XALString(const XALString& other);
  /// Takes the text of `other`, which is left empty.
  /// @param other the text moved from.
  XALString(XALString&& other) noexcept;
  /// @param other the text copied.
  /// @return this text.
  XALString& operator=(const XALString& other);
  /// @param other the text moved from; it is left empty.
  /// @return this text.
  XALString& operator=(XALString&& other) noexcept;
  /// @param text null-terminated UTF-8; null gives the empty text.
  /// @return this text.
  XALString& operator=(const char* text);
  /// Frees the text.
  ~XALString();

  /// @return the length in bytes.
  int GetLengthInChar() const;
  /// @param other the text to compare with.
  /// @return 0 when equal, else the sign of the byte comparison.
  int Compare(const XALString& other) const;
  /// Appends `other` to this text.
  /// @param other the text appended.
  /// @return this text.
  XALString& Append(const XALString& other);
  /// Appends `other` to this text.
  /// @param other the text appended.
  /// @return this text.
  XALString& operator+=(const XALString& other);
  /// @param a, b two texts.
  /// @return `a` followed by `b`.
  friend XAL_HOST_API XALString operator+(const XALString& a, const XALString& b);
  /// @param a, b two texts.
  /// @return true when their bytes are equal.
  friend XAL_HOST_API bool operator==(const XALString& a, const XALString& b);
  /// @param a, b two texts.
  /// @return true when their bytes differ.
  friend XAL_HOST_API bool operator!=(const XALString& a, const XALString& b);

  /// Upper-cases in place with full Unicode case mapping.
  void ToUpper();
  /// @param other the text to compare with.
  /// @return the sign of the comparison by code point.
  int SortCompare(const XALString& other) const;
  /// @param start the first byte (0-based).
  /// @param length how many bytes.
  /// @return `length` bytes from `start`, clamped to the text.
  XALString SubString(int start, int length) const;
  /// Finds `text` in this text.
  /// @param text the text looked for.
  /// @param start the first position looked at (0-based).
  /// @param mode 1 ignores letter case; 0 matches exactly.
  /// @return the position found, or -1 when absent.
  int SearchSubString(const XALString& text, int start = 0, int mode = 0) const;
  /// @return a hash of the text: equal texts give equal hashes.
  unsigned int ComputeHashKey() const;
  /// @return the text, null-terminated; valid until the string changes.
  const char* ConvertToChar() const;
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

  /// @return the text as a standard string of UTF-8 bytes.
  const std::string& Std() const { return _text; }

 private:
  std::string _text;
};
