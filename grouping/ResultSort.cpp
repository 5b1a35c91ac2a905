// The one order of the bubble's results: reading a value, the sort keys, the
// sort every grouping orders its results with, and the comparator with its
// sort context.
#include "grouping/ResultSort.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <string>
#include <unordered_map>
#include <utility>

#include "grouping/Collation.h"
#include "grouping/KeyOrder.h"
#include "legend/XALLUMBubbleCompassLegendBubble.h"

namespace lumgroup {
namespace {

// The one module-wide value: the entry whose results are being sorted, with
// the collation of its text.
XALLUMBubbleCompassLegendBubble* g_sortContext = nullptr;
const Collation* g_sortCollation = nullptr;

// Maps a UTF-16 unit so that comparing mapped units in sequence compares the
// code points they write: surrogates (D800-DFFF) move above E000-FFFF.
inline std::uint32_t OrderUnit(char16_t unit) {
  std::uint32_t u = unit;
  if (u >= 0xD800u) u = u >= 0xE000u ? u - 0x800u : u + 0x2000u;
  return u;
}

constexpr std::size_t kPrefixUnits = 4;

// What a text entry's key becomes once the sort has put it in its place.
constexpr std::uint64_t kRunStart = 1;
constexpr std::uint64_t kInRun = 0;

// Four mapped units of a text key from `offset` on, packed so that comparing
// two prefixes as integers never contradicts CompareTextKeys; a key that
// ends is padded with zeros, so equal prefixes leave the decision to the
// units further on (or, when there are none, to the lengths).
std::uint64_t TextPrefix(std::u16string_view key, std::size_t offset) {
  std::uint64_t prefix = 0;
  for (std::size_t i = offset; i < offset + kPrefixUnits; ++i) {
    prefix <<= 16;
    if (i < key.size()) prefix |= OrderUnit(key[i]);
  }
  return prefix;
}

// Distinct values and their numbers, looked up by their texts.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::u16string_view text) const {
    return std::hash<std::u16string_view>()(text);
  }
};
using ValueNumbers = std::unordered_map<std::u16string, std::uint32_t, TextHash, std::equal_to<>>;
// More distinct values than this, and they are not numbered.
constexpr std::size_t kMaxValueIds = 4096;

// Date keys as unsigned integers in ascending order of CompareDateKeys:
// the newest date first.
std::uint64_t DateSortKey(std::int64_t date) {
  return ~(static_cast<std::uint64_t>(date) ^ (std::uint64_t{1} << 63));
}

// Sorts [first, last) by key, keeping the order of entries with equal keys:
// a least-significant-byte radix sort that skips the bytes all keys share.
void StableSortByKey(KeyEntry* first, KeyEntry* last, std::vector<KeyEntry>& scratch) {
  const std::size_t n = static_cast<std::size_t>(last - first);
  if (n < 2) return;
  if (n <= 32) {
    for (KeyEntry* i = first + 1; i < last; ++i) {
      const KeyEntry moving = *i;
      KeyEntry* j = i;
      for (; j > first && (j - 1)->key > moving.key; --j) *j = *(j - 1);
      *j = moving;
    }
    return;
  }
  if (scratch.size() < n) scratch.resize(n);
  std::vector<std::uint32_t> counts(8 * 256, 0);
  for (const KeyEntry* e = first; e < last; ++e)
    for (unsigned b = 0; b < 8; ++b) ++counts[b * 256 + ((e->key >> (8 * b)) & 0xFF)];
  KeyEntry* from = first;
  KeyEntry* to = scratch.data();
  for (unsigned b = 0; b < 8; ++b) {
    std::uint32_t* count = &counts[b * 256];
    if (count[(first->key >> (8 * b)) & 0xFF] == n) continue;  // one value: nothing moves
    std::uint32_t offset = 0;
    for (unsigned v = 0; v < 256; ++v) offset += std::exchange(count[v], offset);
    for (const KeyEntry* e = from; e < from + n; ++e) to[count[(e->key >> (8 * b)) & 0xFF]++] = *e;
    std::swap(from, to);
  }
  if (from != first) std::copy(from, from + n, first);
}

// Sorts the entries by their text keys as CompareTextKeys orders them, equal
// keys by index. Entries compare by four cached units of their keys; the runs
// of equal units are sorted again on the next four, level by level. Each
// level reads the next units of every key that needs them in one walk of the
// pool from start to end, so the pool is never read at random. Within a run
// the entries are in index order, which the stable sort keeps for equal
// keys. Once its place is final an entry's key has served: it is set to
// kRunStart at the first position of every run of equal keys, to kInRun
// elsewhere.
void SortTextEntries(std::vector<KeyEntry>& entries, const std::vector<char16_t>& pool,
                     const std::vector<std::uint64_t>& ends) {
  struct Run {
    std::size_t begin;
    std::size_t end;
  };
  std::vector<KeyEntry> scratch;
  std::vector<Run> runs{{0, entries.size()}};
  std::vector<Run> next;
  std::vector<std::uint64_t> prefixes;
  for (std::size_t offset = 0; !runs.empty(); offset += kPrefixUnits) {
    const std::size_t following = offset + kPrefixUnits;
    next.clear();
    for (const Run& run : runs) {
      StableSortByKey(entries.data() + run.begin, entries.data() + run.end, scratch);
      for (std::size_t first = run.begin; first < run.end;) {
        std::size_t last = first + 1;
        bool longer = entries[first].Length() > following;
        bool lengthsDiffer = false;
        while (last < run.end && entries[last].key == entries[first].key) {
          longer = longer || entries[last].Length() > following;
          lengthsDiffer = lengthsDiffer || entries[last].Length() != entries[first].Length();
          ++last;
        }
        if (last - first > 1 && longer) {
          next.push_back({first, last});
        } else {
          if (lengthsDiffer) {
            // Equal but for trailing zero units: the shorter key first, and
            // each length a run of its own.
            std::stable_sort(
                entries.begin() + static_cast<std::ptrdiff_t>(first),
                entries.begin() + static_cast<std::ptrdiff_t>(last),
                [](const KeyEntry& a, const KeyEntry& b) { return a.Length() < b.Length(); });
          }
          for (std::size_t i = first; i < last; ++i)
            entries[i].key =
                i == first || entries[i].Length() != entries[i - 1].Length() ? kRunStart : kInRun;
        }
        first = last;
      }
    }
    if (next.empty()) break;
    std::size_t going = 0;
    for (const Run& run : next) going += run.end - run.begin;
    if (going * 8 < ends.size()) {
      // Few keys go on: read just theirs.
      for (const Run& run : next) {
        for (std::size_t i = run.begin; i < run.end; ++i) {
          const std::uint32_t index = entries[i].index;
          const std::uint64_t from = index == 0 ? 0 : ends[index - 1];
          entries[i].key = TextPrefix(
              std::u16string_view(pool.data() + from, static_cast<std::size_t>(ends[index] - from)),
              following);
        }
      }
      runs.swap(next);
      continue;
    }
    // The next four units of every key, in pool order, then given to the
    // entries of the runs that go on.
    prefixes.resize(ends.size());
    std::uint64_t start = 0;
    for (std::size_t i = 0; i < ends.size(); ++i) {
      prefixes[i] = TextPrefix(
          std::u16string_view(pool.data() + start, static_cast<std::size_t>(ends[i] - start)),
          following);
      start = ends[i];
    }
    for (const Run& run : next) {
      for (std::size_t i = run.begin; i < run.end; ++i) {
        if (i + 16 < run.end) __builtin_prefetch(&prefixes[entries[i + 16].index]);
        entries[i].key = prefixes[entries[i].index];
      }
    }
    runs.swap(next);
  }
}

}  // namespace

XALLUMBubbleCompassLegendBubble* SortContext() { return g_sortContext; }

const Collation* SortCollation() { return g_sortCollation; }

SortContextScope::SortContextScope(XALLUMBubbleCompassLegendBubble& entry,
                                   const Collation* collation)
    : _previous(std::exchange(g_sortContext, &entry)),
      _previousCollation(
          std::exchange(g_sortCollation, collation && collation->Active() ? collation : nullptr)) {}

SortContextScope::~SortContextScope() {
  g_sortContext = _previous;
  g_sortCollation = _previousCollation;
}

bool ReadResultValue(const XALBaseUnknown_var& object, const XALString& attributeName,
                     XALUnicodeString& value) {
  auto attributes = XALVar<XALILUMBubbleResultAttributes>::Query(object.get());
  if (!attributes) return false;
  attributes->GetAttributeValue(attributeName, value);
  return true;
}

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

XALUnicodeString ReadTextKey(const XALBaseUnknown_var& object, const XALString& attributeName) {
  XALUnicodeString key;
  if (ReadResultValue(object, attributeName, key)) key.ToUpper();
  return key;
}

std::int64_t ParseDate(std::u16string_view text) {
  auto space = [](char16_t unit) {
    return unit == u' ' || (unit >= u'\t' && unit <= u'\r');  // tab, line feed, VT, FF, CR
  };
  const char16_t* p = text.data();
  const char16_t* const end = p + text.size();
  while (p != end && space(*p)) ++p;
  bool negative = false;
  if (p != end && (*p == u'+' || *p == u'-')) {
    negative = *p == u'-';
    ++p;
  }
  // The magnitude is gathered unsigned, so that the most negative value (one
  // more than the largest positive one) still reads. Below 10^17 one more
  // digit cannot pass the limit, so only longer numbers are checked.
  const std::uint64_t limit = (std::uint64_t{1} << 63) - (negative ? 0u : 1u);
  constexpr std::uint64_t kUnchecked = 100000000000000000u;
  std::uint64_t magnitude = 0;
  const char16_t* const digits = p;
  for (; p != end; ++p) {
    const std::uint32_t digit = static_cast<std::uint32_t>(*p) - std::uint32_t{u'0'};
    if (digit > 9) break;
    if (magnitude >= kUnchecked && magnitude > (limit - digit) / 10) return 0;
    magnitude = magnitude * 10 + digit;
  }
  if (p == digits) return 0;
  while (p != end && space(*p)) ++p;
  if (p != end) return 0;
  // Two's complement: the negated magnitude converts to the negative value.
  return static_cast<std::int64_t>(negative ? ~magnitude + 1 : magnitude);
}

std::int64_t ReadDateKey(const XALBaseUnknown_var& object, const XALString& attributeName) {
  XALUnicodeString text;
  ReadResultValue(object, attributeName, text);
  return ParseDate(text);
}

std::u16string ResultKeys::TextKeyOf(std::u16string_view value) const {
  if (_collation) return _collation->TextKey(value);
  XALUnicodeString key(value.data(), static_cast<int>(value.size()));
  key.ToUpper();
  return key.Std();
}

void ResultKeys::Read(const XALListValXALBaseUnknown_var& results, const XALString& attributeName,
                      short kind, bool keepValues, const Collation* collation) {
  const std::size_t count = static_cast<std::size_t>(results.Size());
  *this = ResultKeys();
  _kind = kind;
  _keepValues = keepValues && kind == XALLUMValueText;
  _collation = kind == XALLUMValueText && collation && collation->Active() ? collation : nullptr;
  _attributeName = attributeName;
  _entries.resize(count);
  if (kind == XALLUMValueText) {
    _ends.reserve(count);
    if (_keepValues) _valueEnds.reserve(count);
  }
  // The pools are sized from the first texts (a little more than their mean
  // length for every result), so that they rarely grow: growing copies a
  // pool, and for a moment it is there twice.
  constexpr std::size_t kSample = 256;
  auto sizePools = [&] {
    const double perResult = static_cast<double>(_pool.size()) / static_cast<double>(kSample);
    const std::size_t reserve =
        static_cast<std::size_t>(perResult * 1.15 * static_cast<double>(count)) + 64;
    _pool.reserve(reserve);
    if (_keepValues) {
      const double perValue = static_cast<double>(_valuePool.size()) / static_cast<double>(kSample);
      _valuePool.reserve(static_cast<std::size_t>(perValue * 1.15 * static_cast<double>(count)) +
                         64);
    }
  };

  // Kept values are numbered, equal texts alike, while there are few
  // distinct ones: then a walk in sorted order tells values apart by their
  // numbers instead of reading their texts at random.
  ValueNumbers numbers;
  _numbering = _keepValues;

  const XALBaseUnknown_var* items = results.Data();
  // Emptied by copying an empty text, so that it keeps its room: a value
  // read into it needs no allocation once the room is there.
  const XALUnicodeString empty;
  XALUnicodeString value;
  for (std::size_t i = 0; i < count; ++i) {
    // The objects lie anywhere in memory: fetch the ones a little ahead.
    if (i + 8 < count) __builtin_prefetch(items[i + 8].get());
    value = empty;
    const bool attributes = ReadResultValue(items[i], attributeName, value);
    KeyEntry& entry = _entries[i];
    entry.index = static_cast<std::uint32_t>(i);
    entry.info = attributes ? KeyEntry::kHasAttributes : 0;
    if (kind == XALLUMValueText) {
      if (_keepValues) {
        _valuePool.insert(_valuePool.end(), value.Std().begin(), value.Std().end());
        _valueEnds.push_back(_valuePool.size());
        if (_numbering) {
          const auto [found, fresh] =
              numbers.try_emplace(value.Std(), static_cast<std::uint32_t>(numbers.size()));
          if (fresh && numbers.size() > kMaxValueIds) {
            _numbering = false;  // the numbers already given are ignored
            ValueNumbers().swap(numbers);
          } else {
            _valueEnds.back() |= std::uint64_t{found->second} << 48;
          }
        }
      }
      if (_collation) {
        const std::size_t length = _collation->AppendTextKey(value.Std(), _pool);
        _ends.push_back(_pool.size());
        entry.info |= static_cast<std::uint32_t>(length) & ~KeyEntry::kHasAttributes;
        entry.key =
            TextPrefix(std::u16string_view(_pool.data() + (_pool.size() - length), length), 0);
      } else {
        value.ToUpper();
        const std::u16string& text = value.Std();
        _pool.insert(_pool.end(), text.begin(), text.end());
        _ends.push_back(_pool.size());
        entry.info |= static_cast<std::uint32_t>(text.size()) & ~KeyEntry::kHasAttributes;
        entry.key = TextPrefix(text, 0);
      }
    } else {
      entry.key = DateSortKey(ParseDate(value));
    }
    if (kind == XALLUMValueText && i + 1 == kSample && count > kSample) sizePools();
  }
}

void SortKeys(const XALListValXALBaseUnknown_var& results, const XALString& attributeName,
              short kind, ResultKeys& k, bool keepValues, const Collation* collation) {
  k = ResultKeys();
  if (kind != XALLUMValueText && kind != XALLUMValueDate) return;

  k.Read(results, attributeName, kind, keepValues, collation);
  const std::size_t count = k._entries.size();

  // Sort by key, ties by position: the order of a stable sort. Keys that
  // already stand in that order, or exactly backwards, are not sorted.
  const bool text = kind == XALLUMValueText;
  // Whole text keys by list index; the cached prefixes decide most pairs.
  auto textKey = [&k](std::uint32_t index) { return ResultKeys::View(k._pool, k._ends, index); };
  auto compare = [&](std::size_t i) {
    const KeyEntry& a = k._entries[i - 1];
    const KeyEntry& b = k._entries[i];
    if (a.key != b.key) return a.key < b.key ? -1 : 1;
    return text ? CompareTextKeys(textKey(a.index), textKey(b.index)) : 0;
  };
  // Where each key differs from the one before it, in the order as read.
  auto differences = [&] {
    std::vector<bool> differs(count, false);
    if (count > 0) differs[0] = true;
    for (std::size_t i = 1; i < count; ++i) differs[i] = compare(i) != 0;
    return differs;
  };
  // For text, the starts of the runs of equal keys are noted once the keys
  // are in order (dates need none: their keys lie side by side); they are
  // made after the sort's scratch is gone.
  std::vector<bool>& starts = k._runStarts;
  const KeyOrder order = ScanKeyOrder(count, compare);
  if (order == KeyOrder::Ascending) {
    // The keys stay as they were read.
    if (text) starts = differences();
  } else if (order == KeyOrder::Descending) {
    const std::vector<bool> differs = differences();
    if (text) starts.assign(count, false);
    StableReverse(
        k._entries.data(), k._entries.data() + count, [&](std::size_t i) { return differs[i]; },
        [&](std::size_t p) {
          if (text) starts[p] = true;
        });
  } else if (text) {
    SortTextEntries(k._entries, k._pool, k._ends);
    starts.assign(count, false);
    for (std::size_t p = 0; p < count; ++p) starts[p] = k._entries[p].key == kRunStart;
  } else {
    std::vector<KeyEntry> scratch;
    StableSortByKey(k._entries.data(), k._entries.data() + count, scratch);
  }

  // Sorted, a text entry's key has served: it takes its value's number, so
  // that the numbers are read in sorted order from one contiguous array.
  if (k._numbering) {
    const std::uint64_t* ends = k._valueEnds.data();
    for (std::size_t p = 0; p < count; ++p) {
      if (p + 16 < count) __builtin_prefetch(ends + k._entries[p + 16].index);
      k._entries[p].key = ends[k._entries[p].index] >> 48;
    }
    k._numbering = false;
    k._valueNumbered = true;
  }
}

void SortResults(XALListValXALBaseUnknown_var& results, const XALString& attributeName, short kind,
                 ResultKeys* keys, bool keepValues, const Collation* collation) {
  ResultKeys local;
  ResultKeys& k = keys ? *keys : local;
  SortKeys(results, attributeName, kind, k, keepValues, collation);
  const int count = k.Size();
  bool moved = false;
  for (int p = 1; p <= count && !moved; ++p) moved = k.Source(p) != p;
  if (!moved) return;
  // Rebuild the list in that order; the handles move, no reference changes.
  XALListValXALBaseUnknown_var sorted;
  sorted.Reserve(count);
  const XALBaseUnknown_var* handles = results.Data();
  for (int p = 1; p <= count; ++p) {
    if (p + 16 <= count) __builtin_prefetch(handles + k.Source(p + 16) - 1);
    sorted.Append(std::move(results[k.Source(p)]));
  }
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
      if (const lumgroup::Collation* collation = lumgroup::SortCollation()) {
        XALUnicodeString va;
        XALUnicodeString vb;
        lumgroup::ReadResultValue(first, name, va);
        lumgroup::ReadResultValue(second, name, vb);
        return lumgroup::CompareTextKeys(collation->TextKey(va.Std()),
                                         collation->TextKey(vb.Std()));
      }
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
