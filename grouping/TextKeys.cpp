// Text keys: their order by code point, the ranks of their units, and the
// key of one value (upper-cased, or the collation's).
#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <utility>

#include "grouping/Collation.h"
#include "grouping/LargeBuffers.h"
#include "grouping/ResultSort.h"
#include "grouping/TextKeys.h"

namespace lumgroup {

std::uint16_t TextKeyRank(char16_t unit) { return static_cast<std::uint16_t>(OrderUnit(unit)); }

char16_t TextKeyUnitOfRank(std::uint16_t rank) {
  std::uint32_t u = rank;
  if (u >= 0xD800u) u = u >= 0xF800u ? u - 0x2000u : u + 0x800u;
  return static_cast<char16_t>(u);
}

int CompareTextKeys(std::u16string_view a, std::u16string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  const auto [ia, ib] =
      std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(common), b.begin());
  if (ia != a.begin() + static_cast<std::ptrdiff_t>(common))
    return OrderUnit(*ia) < OrderUnit(*ib) ? -1 : 1;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

namespace {

// The upper case of each unit from U+0000 to U+00FF as the host's ToUpper
// gives it for that unit alone: one unit, or two ("\u00df" gives "SS"). Full
// case mapping depends on no context for these units, so the upper case of a
// text of them is their upper cases in sequence. A unit the host turns into
// none or more than two units has length 0, and its text goes through
// ToUpper whole.
struct Latin1Upper {
  char16_t first[256];
  char16_t second[256];
  std::uint8_t length[256];
};

const Latin1Upper& Latin1UpperCase() {
  static const Latin1Upper table = [] {
    Latin1Upper t{};
    for (unsigned u = 0; u < 256; ++u) {
      const char16_t unit = static_cast<char16_t>(u);
      XALUnicodeString upper(&unit, 1);
      upper.ToUpper();
      const std::u16string& units = upper.Std();
      if (units.empty() || units.size() > 2) continue;
      t.first[u] = units[0];
      t.second[u] = units.size() == 2 ? units[1] : 0;
      t.length[u] = static_cast<std::uint8_t>(units.size());
    }
    return t;
  }();
  return table;
}

// The units of a text's upper case one by one, for a text whose units are
// all below U+0100.
class Latin1UpperUnits {
 public:
  static constexpr int kEnd = -1;
  static constexpr int kUnmapped = -2;
  Latin1UpperUnits(std::u16string_view text, const Latin1Upper& table)
      : _text(text), _table(table) {}
  int Next() {
    if (_pending >= 0) return std::exchange(_pending, -1);
    if (_at == _text.size()) return kEnd;
    const unsigned unit = _text[_at++];
    const unsigned length = _table.length[unit];
    if (length == 0) return kUnmapped;
    if (length == 2) _pending = _table.second[unit];
    return _table.first[unit];
  }

 private:
  std::u16string_view _text;
  const Latin1Upper& _table;
  std::size_t _at = 0;
  int _pending = -1;
};

}  // namespace

const NarrowUpper& NarrowUpperCase() {
  static const NarrowUpper table = [] {
    const Latin1Upper& latin1 = Latin1UpperCase();
    NarrowUpper t{};
    for (unsigned u = 0; u < 256; ++u) {
      t.oneForOne[u] = latin1.length[u] == 1 && latin1.first[u] < 0x100;
      t.unit[u] = t.oneForOne[u] ? static_cast<std::uint8_t>(latin1.first[u]) : 0;
      if (!t.oneForOne[u] && t.others >= 0) {
        if (t.others < 4)
          t.other[t.others++] = static_cast<char16_t>(u);
        else
          t.others = -1;
      }
    }
    t.latin1 = true;
    for (unsigned u = 0; u < 256; ++u) {
      const bool odd = u == 0xB5 || u == 0xDF || u == 0xFF;
      const bool lower = (u >= 0x61 && u <= 0x7A) || (u >= 0xE0 && u != 0xF7 && !odd);
      t.latin1 =
          t.latin1 && t.oneForOne[u] == !odd && (odd || t.unit[u] == (lower ? u - 0x20 : u));
    }
    return t;
  }();
  return table;
}

bool detail::NarrowUpperCasesOneForOne(std::u16string_view text) {
  const NarrowUpper& upper = NarrowUpperCase();
  for (const char16_t unit : text)
    if (!upper.oneForOne[unit & 0xFF]) return false;
  return true;
}

int CompareUpperCased(std::u16string_view a, std::u16string_view b) {
  auto upper = [](char16_t unit) {
    const bool lower = static_cast<char16_t>(unit - u'a') < 26;
    return static_cast<char16_t>(unit - (lower ? u'a' - u'A' : 0));
  };
  auto ascii = [](std::u16string_view text, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i)
      if (text[i] >= 0x80) return false;
    return true;
  };
  const std::size_t common = std::min(a.size(), b.size());
  std::size_t i = 0;
  for (; i < common; ++i) {
    const char16_t x = a[i];
    const char16_t y = b[i];
    if ((x | y) >= 0x80) break;
    if (x == y) continue;
    const char16_t ux = upper(x);
    const char16_t uy = upper(y);
    if (ux != uy) return ux < uy ? -1 : 1;
  }
  // Equal so far; past the shorter text only the lengths are left when the
  // rest is ASCII too (an ASCII unit upper-cases to one unit).
  if (i == common && ascii(a, i) && ascii(b, i))
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
  // The units before i upper-case to the same units, one each; when the
  // rest of both texts is below U+0100, the rest's upper cases are compared
  // as the table gives them.
  const std::u16string_view restA = a.substr(i);
  const std::u16string_view restB = b.substr(i);
  if (BelowU0100(restA) && BelowU0100(restB)) {
    const Latin1Upper& table = Latin1UpperCase();
    Latin1UpperUnits x(restA, table);
    Latin1UpperUnits y(restB, table);
    for (;;) {
      const int ux = x.Next();
      const int uy = y.Next();
      if (ux == Latin1UpperUnits::kUnmapped || uy == Latin1UpperUnits::kUnmapped) break;
      if (ux == uy) {
        if (ux == Latin1UpperUnits::kEnd) return 0;
        continue;
      }
      if (ux == Latin1UpperUnits::kEnd) return -1;
      if (uy == Latin1UpperUnits::kEnd) return 1;
      return OrderUnit(static_cast<char16_t>(ux)) < OrderUnit(static_cast<char16_t>(uy)) ? -1
                                                                                          : 1;
    }
  }
  // Anything else goes through ToUpper, whole.
  XALUnicodeString ka(a.data(), static_cast<int>(a.size()));
  XALUnicodeString kb(b.data(), static_cast<int>(b.size()));
  ka.ToUpper();
  kb.ToUpper();
  return CompareTextKeys(ka.Std(), kb.Std());
}

std::u16string ResultKeys::TextKeyOf(std::u16string_view value) const {
  if (_collation) return _collation->TextKey(value);
  XALUnicodeString key(value.data(), static_cast<int>(value.size()));
  key.ToUpper();
  return key.Std();
}

void ResultKeys::SetFirstPrefix(std::uint32_t index) {
  const std::u16string_view key = PoolKey(index);
  if (_primaryPrefixes) {
    // An empty place: the key was not made, and the value gives the
    // prefixes.
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    if (key.empty() && _entries[index].Length() != 0)
      _collation->PrimaryPrefixes(View(_valuePool, _valueEnds, index), first, second);
    else
      Collation::PrimaryPrefixesOfTextKey(key, first, second);
    SetPrefixes(index, first, second);
    return;
  }
  if (std::endian::native == std::endian::little && _narrowPrefixes && !key.empty() &&
      key.size() <= 2 * kNarrowPrefixUnits) {
    // A key of at most sixteen units, the last in the pool: copied into four
    // words of four units, which tell at once whether it is narrow and give
    // both prefixes.
    std::uint64_t words[4] = {};
    std::memcpy(words, key.data(), key.size() * sizeof(char16_t));
    if (((words[0] | words[1] | words[2] | words[3]) & 0xFF00FF00FF00FF00u) == 0) {
      SetPrefixes(index, detail::PackNarrowWords(words[0], words[1]),
                  detail::PackNarrowWords(words[2], words[3]));
      return;
    }
  }
  if (_narrowPrefixes && !BelowU0100(key)) {
    const KeyPrefixes wide = Prefixes(false);
    for (std::uint32_t k = 0; k < index; ++k)
      SetPrefixes(k, wide(k, 0), wide(k, kPrefixUnits));
    _narrowPrefixes = false;
  }
  const KeyPrefixes prefixes = Prefixes(_narrowPrefixes);
  const std::size_t units = _narrowPrefixes ? kNarrowPrefixUnits : kPrefixUnits;
  SetPrefixes(index, prefixes(index, 0),
              _entries[index].Length() > units ? prefixes(index, units) : 0);
}

KeyPrefixes ResultKeys::Prefixes(bool narrow) const {
  return KeyPrefixes(_entries.size(), _pool, _ends, _keysFromValues ? &_valuePool : nullptr,
                     _keysFromValues ? &_valueEnds : nullptr, narrow);
}

namespace {

// A text of at most sixteen units in a pool that holds sixteen units from
// its start (and ends at `poolEnd`), as four words of four units as a
// little-endian machine reads them, the units past the text's end cut off.
// Gives false, and reads nothing, for any other text or machine.
bool ReadShortText(std::u16string_view text, const char16_t* poolEnd, std::uint64_t (&words)[4]) {
  const std::size_t size = text.size();
  if (std::endian::native != std::endian::little || !ShortReadable(text, poolEnd)) return false;
  // A word at a time: a copy of all four at once is one wide store that the
  // reads of single words that follow would wait for. The masks without a
  // branch: the lengths vary from one text to the next.
  for (std::size_t w = 0; w < 4; ++w) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + 4 * w, sizeof word);
    const std::size_t units = size > 4 * w ? std::min<std::size_t>(size - 4 * w, 4) : 0;
    const std::uint64_t any = std::uint64_t{0} - (units != 0);
    words[w] = word & any & (~std::uint64_t{0} >> ((64 - 16 * units) & 63));
  }
  return true;
}

}  // namespace

bool UpperPrefixesOfValue(std::u16string_view value, const char16_t* poolEnd,
                          const NarrowUpper& upper, std::uint64_t& first, std::uint64_t& second) {
  const std::size_t size = value.size();
  if (upper.latin1 && std::endian::native == std::endian::little &&
      ShortReadable(value, poolEnd))
    return UpperShortNarrowText(value.data(), size, first, second);
  std::uint64_t words[4];
  if (ReadShortText(value, poolEnd, words)) {
    // The words tell at once whether the value is ASCII, and give both
    // prefixes.
    const std::uint64_t any = words[0] | words[1] | words[2] | words[3];
    if (any & 0xFF00FF00FF00FF00u) return false;  // a unit above U+00FF
    if (any & 0x0080008000800080u) {
      // Not ASCII: whether a unit that does not upper-case one for one is
      // among the sixteen, a word at a time (the units cut off are zero, and
      // none of those is).
      if (upper.others < 0) {
        if (!detail::NarrowUpperCasesOneForOne(value)) return false;
      } else {
        for (int o = 0; o < upper.others; ++o) {
          const std::uint64_t pattern = 0x0001000100010001u * upper.other[o];
          for (const std::uint64_t word : words) {
            const std::uint64_t x = word ^ pattern;
            if ((x - 0x0001000100010001u) & ~x & 0x8000800080008000u) return false;
          }
        }
      }
    }
    first = detail::UpperPackedUnits(detail::PackNarrowWords(words[0], words[1]), upper);
    second = detail::UpperPackedUnits(detail::PackNarrowWords(words[2], words[3]), upper);
  } else {
    if (!UpperCasesOneForOne(value)) return false;
    first = UpperNarrowPrefix(value, 0, poolEnd, upper);
    second = size > kNarrowPrefixUnits
                 ? UpperNarrowPrefix(value, kNarrowPrefixUnits, poolEnd, upper)
                 : 0;
  }
  return true;
}

bool ResultKeys::AppendShortNarrowKey(std::u16string_view value, const char16_t* poolEnd,
                                      const NarrowUpper& upper, std::uint64_t& first,
                                      std::uint64_t& second) {
  if (upper.latin1 && std::endian::native == std::endian::little &&
      ShortReadable(value, poolEnd)) {
    char16_t units[2 * kNarrowPrefixUnits];
    if (!UpperShortNarrowText(value.data(), value.size(), first, second, units)) return false;
    _pool.insert(_pool.end(), units, units + value.size());
    _ends.push_back(_pool.size());
    return true;
  }
  std::uint64_t words[4];
  if (!ReadShortText(value, poolEnd, words)) return false;
  if ((words[0] | words[1] | words[2] | words[3]) & 0xFF80FF80FF80FF80u) return false;  // not ASCII
  // Each unit from 'a' to 'z' loses 0x20, four at a time: adding 0x1F sets
  // its bit 7 from 'a' on, adding 0x05 from '{' on; no sum leaves its unit.
  for (std::uint64_t& word : words) {
    const std::uint64_t fromA = word + 0x001F001F001F001Fu;
    const std::uint64_t pastZ = word + 0x0005000500050005u;
    word -= (fromA & ~pastZ & 0x0080008000800080u) >> 2;
  }
  char16_t units[2 * kNarrowPrefixUnits];
  std::memcpy(units, words, sizeof units);
  _pool.insert(_pool.end(), units, units + value.size());
  _ends.push_back(_pool.size());
  first = detail::PackNarrowWords(words[0], words[1]);
  second = detail::PackNarrowWords(words[2], words[3]);
  return true;
}

void ResultKeys::SetPrefixes(std::uint32_t index, std::uint64_t first, std::uint64_t second) {
  _entries[index].key = first;
  if (_secondPrefixes.size() != _entries.size()) ResizeLarge(_secondPrefixes, _entries.size());
  _secondPrefixes[index] = second;
}

bool ResultKeys::KeyFromValue(std::uint32_t index, std::u16string_view value,
                              const NarrowUpper& upper) {
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  // With primary prefixes, the key of an empty value is not empty: it is
  // made.
  const bool read =
      _keysFromValues
          ? _narrowPrefixes && UpperPrefixesOfValue(value, _valuePool.data() + _valuePool.size(),
                                                    upper, first, second)
          : _primaryPrefixes && !value.empty() && _collation->PrimaryPrefixes(value, first, second);
  if (!read) return false;
  _entries[index].info |= static_cast<std::uint32_t>(value.size()) & ~KeyEntry::kHasAttributes;
  SetPrefixes(index, first, second);
  return true;
}

bool ResultKeys::KeyComesFromValue(std::u16string_view value) const {
  if (_keysFromValues) return UpperCasesOneForOne(value);
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  return _primaryPrefixes && !value.empty() && _collation->PrimaryPrefixes(value, first, second);
}

std::size_t ResultKeys::AppendKeyOfKept(std::uint32_t index, std::u16string_view value,
                                        XALUnicodeString& scratch) {
  if (_keysFromValues || _primaryPrefixes) {
    if (KeyComesFromValue(value)) return value.size();
    // A key is written: the empty places before it get their ends, and the
    // first such key makes room for the ends of all.
    if (_ends.capacity() < _entries.size()) ReserveLarge(_ends, _entries.size());
    _ends.resize(index, _pool.size());
  }
  return AppendTextKey(value, scratch);
}

std::size_t ResultKeys::AppendTextKey(std::u16string_view value, XALUnicodeString& scratch) {
  if (_collation) {
    const std::size_t length = _collation->AppendTextKey(value, _pool);
    _ends.push_back(_pool.size());
    return length;
  }
  // ASCII text upper-cases letter by letter, a-z to A-Z, as ToUpper does it,
  // in one pass that also tells whether the text was ASCII; anything else is
  // taken back and goes through ToUpper.
  const std::size_t start = _pool.size();
  _pool.resize(start + value.size());
  char16_t* out = _pool.data() + start;
  char16_t seen = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char16_t unit = value[i];
    seen |= unit;
    const bool lower = static_cast<char16_t>(unit - u'a') < 26;
    out[i] = static_cast<char16_t>(unit - (lower ? u'a' - u'A' : 0));
  }
  if (seen < 0x80) {
    _ends.push_back(_pool.size());
    return value.size();
  }
  if (seen < 0x100) {
    // Every unit below U+0100: upper-cased unit by unit as the table of the
    // host's ToUpper gives them, at most two units each.
    const Latin1Upper& table = Latin1UpperCase();
    _pool.resize(start + 2 * value.size());
    out = _pool.data() + start;
    std::size_t written = 0;
    bool mapped = true;
    for (const char16_t unit : value) {
      const unsigned length = table.length[unit];
      mapped = mapped && length != 0;
      out[written] = table.first[unit];
      out[written + 1] = table.second[unit];
      written += length;
    }
    if (mapped) {
      _pool.resize(start + written);
      _ends.push_back(_pool.size());
      return written;
    }
  }
  _pool.resize(start);
  scratch = XALUnicodeString(value.data(), static_cast<int>(value.size()));
  scratch.ToUpper();
  AppendText(_pool, _ends, scratch.Std());
  return scratch.Std().size();
}

}  // namespace lumgroup
