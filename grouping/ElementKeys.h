// Sort keys made from a collator's collation elements, for collators whose
// settings let a key follow the elements alone: cheaper to make than the
// collator's own keys, and in the same order.
//
// A key is the primary codes, the byte 0x01, the secondary codes, 0x01 and
// the tertiary codes, with no zero byte in it. Primaries are coded by their
// rank among the primaries of the characters below U+0100: one byte for one
// of them, a byte and five base-128 digits for one between them. Secondary
// and tertiary weights are sequences in which the common weight is coded by
// runs, the way the collator's keys compress it: a run's byte says how long
// it is and whether a lower weight (or the end) or a higher one follows it,
// so that the bytes compare as the sequences do. The characters below U+0100
// have their codes at hand; a text with any other character (or one that a
// contraction or a context joins with its neighbour) is read through the
// element iterator and coded the same way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "grouping/TextKeys.h"

struct UCollator;
struct UCollationElements;

namespace lumgroup {

class ElementKeys {
 public:
  /// Keys for `collator` (not owned; it must outlive them), or null when its
  /// settings make the order depend on more than the elements one after the
  /// other (backwards secondaries, shifted variables, a case level or case
  /// first, normalization, numeric order, reordered scripts, a strength other
  /// than tertiary), or when its weights do not fit the codes. Throws
  /// std::bad_alloc when ICU runs out of memory.
  static std::unique_ptr<ElementKeys> For(UCollator* collator);

  ~ElementKeys();
  ElementKeys(const ElementKeys&) = delete;
  ElementKeys& operator=(const ElementKeys&) = delete;

  /// Writes the key of `text` into `out` (grown as needed), followed by a
  /// zero byte; gives its length without that zero.
  std::size_t SortKey(std::u16string_view text, std::vector<std::uint8_t>& out);

  /// The first sixteen bytes of the primary codes of `text` (the bytes
  /// before the key's first separator), zeros past their end, packed into
  /// two words, the first byte highest: for a text whose characters are all
  /// below U+0100 and keep their own elements, and then gives true. Gives
  /// false, and leaves the words, for any other text.
  bool PrimaryPrefixes(std::u16string_view text, std::uint64_t& first, std::uint64_t& second);

  /// PrimaryPrefixes of a text of `size` units, one to sixteen, that starts
  /// at `units` where sixteen units can be read (the ones past its end are
  /// not taken), for the common case alone: every character below U+0100
  /// with a primary code of one byte, known already. Gives false, and leaves
  /// the words, for any other text, which PrimaryPrefixes may still take.
  bool ShortPrimaryPrefixes(const char16_t* units, std::size_t size, std::uint64_t& first,
                            std::uint64_t& second) const {
    std::uint8_t bytes[16];
    if (!NarrowBytes(units, size, bytes)) return false;
    // The codes of the places past the end are cut off; a zero code among
    // the others is a character without a one-byte code.
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    for (std::size_t k = 0; k < 8; ++k) high = high << 8 | _onePrimary[bytes[k]];
    for (std::size_t k = 8; k < 16; ++k) low = low << 8 | _onePrimary[bytes[k]];
    constexpr std::uint64_t kAll = ~std::uint64_t{0};
    const std::uint64_t highKept = size >= 8 ? kAll : kAll << (8 * (8 - size));
    const std::uint64_t lowKept = size <= 8 ? 0 : size >= 16 ? kAll : kAll << (8 * (16 - size));
    auto zeroByte = [](std::uint64_t x) {
      return ((x - 0x0101010101010101u) & ~x & 0x8080808080808080u) != 0;
    };
    high &= highKept;
    low &= lowKept;
    if (zeroByte(high | ~highKept) || zeroByte(low | ~lowKept)) return false;
    first = high;
    second = low;
    return true;
  }

  /// How the primary weights of `a` and `b` order them, for two texts whose
  /// characters are all below U+0100 and keep their own elements: -1 or 1
  /// when they differ, 0 when they are the same. kUndecided for any other
  /// pair of texts.
  int ComparePrimaries(std::u16string_view a, std::u16string_view b);
  static constexpr int kUndecided = 2;

  /// The common weight of the secondary and tertiary levels.
  static constexpr std::uint16_t kCommon = 0x0500;

 private:
  // The `size` units at `units` (sixteen readable), at most sixteen, a byte
  // each into `bytes`, zeros past the end; false when one is above U+00FF.
  static bool NarrowBytes(const char16_t* units, std::size_t size, std::uint8_t (&bytes)[16]) {
#if defined(__SSE2__) && defined(__x86_64__)
    __m128i a;
    __m128i b;
    if (!detail::LoadShortNarrow(units, size, a, b)) return false;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), _mm_packus_epi16(a, b));
    return true;
#else
    char16_t seen = 0;
    for (std::size_t k = 0; k < 16; ++k) {
      const char16_t unit = k < size ? units[k] : 0;
      seen |= unit;
      bytes[k] = static_cast<std::uint8_t>(unit);
    }
    return seen <= 0xFF;
#endif
  }

  // One element with its continuation merged in: the 32-bit primary and the
  // 16-bit secondary and tertiary weights.
  struct Element {
    std::uint32_t p;
    std::uint16_t s;
    std::uint16_t t;
  };
  // The code of one secondary or tertiary weight: none (size 0) for the
  // common weight, else its bytes.
  struct WeightCode {
    std::uint8_t size;
    std::array<std::uint8_t, 4> bytes;
  };
  // Where one character's codes are in the pools.
  struct CharCodes {
    std::uint16_t primaryStart;
    std::uint8_t primaryLength;
    std::uint8_t secondaryLength;
    std::uint16_t secondaryStart;
    std::uint16_t tertiaryStart;
    std::uint8_t tertiaryLength;
    // Bit 0 when every secondary weight is the common one, bit 1 likewise
    // for the tertiary weights.
    std::uint8_t commonLevels;
    // The primary codes again, when they are at most eight bytes: copied
    // as one word.
    std::uint64_t primaryWord;
    // The same codes as one number, the first byte highest.
    std::uint64_t primaryNumber;
    // Whether the character keeps its own elements beside every character
    // below U+0100 before it: found out the first time a text has it.
    enum : std::uint8_t { kUnknown, kAlone, kJoined } alone;
  };

  explicit ElementKeys(UCollationElements* elements);

  // The elements of `text`, merged, into _elements.
  void ReadElements(std::u16string_view text);
  // Gives each raw 32-bit element of `text` to `take`, in order.
  template <class Take>
  void EachElement(std::u16string_view text, Take take);
  // The raw 32-bit elements of `text`.
  void RawElements(std::u16string_view text, std::vector<std::uint32_t>& out);
  // Appends the code of primary `p` (not zero) at `out`; gives the end.
  std::uint8_t* PutPrimary(std::uint32_t p, std::uint8_t* out) const;
  // The code of weight `w` (not zero) of level `level` (0 secondary, 1
  // tertiary).
  WeightCode CodeOf(int level, std::uint16_t w) const;
  // Fills the tables from the characters below U+0100; false when they do
  // not fit the codes.
  bool Build(UCollator* collator);
  // Whether the character `b` (below U+0100) keeps its own elements after
  // each such character: no contraction ends with it and no context before
  // it changes it. Notes the answer.
  bool Alone(std::size_t b);
  // Whether `unit` has its codes in the table in every text: below U+0100
  // and keeping its own elements.
  bool InTable(char16_t unit) {
    return unit <= 0xFF && (_chars[unit].alone == CharCodes::kAlone || Alone(unit));
  }

  UCollationElements* _iterator;
  std::vector<std::uint32_t> _primaries;          // of the table, ascending
  std::array<std::vector<std::uint16_t>, 2> _above;  // weights above common, ascending
  std::array<CharCodes, 256> _chars{};
  // The code of each character below U+0100 known to keep its own elements
  // whose primary codes are one byte; zero for every other one.
  std::array<std::uint8_t, 256> _onePrimary{};
  std::vector<std::uint8_t> _primaryPool;
  std::vector<WeightCode> _weightPool;
  // The raw elements of each character alone, one after the other.
  std::vector<std::uint32_t> _rawPool;
  std::array<std::uint32_t, 257> _rawStarts{};
  std::vector<std::uint32_t> _pair;
  std::vector<std::uint32_t> _joined;
  std::size_t _mostBytesPerChar = 0;
  std::vector<Element> _elements;
};

/// How many keys a grouping must expect before a collation makes its own
/// from the collator's elements (their tables, and the check of each
/// character against every one before it, cost up to some milliseconds):
/// 65536 unless an ElementKeysFromScope says otherwise.
std::size_t ElementKeysFrom();

/// For tests and fuzzing: while it lives, a collation makes its own keys once
/// a grouping expects at least `count` of them; the previous count comes back
/// when it ends. The order does not depend on it, only the keys' bytes.
class ElementKeysFromScope {
 public:
  explicit ElementKeysFromScope(std::size_t count);
  ~ElementKeysFromScope();
  ElementKeysFromScope(const ElementKeysFromScope&) = delete;
  ElementKeysFromScope& operator=(const ElementKeysFromScope&) = delete;

 private:
  std::size_t _previous;
};

}  // namespace lumgroup
