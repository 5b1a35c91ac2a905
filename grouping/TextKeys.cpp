// Text keys: their order by code point, the ranks of their units, and the
// key of one value (upper-cased, or the collation's).
#include <algorithm>
#include <string>

#include "grouping/Collation.h"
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
  _pool.resize(start);
  scratch = XALUnicodeString(value.data(), static_cast<int>(value.size()));
  scratch.ToUpper();
  AppendText(_pool, _ends, scratch.Std());
  return scratch.Std().size();
}

}  // namespace lumgroup
