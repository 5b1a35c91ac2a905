// The one order of the bubble's results: reading a value, the sort keys, the
// sort every grouping orders its results with, and the comparator with its
// sort context.
#include "grouping/ResultSort.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>
#include <string>
#include <utility>

#include "grouping/Collation.h"
#include "grouping/KeyOrder.h"
#include "grouping/LargeBuffers.h"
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

// A hash of a text, eight bytes at a time.
std::uint64_t HashText(std::u16string_view text) {
  std::uint64_t hash = 0x9E3779B97F4A7C15u ^ text.size();
  const char16_t* units = text.data();
  std::size_t left = text.size();
  for (; left >= 4; left -= 4, units += 4) {
    std::uint64_t chunk;
    std::memcpy(&chunk, units, sizeof chunk);
    hash = (hash ^ chunk) * 0xFF51AFD7ED558CCDu;
    hash ^= hash >> 32;
  }
  std::uint64_t tail = 0;
  if (left > 0) std::memcpy(&tail, units, left * sizeof(char16_t));
  hash = (hash ^ tail) * 0xC4CEB9FE1A85EC53u;
  return hash ^ (hash >> 29);
}

// The numbers of the distinct values read so far, found by their texts: an
// open-addressing table of (tag, number + 1), the tag being the high half of
// the text's hash, which also picks the first slot tried; the texts
// themselves are in the keys' value pool.
class DistinctValues {
 public:
  static constexpr std::uint32_t kNone = ~std::uint32_t{0};

  // The number of `value` (whose hash is `hash`), or kNone; `text(n)` gives
  // the text of number n.
  template <class TextOf>
  std::uint32_t Find(std::u16string_view value, std::uint64_t hash, TextOf&& text) const {
    if (_slots.empty()) return kNone;
    const std::uint32_t tag = static_cast<std::uint32_t>(hash >> 32);
    for (std::size_t i = tag & _mask;; i = (i + 1) & _mask) {
      const std::uint64_t slot = _slots[i];
      if (slot == 0) return kNone;
      const std::uint32_t number = static_cast<std::uint32_t>(slot) - 1;
      if (static_cast<std::uint32_t>(slot >> 32) == tag && text(number) == value) return number;
    }
  }
  // Files `number` under `hash`.
  void Insert(std::uint64_t hash, std::uint32_t number) {
    if (2 * (_count + 1) > _slots.size()) Grow();
    Place((hash & 0xFFFFFFFF00000000u) | (std::uint64_t{number} + 1));
    ++_count;
  }

 private:
  void Place(std::uint64_t slot) {
    std::size_t i = static_cast<std::size_t>(slot >> 32) & _mask;
    while (_slots[i] != 0) i = (i + 1) & _mask;
    _slots[i] = slot;
  }
  void Grow() {
    std::vector<std::uint64_t> old(std::max<std::size_t>(1024, 2 * _slots.size()), 0);
    old.swap(_slots);
    _mask = _slots.size() - 1;
    for (const std::uint64_t slot : old)
      if (slot != 0) Place(slot);
  }
  std::vector<std::uint64_t> _slots;
  std::size_t _mask = 0;
  std::size_t _count = 0;
};

// While the values are numbered, at most this many distinct ones; past the
// few, only while they are at most half the results read.
std::size_t g_mostDistinct = 65536;
std::size_t g_fewDistinct = 4096;

// Date keys as unsigned integers in ascending order of CompareDateKeys:
// the newest date first.
std::uint64_t DateSortKey(std::int64_t date) {
  return ~(static_cast<std::uint64_t>(date) ^ (std::uint64_t{1} << 63));
}

// Sorts [first, last) by key, keeping the order of entries with equal keys:
// a least-significant-byte radix sort that skips the bytes all keys share.
void StableSortByKey(KeyEntry* first, KeyEntry* last, KeyEntries& scratch) {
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
  if (scratch.size() < n) ResizeLarge(scratch, n);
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
void SortTextEntries(KeyEntries& entries, const std::vector<char16_t>& pool,
                     const std::vector<std::uint64_t>& ends) {
  struct Run {
    std::size_t begin;
    std::size_t end;
  };
  KeyEntries scratch;
  std::vector<Run> runs{{0, entries.size()}};
  std::vector<Run> next;
  std::vector<std::uint64_t, UnsetAllocator<std::uint64_t>> prefixes;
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
    ResizeLarge(prefixes, ends.size());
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

DistinctLimitsScope::DistinctLimitsScope(std::size_t few, std::size_t most)
    : _previousFew(std::exchange(g_fewDistinct, few)),
      _previousMost(std::exchange(g_mostDistinct, most)) {}

DistinctLimitsScope::~DistinctLimitsScope() {
  g_fewDistinct = _previousFew;
  g_mostDistinct = _previousMost;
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
  ResizeLarge(_entries, count);

  const XALBaseUnknown_var* items = results.Data();
  // Emptied by copying an empty text, so that it keeps its room: a value
  // read into it needs no allocation once the room is there.
  const XALUnicodeString empty;
  XALUnicodeString value;
  auto read = [&](std::size_t i) {
    value = empty;
    const bool attributes = ReadResultValue(items[i], attributeName, value);
    KeyEntry& entry = _entries[i];
    entry.index = static_cast<std::uint32_t>(i);
    entry.info = attributes ? KeyEntry::kHasAttributes : 0;
    return std::u16string_view(value.Std());
  };
  if (kind != XALLUMValueText) {
    for (std::size_t i = 0; i < count; ++i) _entries[i].key = DateSortKey(ParseDate(read(i)));
    return;
  }

  // While there are few distinct values, each is kept once, with its key,
  // and numbered; an entry's key is its value's number.
  _distinct = true;
  DistinctValues distinct;
  std::uint32_t last = DistinctValues::kNone;
  auto numbered = [this](std::uint32_t number) { return View(_valuePool, _valueEnds, number); };
  XALUnicodeString scratch;
  std::size_t i = 0;
  bool few = true;
  for (; i < count && few; ++i) {
    const std::u16string_view v = read(i);
    // Neighbours often share their value: the last one is tried first.
    std::uint32_t number = last;
    if (number == DistinctValues::kNone || numbered(number) != v) {
      const std::uint64_t hash = HashText(v);
      number = distinct.Find(v, hash, numbered);
      if (number == DistinctValues::kNone) {
        number = static_cast<std::uint32_t>(_valueEnds.size());
        AppendText(_valuePool, _valueEnds, v);
        AppendTextKey(v, scratch);
        distinct.Insert(hash, number);
      }
      last = number;
    }
    _entries[i].key = number;
    const std::size_t numbers = _valueEnds.size();
    few = numbers <= g_mostDistinct && (numbers <= g_fewDistinct || 2 * numbers <= i + 1);
  }
  if (few) return;

  // Too many distinct values: every result keeps its own texts from here on.
  distinct = DistinctValues();
  KeepTextsPerResult(i);
  // The others block by block: a pass over the block's objects that only
  // keeps each value as given (the objects are far apart in memory, and a
  // short pass lets many of them be fetched at once), then their keys, made
  // from the values at hand.
  constexpr std::size_t kBlock = 1024;
  std::vector<char16_t> block;
  std::vector<std::size_t> blockEnds;
  blockEnds.reserve(kBlock);
  for (std::size_t first = i; first < count; first += kBlock) {
    const std::size_t stop = std::min(count, first + kBlock);
    block.clear();
    blockEnds.clear();
    for (std::size_t j = first; j < stop; ++j) {
      const std::u16string_view v = read(j);
      block.insert(block.end(), v.begin(), v.end());
      blockEnds.push_back(block.size());
    }
    std::size_t start = 0;
    for (std::size_t j = first; j < stop; ++j) {
      const std::size_t end = blockEnds[j - first];
      const std::u16string_view v(block.data() + start, end - start);
      start = end;
      if (_keepValues) AppendText(_valuePool, _valueEnds, v);
      KeyEntry& entry = _entries[j];
      entry.info |= static_cast<std::uint32_t>(AppendTextKey(v, scratch)) &
                    ~KeyEntry::kHasAttributes;
      entry.key = TextPrefix(View(_pool, _ends, static_cast<std::uint32_t>(j)), 0);
    }
  }
}

std::size_t ResultKeys::AppendTextKey(std::u16string_view value, XALUnicodeString& scratch) {
  if (_collation) {
    const std::size_t length = _collation->AppendTextKey(value, _pool);
    _ends.push_back(_pool.size());
    return length;
  }
  // ASCII text upper-cases letter by letter, a-z to A-Z, as ToUpper does it;
  // anything else goes through ToUpper.
  const bool ascii =
      std::all_of(value.begin(), value.end(), [](char16_t unit) { return unit < 0x80; });
  if (ascii) {
    for (const char16_t unit : value)
      _pool.push_back(unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - (u'a' - u'A'))
                                                   : unit);
    _ends.push_back(_pool.size());
    return value.size();
  }
  scratch = XALUnicodeString(value.data(), static_cast<int>(value.size()));
  scratch.ToUpper();
  AppendText(_pool, _ends, scratch.Std());
  return scratch.Std().size();
}

void ResultKeys::KeepTextsPerResult(std::size_t numbered) {
  const std::size_t count = _entries.size();
  _distinct = false;
  std::vector<char16_t> keys;
  std::vector<std::uint64_t> keyEnds;
  std::vector<char16_t> values;
  std::vector<std::uint64_t> valueEnds;
  keys.swap(_pool);
  keyEnds.swap(_ends);
  values.swap(_valuePool);
  valueEnds.swap(_valueEnds);
  // Room from the texts of those numbered so far (a little more than their
  // mean length for every result), so that it rarely grows: growing copies
  // the texts, and for a moment they are there twice.
  std::size_t keyUnits = 0;
  std::size_t valueUnits = 0;
  for (std::size_t j = 0; j < numbered; ++j) {
    const auto number = static_cast<std::uint32_t>(_entries[j].key);
    keyUnits += View(keys, keyEnds, number).size();
    valueUnits += View(values, valueEnds, number).size();
  }
  auto room = [&](std::size_t units) {
    return static_cast<std::size_t>(static_cast<double>(units) / static_cast<double>(numbered) *
                                    1.15 * static_cast<double>(count)) +
           64;
  };
  ReserveLarge(_ends, count);
  ReserveLarge(_pool, room(keyUnits));
  if (_keepValues) {
    ReserveLarge(_valueEnds, count);
    ReserveLarge(_valuePool, room(valueUnits));
  }
  for (std::size_t j = 0; j < numbered; ++j) {
    KeyEntry& entry = _entries[j];
    const auto number = static_cast<std::uint32_t>(entry.key);
    const std::u16string_view key = View(keys, keyEnds, number);
    AppendText(_pool, _ends, key);
    if (_keepValues) AppendText(_valuePool, _valueEnds, View(values, valueEnds, number));
    entry.info |= static_cast<std::uint32_t>(key.size()) & ~KeyEntry::kHasAttributes;
    entry.key = TextPrefix(key, 0);
  }
}

void ResultKeys::SortByValueNumbers() {
  // The distinct values' keys in order, and each number's rank among them:
  // values whose keys are equal (the same text in another letter case) share
  // a rank.
  const std::size_t distinct = _ends.size();
  std::vector<std::uint32_t> order(distinct);
  std::iota(order.begin(), order.end(), 0u);
  auto key = [this](std::uint32_t number) { return View(_pool, _ends, number); };
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return CompareTextKeys(key(a), key(b)) < 0;
  });
  std::vector<std::uint32_t> rank(distinct);
  std::uint32_t ranks = 0;
  for (std::size_t q = 0; q < distinct; ++q) {
    if (q > 0 && CompareTextKeys(key(order[q - 1]), key(order[q])) != 0) ++ranks;
    rank[order[q]] = ranks;
  }
  if (distinct > 0) ++ranks;

  // A counting sort by rank, in list order within a rank: the order of a
  // stable sort by key. Every rank has results, so each starts a run.
  const std::size_t count = _entries.size();
  std::vector<std::uint32_t> starts(static_cast<std::size_t>(ranks) + 1, 0);
  for (const KeyEntry& entry : _entries) ++starts[rank[entry.key] + 1];
  for (std::uint32_t r = 0; r < ranks; ++r) starts[r + 1] += starts[r];
  _runStarts.assign(count, false);
  for (std::uint32_t r = 0; r < ranks; ++r) _runStarts[starts[r]] = true;
  KeyEntries sorted;
  ResizeLarge(sorted, count);
  for (const KeyEntry& entry : _entries) sorted[starts[rank[entry.key]]++] = entry;
  _entries.swap(sorted);
}

void SortKeys(const XALListValXALBaseUnknown_var& results, const XALString& attributeName,
              short kind, ResultKeys& k, bool keepValues, const Collation* collation) {
  k = ResultKeys();
  if (kind != XALLUMValueText && kind != XALLUMValueDate) return;

  k.Read(results, attributeName, kind, keepValues, collation);
  const std::size_t count = k._entries.size();
  if (k._distinct) {
    k.SortByValueNumbers();
    return;
  }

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
    KeyEntries scratch;
    StableSortByKey(k._entries.data(), k._entries.data() + count, scratch);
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
  lumo::ReserveRoom(sorted, count);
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
