// Helpers shared by the host's two string types: decimal reading and writing,
// hashing and case-insensitive search. Internal to the host runtime.
#pragma once

#include <unicode/utypes.h>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

namespace xalhost::detail {

/// An ICU call that ran out of memory fails as any string operation of the
/// host does when memory runs out: std::bad_alloc, the string as it was.
inline void ThrowIfOutOfMemory(UErrorCode status) {
  if (status == U_MEMORY_ALLOCATION_ERROR) throw std::bad_alloc();
}

/// Range a decimal text must fit, chosen by the caller's format.
enum class NumberWidth { Bits32, Bits64, Invalid };

/// "%d" reads 32 bits, "%ld" (and "%lld", "%i", "%li") 64 bits; a null format
/// takes the width of the destination.
inline NumberWidth WidthOfFormat(const char* format, NumberWidth fallback) {
  if (format == nullptr) return fallback;
  if (std::strcmp(format, "%d") == 0 || std::strcmp(format, "%i") == 0) return NumberWidth::Bits32;
  if (std::strcmp(format, "%ld") == 0 || std::strcmp(format, "%lld") == 0 ||
      std::strcmp(format, "%li") == 0)
    return NumberWidth::Bits64;
  return NumberWidth::Invalid;
}

inline bool IsAsciiSpace(unsigned c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

/// Reads the whole of [begin, end) as a decimal integer: optional spaces, an
/// optional sign, at least one digit, optional spaces. Gives false for
/// anything else and for a value outside [min, max]. Works on bytes and on
/// UTF-16 units alike (every accepted unit is ASCII).
template <class Unit>
bool ReadDecimal(const Unit* begin, const Unit* end, std::int64_t min, std::int64_t max,
                 std::int64_t& out) {
  const Unit* p = begin;
  while (p != end && IsAsciiSpace(static_cast<unsigned>(*p))) ++p;
  bool negative = false;
  if (p != end && (*p == Unit('+') || *p == Unit('-'))) {
    negative = *p == Unit('-');
    ++p;
  }
  // The magnitude is gathered as unsigned so that the most negative value
  // (one more than the largest positive one) still reads.
  const std::uint64_t limit =
      negative ? static_cast<std::uint64_t>(-(min + 1)) + 1u : static_cast<std::uint64_t>(max);
  std::uint64_t magnitude = 0;
  const Unit* digits = p;
  while (p != end && *p >= Unit('0') && *p <= Unit('9')) {
    const unsigned digit = static_cast<unsigned>(*p - Unit('0'));
    if (magnitude > (limit - digit) / 10u) return false;
    magnitude = magnitude * 10u + digit;
    ++p;
  }
  if (p == digits) return false;
  while (p != end && IsAsciiSpace(static_cast<unsigned>(*p))) ++p;
  if (p != end) return false;
  if (negative) {
    out = magnitude == 0 ? 0 : -static_cast<std::int64_t>(magnitude - 1u) - 1;
  } else {
    out = static_cast<std::int64_t>(magnitude);
  }
  return true;
}

/// Parses per `format` into an int destination; false leaves `*value` alone.
template <class Unit>
int ConvertToInt(const Unit* begin, const Unit* end, int* value, const char* format) {
  if (value == nullptr) return 0;
  const NumberWidth width = WidthOfFormat(format, NumberWidth::Bits32);
  if (width == NumberWidth::Invalid) return 0;
  // Whatever the format, the destination holds 32 bits.
  std::int64_t read = 0;
  if (!ReadDecimal(begin, end, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                   read))
    return 0;
  *value = static_cast<int>(read);
  return 1;
}

/// Parses per `format` into a 64-bit destination; false leaves `*value` alone.
template <class Unit>
int ConvertToInt64(const Unit* begin, const Unit* end, std::int64_t* value, const char* format) {
  if (value == nullptr) return 0;
  const NumberWidth width = WidthOfFormat(format, NumberWidth::Bits64);
  if (width == NumberWidth::Invalid) return 0;
  const std::int64_t min = width == NumberWidth::Bits32 ? std::numeric_limits<int>::min()
                                                        : std::numeric_limits<std::int64_t>::min();
  const std::int64_t max = width == NumberWidth::Bits32 ? std::numeric_limits<int>::max()
                                                        : std::numeric_limits<std::int64_t>::max();
  std::int64_t read = 0;
  if (!ReadDecimal(begin, end, min, max, read)) return 0;
  *value = read;
  return 1;
}

/// Writes `value` in decimal into `buffer` (at least 21 chars); gives the length.
inline int WriteDecimal(std::int64_t value, char* buffer) {
  auto result = std::to_chars(buffer, buffer + 21, value);
  return static_cast<int>(result.ptr - buffer);
}

/// 32-bit FNV-1a over `count` units, each fed byte by byte (low byte first).
template <class Unit>
unsigned int Fnv1a(const Unit* data, std::size_t count) {
  std::uint32_t hash = 2166136261u;
  for (std::size_t i = 0; i < count; ++i) {
    auto unit = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Unit>>(data[i]));
    for (std::size_t b = 0; b < sizeof(Unit); ++b) {
      hash ^= (unit >> (8 * b)) & 0xFFu;
      hash *= 16777619u;
    }
  }
  return hash;
}

/// Sign of a three-way comparison.
template <class T>
int Sign(T value) {
  return (value > T(0)) - (value < T(0));
}

}  // namespace xalhost::detail
