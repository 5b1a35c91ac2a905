// Text keys at the unit level: the order of UTF-16 units as code points, and
// the packed prefixes of keys that the sorts compare as integers.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace lumgroup {

// Maps a UTF-16 unit so that comparing mapped units in sequence compares the
// code points they write: surrogates (D800-DFFF) move above E000-FFFF.
inline std::uint32_t OrderUnit(char16_t unit) {
  std::uint32_t u = unit;
  if (u >= 0xD800u) u = u >= 0xE000u ? u - 0x800u : u + 0x2000u;
  return u;
}

// The text `i` of a pool of texts written one after the other, `ends`
// holding where each ends.
inline std::u16string_view PoolText(const std::vector<char16_t>& pool,
                                    const std::vector<std::uint64_t>& ends, std::uint32_t i) {
  const std::uint64_t start = i == 0 ? 0 : ends[i - 1];
  return std::u16string_view(pool.data() + start, static_cast<std::size_t>(ends[i] - start));
}

// Whether every unit of `text` is below U+0100.
inline bool BelowU0100(std::u16string_view text) {
  char16_t seen = 0;
  for (const char16_t unit : text) seen |= unit;
  return seen < 0x100;
}

constexpr std::size_t kPrefixUnits = 4;

// Four mapped units of a text key from `offset` on, packed so that comparing
// two prefixes as integers never contradicts CompareTextKeys; a key that
// ends is padded with zeros, so equal prefixes leave the decision to the
// units further on (or, when there are none, to the lengths).
inline std::uint64_t TextPrefix(std::u16string_view key, std::size_t offset) {
  std::uint64_t prefix = 0;
  for (std::size_t i = offset; i < offset + kPrefixUnits; ++i) {
    prefix <<= 16;
    if (i < key.size()) prefix |= OrderUnit(key[i]);
  }
  return prefix;
}

constexpr std::size_t kNarrowPrefixUnits = 8;

/// Whether `text` is short enough to be read sixteen units at once (at most
/// sixteen units) and lies in a pool ending at `poolEnd` that holds sixteen
/// units from its start: the texts the readers "sixteen units at a time"
/// take.
inline bool ShortReadable(std::u16string_view text, const char16_t* poolEnd) {
  constexpr std::size_t kUnits = 2 * kNarrowPrefixUnits;
  return text.size() <= kUnits && poolEnd - text.data() >= static_cast<std::ptrdiff_t>(kUnits);
}

namespace detail {

// Eight narrow units packed a byte each, the first one highest, from the
// two integers that hold four units each as a little-endian machine reads
// them (the first unit lowest): each unit's high byte is zero, so the low
// bytes close up into four bytes, and turning the eight round puts the first
// unit highest.
inline std::uint64_t PackNarrowWords(std::uint64_t low, std::uint64_t high) {
  auto closeUp = [](std::uint64_t x) {
    x = (x | (x >> 8)) & 0x0000FFFF0000FFFFu;
    return (x | (x >> 16)) & 0xFFFFFFFFu;
  };
  return __builtin_bswap64(closeUp(low) | closeUp(high) << 32);
}

// Eight narrow units at `units` packed a byte each, the first one highest.
inline std::uint64_t PackNarrowUnits(const char16_t* units) {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  std::memcpy(&low, units, sizeof low);
  std::memcpy(&high, units + 4, sizeof high);
  return PackNarrowWords(low, high);
}

}  // namespace detail

// Eight units of a text key from `offset` on, a byte each, for keys whose
// units are all below U+0100 (their mapped units are the units themselves):
// packed and padded as TextPrefix packs four.
inline std::uint64_t NarrowTextPrefix(std::u16string_view key, std::size_t offset) {
  if constexpr (std::endian::native == std::endian::little) {
    if (key.size() >= offset + kNarrowPrefixUnits)
      return detail::PackNarrowUnits(key.data() + offset);
  }
  std::uint64_t prefix = 0;
  for (std::size_t i = offset; i < offset + kNarrowPrefixUnits; ++i) {
    prefix <<= 8;
    if (i < key.size()) prefix |= static_cast<std::uint8_t>(key[i]);
  }
  return prefix;
}

// NarrowTextPrefix of a key that lies in a pool of narrow units ending at
// `poolEnd`: the eight units are read at once wherever the pool holds them,
// and those past the key's end are cut off.
inline std::uint64_t NarrowPoolPrefix(std::u16string_view key, std::size_t offset,
                                      const char16_t* poolEnd) {
  if (offset >= key.size()) return 0;
  if constexpr (std::endian::native == std::endian::little) {
    if (poolEnd - (key.data() + offset) >= static_cast<std::ptrdiff_t>(kNarrowPrefixUnits)) {
      const std::uint64_t prefix = detail::PackNarrowUnits(key.data() + offset);
      const std::size_t have = key.size() - offset;
      return have >= kNarrowPrefixUnits ? prefix : prefix & (~std::uint64_t{0} << (8 * (8 - have)));
    }
  }
  return NarrowTextPrefix(key, offset);
}

/// The upper case of the units below U+0100 whose upper case, as the host's
/// ToUpper gives it, is one unit below U+0100: all but "\u00df", "\u00b5" and
/// "\u00ff", which turn into two units or into one above U+00FF.
struct NarrowUpper {
  std::uint8_t unit[256];
  bool oneForOne[256];
  // The units that do not upper-case one for one, while there are at most
  // four (`others` is then their count, else -1).
  char16_t other[4];
  int others;
  // Whether the table is Latin-1's own: "a" to "z" and "\u00e0" to "\u00fe"
  // but "\u00f7" lose 0x20, the three above do not upper-case one for one,
  // and every other unit stays. Then short texts are upper-cased sixteen
  // units at a time by that rule (UpperShortNarrowText).
  bool latin1;
};
const NarrowUpper& NarrowUpperCase();

namespace detail {

/// Four words of four UTF-16 units, as a little-endian machine reads them,
/// upper-cased in place by Latin-1's rule (see NarrowUpper::latin1), a
/// sixteen-bit lane each, without a branch per unit. Gives false, and
/// leaves them, when a unit is above U+00FF or does not upper-case one for
/// one. Zero units stay zero.
inline bool UpperNarrowWords(std::uint64_t (&words)[4]) {
  constexpr std::uint64_t kLanes = 0x0001000100010001u;
  constexpr std::uint64_t kCarry = 0x0100010001000100u;  // bit 8 of each lane
  if ((words[0] | words[1] | words[2] | words[3]) & 0xFF00FF00FF00FF00u) return false;
  // With every unit below 0x100, adding at most 0xFF to a lane sets its bit
  // 8 exactly when the sum passes 0xFF, and never carries into the next.
  std::uint64_t odd = 0;
  std::uint64_t lower[4];
  for (int w = 0; w < 4; ++w) {
    const std::uint64_t u = words[w];
    auto atLeast = [u](std::uint64_t c) { return (u + kLanes * (0x100 - c)) & kCarry; };
    auto isNot = [u](std::uint64_t c) { return ((u ^ (kLanes * c)) + kLanes * 0xFF) & kCarry; };
    const std::uint64_t ascii = atLeast(0x61) & ~atLeast(0x7B);
    const std::uint64_t latin = atLeast(0xE0) & isNot(0xF7);  // 0xFF is odd
    odd |= atLeast(0xFF) | (kCarry & ~(isNot(0xB5) & isNot(0xDF)));
    lower[w] = ascii | latin;
  }
  if (odd) return false;
  for (int w = 0; w < 4; ++w) words[w] -= lower[w] >> 3;  // bit 8 >> 3 is 0x20
  return true;
}

// UpperCasesOneForOne of a text below U+0100 that is not all ASCII.
bool NarrowUpperCasesOneForOne(std::u16string_view text);

}  // namespace detail

#if defined(__SSE2__) && defined(__x86_64__)
namespace detail {

// The `size` units, at most sixteen, at `units` where sixteen can be read,
// as two vectors of eight, zero past the end: false, when one is above
// U+00FF.
inline bool LoadShortNarrow(const char16_t* units, std::size_t size, __m128i& a, __m128i& b) {
  const int n = static_cast<int>(size);
  const __m128i head = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
  a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
  b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 8));
  a = _mm_and_si128(a, _mm_cmpgt_epi16(_mm_set1_epi16(static_cast<short>(n)), head));
  b = _mm_and_si128(b, _mm_cmpgt_epi16(_mm_set1_epi16(static_cast<short>(n - 8)), head));
  const __m128i above =
      _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(static_cast<short>(0xFF00)));
  return _mm_movemask_epi8(_mm_cmpeq_epi16(above, _mm_setzero_si128())) == 0xFFFF;
}

}  // namespace detail
#endif

/// The upper case of a text of `size` units, at most sixteen, that starts at
/// `units` where sixteen units can be read (the ones past its end are not
/// taken), by Latin-1's rule (see NarrowUpper::latin1): its two narrow
/// prefixes, and with `upperUnits` its sixteen units upper-cased (zero past
/// the end). Gives false, and sets nothing, when a unit is above U+00FF or
/// does not upper-case one for one. For a little-endian machine: sixteen
/// units at a time where it has the instructions, else a word of four at a
/// time.
inline bool UpperShortNarrowText(const char16_t* units, std::size_t size, std::uint64_t& first,
                                 std::uint64_t& second, char16_t* upperUnits = nullptr) {
#if defined(__SSE2__) && defined(__x86_64__)
  auto lanes = [](int value) { return _mm_set1_epi16(static_cast<short>(value)); };
  __m128i a;
  __m128i b;
  if (!detail::LoadShortNarrow(units, size, a, b)) return false;
  // Every unit is below 0x100 now, so that the signed comparisons hold.
  auto odd = [&lanes](__m128i u) {
    const __m128i micro = _mm_cmpeq_epi16(u, lanes(0xB5));
    const __m128i sharpS = _mm_cmpeq_epi16(u, lanes(0xDF));
    return _mm_or_si128(_mm_or_si128(micro, sharpS), _mm_cmpeq_epi16(u, lanes(0xFF)));
  };
  if (_mm_movemask_epi8(_mm_or_si128(odd(a), odd(b))) != 0) return false;
  auto upper = [&lanes](__m128i u) {
    const __m128i ascii =
        _mm_and_si128(_mm_cmpgt_epi16(u, lanes(0x60)), _mm_cmpgt_epi16(lanes(0x7B), u));
    const __m128i latin =
        _mm_andnot_si128(_mm_cmpeq_epi16(u, lanes(0xF7)), _mm_cmpgt_epi16(u, lanes(0xDF)));
    return _mm_sub_epi16(u, _mm_and_si128(_mm_or_si128(ascii, latin), lanes(0x20)));
  };
  a = upper(a);
  b = upper(b);
  if (upperUnits) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(upperUnits), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(upperUnits + 8), b);
  }
  // A byte a unit, the first unit lowest: turned round, the first highest.
  const __m128i packed = _mm_packus_epi16(a, b);
  first = __builtin_bswap64(static_cast<std::uint64_t>(_mm_cvtsi128_si64(packed)));
  second = __builtin_bswap64(
      static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(packed, packed))));
  return true;
#else
  std::uint64_t words[4];
  for (std::size_t w = 0; w < 4; ++w) {
    std::uint64_t word;
    std::memcpy(&word, units + 4 * w, sizeof word);
    const std::size_t have = size > 4 * w ? std::min<std::size_t>(size - 4 * w, 4) : 0;
    words[w] = have == 0 ? 0 : word & (~std::uint64_t{0} >> (64 - 16 * have));
  }
  if (!detail::UpperNarrowWords(words)) return false;
  if (upperUnits) std::memcpy(upperUnits, words, sizeof words);
  first = detail::PackNarrowWords(words[0], words[1]);
  second = detail::PackNarrowWords(words[2], words[3]);
  return true;
#endif
}

/// Whether the upper case of `text` is its units upper-cased one for one,
/// each by NarrowUpperCase(): then the key of the text can be made from the
/// text wherever it is needed.
inline bool UpperCasesOneForOne(std::u16string_view text) {
  char16_t seen = 0;
  for (const char16_t unit : text) seen |= unit;
  if (seen < 0x80) return true;  // ASCII upper-cases one for one
  return seen < 0x100 && detail::NarrowUpperCasesOneForOne(text);
}

namespace detail {

// Eight packed units below U+0100 that upper-case one for one, upper-cased.
inline std::uint64_t UpperPackedUnits(std::uint64_t units, const NarrowUpper& upper) {
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  if ((units & kHigh) == 0) {
    // ASCII bytes, eight at once: a byte from 'a' to 'z' gets its high bit
    // set by adding 0x1F and not by adding 0x05, and loses 0x20. No sum
    // carries into the next byte.
    const std::uint64_t fromA = units + 0x1F1F1F1F1F1F1F1Fu;
    const std::uint64_t pastZ = units + 0x0505050505050505u;
    return units - ((fromA & ~pastZ & kHigh) >> 2);
  }
  std::uint64_t prefix = 0;
  for (int shift = 56; shift >= 0; shift -= 8)
    prefix = prefix << 8 | upper.unit[(units >> shift) & 0xFF];
  return prefix;
}

}  // namespace detail

/// NarrowPoolPrefix of the upper case of `value`, a text that
/// UpperCasesOneForOne and that lies in a pool ending at `poolEnd`.
inline std::uint64_t UpperNarrowPrefix(std::u16string_view value, std::size_t offset,
                                       const char16_t* poolEnd, const NarrowUpper& upper) {
  return detail::UpperPackedUnits(NarrowPoolPrefix(value, offset, poolEnd), upper);
}

/// TextPrefix of the upper case of `value`, a text that UpperCasesOneForOne.
inline std::uint64_t UpperTextPrefix(std::u16string_view value, std::size_t offset,
                                     const NarrowUpper& upper) {
  std::uint64_t prefix = 0;
  for (std::size_t i = offset; i < offset + kPrefixUnits; ++i) {
    prefix <<= 16;
    if (i < value.size()) prefix |= upper.unit[value[i] & 0xFF];
  }
  return prefix;
}

/// The first two narrow prefixes (units 0 to 7 and 8 to 15) of the upper case
/// of `value`, a text in a pool ending at `poolEnd`, when it upper-cases one
/// for one: then gives true. Gives false, and leaves them, otherwise.
bool UpperPrefixesOfValue(std::u16string_view value, const char16_t* poolEnd,
                          const NarrowUpper& upper, std::uint64_t& first, std::uint64_t& second);

/// The prefixes of the `count` text keys of a result list, by list index:
/// the keys lie in a pool of keys; when keys are made from kept values, a key
/// whose place in the pool is empty (or past the last end noted) is made from
/// its value, which upper-cases one for one. `narrow` says whether the
/// prefixes are eight units a byte each (every key below U+0100) or four
/// (TextPrefix).
class KeyPrefixes {
 public:
  KeyPrefixes(std::size_t count, const std::vector<char16_t>& pool,
              const std::vector<std::uint64_t>& ends, const std::vector<char16_t>* values,
              const std::vector<std::uint64_t>* valueEnds, bool narrow)
      : _count(count),
        _pool(pool),
        _ends(ends),
        _values(values),
        _valueEnds(valueEnds),
        _narrow(narrow),
        _upper(NarrowUpperCase()) {}
  /// How many keys there are.
  std::size_t Count() const { return _count; }
  bool Narrow() const { return _narrow; }
  /// The units of the key at `index` from `offset` on, packed.
  std::uint64_t operator()(std::uint32_t index, std::size_t offset) const {
    const std::u16string_view key =
        index < _ends.size() ? PoolText(_pool, _ends, index) : std::u16string_view();
    if (key.empty() && _values) {
      const std::u16string_view value = PoolText(*_values, *_valueEnds, index);
      return _narrow ? UpperNarrowPrefix(value, offset, _values->data() + _values->size(), _upper)
                     : UpperTextPrefix(value, offset, _upper);
    }
    return _narrow ? NarrowPoolPrefix(key, offset, _pool.data() + _pool.size())
                   : TextPrefix(key, offset);
  }

 private:
  std::size_t _count;
  const std::vector<char16_t>& _pool;
  const std::vector<std::uint64_t>& _ends;
  const std::vector<char16_t>* _values;
  const std::vector<std::uint64_t>* _valueEnds;
  bool _narrow;
  const NarrowUpper& _upper;
};

/// How the keys of two values without a collation compare (CompareTextKeys
/// of their upper-cased texts), without making the keys while the units
/// compared are below U+0100. Gives -1, 0 or 1.
int CompareUpperCased(std::u16string_view a, std::u16string_view b);

}  // namespace lumgroup
