#include "grouping/ResultSort.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "legend/XALLUMBubbleCompassLegendBubble.h"

namespace lumgroup {
namespace {

// The one module-wide value: the entry whose results are being sorted.
XALLUMBubbleCompassLegendBubble* g_sortContext = nullptr;

// Maps a UTF-16 unit so that comparing mapped units in sequence compares the
// code points they write: surrogates (D800-DFFF) move above E000-FFFF.
inline std::uint32_t OrderUnit(char16_t unit) {
  std::uint32_t u = unit;
  if (u >= 0xD800u) u = u >= 0xE000u ? u - 0x800u : u + 0x2000u;
  return u;
}

// The first four mapped units of a text key, packed so that comparing two
// prefixes as integers never contradicts CompareTextKeys (equal prefixes
// leave the decision to the whole keys).
std::uint64_t TextPrefix(std::u16string_view key) {
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    prefix <<= 16;
    if (i < key.size()) prefix |= OrderUnit(key[i]);
  }
  return prefix;
}

struct TextEntry {
  std::uint64_t prefix;
  std::uint32_t index;
};

struct DateEntry {
  std::int64_t date;
  std::uint32_t index;
};

}  // namespace

XALLUMBubbleCompassLegendBubble* SortContext() { return g_sortContext; }

SortContextScope::SortContextScope(XALLUMBubbleCompassLegendBubble& entry)
    : _previous(std::exchange(g_sortContext, &entry)) {}

SortContextScope::~SortContextScope() { g_sortContext = _previous; }

bool ReadResultValue(const XALBaseUnknown_var& object, const XALString& attributeName,
                     XALUnicodeString& value) {
  auto attributes = XALVar<XALILUMBubbleResultAttributes>::Query(object.get());
  if (!attributes) return false;
  attributes->GetAttributeValue(attributeName, value);
  return true;
}

int CompareTextKeys(std::u16string_view a, std::u16string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  const auto [ia, ib] = std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(common),
                                      b.begin());
  if (ia != a.begin() + static_cast<std::ptrdiff_t>(common))
    return OrderUnit(*ia) < OrderUnit(*ib) ? -1 : 1;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

XALUnicodeString ReadTextKey(const XALBaseUnknown_var& object, const XALString& attributeName) {
  XALUnicodeString key;
  if (ReadResultValue(object, attributeName, key)) key.ToUpper();
  return key;
}

std::int64_t ParseDate(const XALUnicodeString& text) {
  std::int64_t seconds = 0;
  text.ConvertToNum(&seconds, "%ld");
  return seconds;
}

std::int64_t ReadDateKey(const XALBaseUnknown_var& object, const XALString& attributeName) {
  XALUnicodeString text;
  ReadResultValue(object, attributeName, text);
  return ParseDate(text);
}

void ResultKeys::Read(const XALListValXALBaseUnknown_var& results,
                      const XALString& attributeName, short kind) {
  const int n = results.Size();
  const std::size_t count = static_cast<std::size_t>(n);
  _kind = kind;
  _attributeName = attributeName;
  _pool.clear();
  _ends.clear();
  _dates.clear();
  _hasAttributes.assign(count, 0);
  _order.resize(count);
  std::iota(_order.begin(), _order.end(), 0u);
  if (kind == XALLUMValueText) {
    _ends.reserve(count);
    _pool.reserve(count * 12);
  } else {
    _dates.reserve(count);
  }

  const XALBaseUnknown_var* items = results.Data();
  XALUnicodeString value;
  for (std::size_t i = 0; i < count; ++i) {
    value = XALUnicodeString();
    _hasAttributes[i] = ReadResultValue(items[i], attributeName, value) ? 1 : 0;
    if (kind == XALLUMValueText) {
      value.ToUpper();
      const std::u16string& text = value.Std();
      _pool.insert(_pool.end(), text.begin(), text.end());
      _ends.push_back(_pool.size());
    } else {
      _dates.push_back(ParseDate(value));
    }
  }
}

void SortResults(XALListValXALBaseUnknown_var& results, ResultKeys* keys) {
  ResultKeys local;
  ResultKeys& k = keys ? *keys : local;
  k = ResultKeys();
  XALLUMBubbleCompassLegendBubble* context = SortContext();
  if (!context) return;
  const short kind = context->GetValueKind();
  if (kind != XALLUMValueText && kind != XALLUMValueDate) return;

  k.Read(results, context->GetAttributeName(), kind);
  const std::size_t count = k._order.size();

  // Sort positions by key, ties by position: the order of a stable sort.
  if (kind == XALLUMValueText) {
    std::vector<TextEntry> entries(count);
    for (std::uint32_t i = 0; i < count; ++i) entries[i] = {TextPrefix(k.View(i)), i};
    std::sort(entries.begin(), entries.end(), [&k](const TextEntry& a, const TextEntry& b) {
      if (a.prefix != b.prefix) return a.prefix < b.prefix;
      if (const int c = CompareTextKeys(k.View(a.index), k.View(b.index))) return c < 0;
      return a.index < b.index;
    });
    for (std::size_t p = 0; p < count; ++p) k._order[p] = entries[p].index;
  } else {
    std::vector<DateEntry> entries(count);
    for (std::uint32_t i = 0; i < count; ++i) entries[i] = {k._dates[i], i};
    std::sort(entries.begin(), entries.end(), [](const DateEntry& a, const DateEntry& b) {
      if (const int c = CompareDateKeys(a.date, b.date)) return c < 0;
      return a.index < b.index;
    });
    for (std::size_t p = 0; p < count; ++p) k._order[p] = entries[p].index;
  }

  // Rebuild the list in that order; the handles move, no reference changes.
  XALListValXALBaseUnknown_var sorted;
  sorted.Reserve(static_cast<int>(count));
  for (std::size_t p = 0; p < count; ++p)
    sorted.Append(std::move(results[static_cast<int>(k._order[p]) + 1]));
  results = std::move(sorted);
}

}  // namespace lumgroup

int CompareResultsByAttribute(XALBaseUnknown_var* a, XALBaseUnknown_var* b) {
  XALLUMBubbleCompassLegendBubble* context = lumgroup::SortContext();
  if (!context) return 0;
  const XALBaseUnknown_var none;
  const XALBaseUnknown_var& first = a ? *a : none;
  const XALBaseUnknown_var& second = b ? *b : none;
  const XALString& name = context->GetAttributeName();
  switch (context->GetValueKind()) {
    case XALLUMValueText: {
      const XALUnicodeString ka = lumgroup::ReadTextKey(first, name);
      const XALUnicodeString kb = lumgroup::ReadTextKey(second, name);
      return lumgroup::CompareTextKeys(ka.Std(), kb.Std());
    }
    case XALLUMValueDate: {
      const std::int64_t ka = lumgroup::ReadDateKey(first, name);
      const std::int64_t kb = lumgroup::ReadDateKey(second, name);
      return lumgroup::CompareDateKeys(ka, kb);
    }
    default:
      return 0;
  }
}
