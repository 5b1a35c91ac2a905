// The one order of the bubble's results: reading every result's key once and
// sorting the keys, the order every grouping walks its results in.
#include "grouping/ResultSort.h"

#include <algorithm>
#include <bit>
#include <string>
#include <utility>

#include "grouping/Collation.h"
#include "grouping/ElementKeys.h"
#include "grouping/KeyOrder.h"
#include "grouping/LargeBuffers.h"
#include "grouping/PrefixSort.h"
#include "grouping/TextKeys.h"
#include "grouping/ValueNumbers.h"

namespace lumgroup {
namespace {

// Date keys as unsigned integers in ascending order of CompareDateKeys:
// the newest date first.
std::uint64_t DateSortKey(std::int64_t date) {
  return ~(static_cast<std::uint64_t>(date) ^ (std::uint64_t{1} << 63));
}

}  // namespace

void ResultKeys::Read(const XALListValXALBaseUnknown_var& results, const XALString& attributeName,
                      short kind, bool keepValues, const Collation* collation) {
  const std::size_t count = static_cast<std::size_t>(results.Size());
  *this = ResultKeys();
  _kind = kind;
  _collation = kind == XALLUMValueText && collation && collation->Active() ? collation : nullptr;
  // As many keys as values at most: enough of them pay for the collation's
  // own keys. With those, the values are kept whether or not they are asked
  // for: the sort reads its prefixes from them, and makes few keys.
  if (_collation) _collation->ExpectKeys(count);
  _keepValues = (keepValues || (_collation && _collation->OwnKeys())) && kind == XALLUMValueText;
  // A collation's keys are its weights, seldom below U+0100.
  _narrowPrefixes = !_collation;
  _keysFromValues = _keepValues && !_collation;
  _primaryPrefixes = _keepValues && _collation && _collation->OwnKeys();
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
  const DistinctLimits limits = CurrentDistinctLimits();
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
    few = numbers <= limits.most && (numbers <= limits.few || 2 * numbers <= i + 1);
  }
  if (few) return;

  // Too many distinct values: every result keeps its own texts from here on.
  distinct = DistinctValues();
  KeepTextsPerResult(i);
  // The others block by block: a pass over the block's objects that only
  // keeps each value as given (the objects are far apart in memory, and a
  // short pass lets many of them be fetched at once), then their keys, made
  // from the values at hand. Values that are kept go straight to their pool;
  // the others to a block of their own.
  constexpr std::size_t kBlock = 1024;
  const NarrowUpper& upper = NarrowUpperCase();
  std::vector<char16_t> block;
  std::vector<std::size_t> blockEnds;
  if (!_keepValues) blockEnds.reserve(kBlock);
  // Kept values whose keys are their upper cases, upper-cased by Latin-1's
  // rule sixteen units at a time while they are that short and the prefixes
  // narrow; the second prefixes go straight to their array, made as
  // SetPrefixes makes it.
  const bool upperByRule =
      _keysFromValues && upper.latin1 && std::endian::native == std::endian::little;
  // Kept values whose prefixes are the primary codes of the collation's own
  // keys: the common case read sixteen units at a time too.
  const ElementKeys* const primaryTables = _primaryPrefixes ? _collation->OwnKeyTables() : nullptr;
  std::uint64_t* secondPrefixes = nullptr;
  // The common case of KeyFromValue, here where it costs no calls: a kept
  // value of at most sixteen units, with sixteen to read in its pool, whose
  // prefixes `prefixesOf` reads; false when it does not take the value.
  auto shortValueKey = [&](std::size_t j, std::u16string_view v, auto prefixesOf) {
    if (!ShortReadable(v, _valuePool.data() + _valuePool.size())) return false;
    if (!secondPrefixes) {
      if (_secondPrefixes.size() != count) ResizeLarge(_secondPrefixes, count);
      secondPrefixes = _secondPrefixes.data();
    }
    KeyEntry& entry = _entries[j];
    if (!prefixesOf(v.data(), v.size(), entry.key, secondPrefixes[j])) return false;
    entry.info |= static_cast<std::uint32_t>(v.size()) & ~KeyEntry::kHasAttributes;
    return true;
  };
  auto upperPrefixes = [](const char16_t* units, std::size_t size, std::uint64_t& first,
                          std::uint64_t& second) {
    return UpperShortNarrowText(units, size, first, second);
  };
  auto primaryPrefixes = [primaryTables](const char16_t* units, std::size_t size,
                                         std::uint64_t& first, std::uint64_t& second) {
    return primaryTables->ShortPrimaryPrefixes(units, size, first, second);
  };
  for (std::size_t first = i; first < count; first += kBlock) {
    const std::size_t stop = std::min(count, first + kBlock);
    if (_keepValues) {
      for (std::size_t j = first; j < stop; ++j) AppendText(_valuePool, _valueEnds, read(j));
    } else {
      block.clear();
      blockEnds.clear();
      for (std::size_t j = first; j < stop; ++j) {
        const std::u16string_view v = read(j);
        block.insert(block.end(), v.begin(), v.end());
        blockEnds.push_back(block.size());
      }
    }
    std::size_t start = 0;
    for (std::size_t j = first; j < stop; ++j) {
      const auto index = static_cast<std::uint32_t>(j);
      std::u16string_view v;
      if (_keepValues) {
        v = View(_valuePool, _valueEnds, index);
      } else {
        const std::size_t end = blockEnds[j - first];
        v = std::u16string_view(block.data() + start, end - start);
        start = end;
      }
      if (_keysOnDemand) {
        // Values in order so far: each is compared with the one before it,
        // and kept without a key while the order holds.
        const std::u16string_view before = View(_valuePool, _valueEnds, index - 1);
        const int order =
            _collation ? _collation->Compare(before, v) : CompareUpperCased(before, v);
        if (NoteOrder(j, order)) continue;
        MakeKeysOfKeptValues(j, scratch);
      }
      if (upperByRule && _narrowPrefixes && shortValueKey(j, v, upperPrefixes)) continue;
      if (primaryTables && !v.empty() && shortValueKey(j, v, primaryPrefixes)) continue;
      if ((_keysFromValues || _primaryPrefixes) && KeyFromValue(index, v, upper)) continue;
      KeyEntry& entry = _entries[j];
      // Upper-cased values of the block: a short one that upper-cases one for
      // one below U+0100 is upper-cased sixteen units at a time (or, without
      // Latin-1's rule, a short ASCII one a word at a time); for the others
      // that upper-case one for one, the prefixes are read from the value,
      // which was written long enough ago to be read a word at a time, where
      // its key has only just been written unit by unit.
      const bool upperCasedInBlock = !_keepValues && !_collation && _narrowPrefixes;
      const char16_t* const blockEnd = block.data() + block.size();
      std::uint64_t firstUnits = 0;
      std::uint64_t secondUnits = 0;
      if (upperCasedInBlock && AppendShortNarrowKey(v, blockEnd, upper, firstUnits, secondUnits)) {
        entry.info |= static_cast<std::uint32_t>(v.size()) & ~KeyEntry::kHasAttributes;
        SetPrefixes(index, firstUnits, secondUnits);
        continue;
      }
      entry.info |= static_cast<std::uint32_t>(AppendKeyOfKept(index, v, scratch)) &
                    ~KeyEntry::kHasAttributes;
      if (upperCasedInBlock &&
          UpperPrefixesOfValue(v, blockEnd, upper, firstUnits, secondUnits)) {
        SetPrefixes(index, firstUnits, secondUnits);
        continue;
      }
      SetFirstPrefix(index);
    }
  }
}

void ResultKeys::OrderTiedEntries(KeyEntry* first, KeyEntry* last, TiedKeys& scratch) const {
  auto value = [this](const KeyEntry& entry) { return View(_valuePool, _valueEnds, entry.index); };
  auto mark = [](KeyEntry& entry, bool start) { entry.key = start ? kRunStart : kInRun; };
  // The values lie anywhere in their pool: all of them are fetched at once.
  for (const KeyEntry* e = first; e < last; ++e)
    __builtin_prefetch(_valueEnds.data() + (e->index == 0 ? 0 : e->index - 1));
  for (const KeyEntry* e = first; e < last; ++e)
    __builtin_prefetch(_valuePool.data() + Start(_valueEnds, e->index));
  // Values that are all the same are one run, and their keys are not made.
  const std::u16string_view value0 = value(*first);
  bool same = true;
  for (const KeyEntry* e = first + 1; e < last && same; ++e) same = value(*e) == value0;
  if (same) {
    for (KeyEntry* e = first; e < last; ++e) mark(*e, e == first);
    return;
  }
  // Else the whole keys: those in the key pool, and the others made here
  // for this run alone.
  const auto n = static_cast<std::size_t>(last - first);
  scratch.made.clear();
  scratch.places.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const KeyEntry& e = first[i];
    const std::u16string_view key = PoolKey(e.index);
    if (!key.empty() || e.Length() == 0) {
      scratch.places[i] = {false, static_cast<std::size_t>(key.data() - _pool.data()), key.size()};
    } else {
      const std::size_t start = scratch.made.size();
      scratch.places[i] = {true, start, _collation->AppendTextKey(value(e), scratch.made)};
    }
  }
  scratch.keys.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const TiedKeys::Place& place = scratch.places[i];
    scratch.keys[i] = std::u16string_view(
        (place.made ? scratch.made.data() : _pool.data()) + place.start, place.length);
  }
  const std::vector<std::u16string_view>& keys = scratch.keys;
  scratch.order.resize(n);
  for (std::size_t i = 0; i < n; ++i) scratch.order[i] = static_cast<std::uint32_t>(i);
  std::stable_sort(scratch.order.begin(), scratch.order.end(),
                   [&keys](std::uint32_t a, std::uint32_t b) {
                     return CompareTextKeys(keys[a], keys[b]) < 0;
                   });
  scratch.tied.assign(first, last);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t at = scratch.order[i];
    first[i] = scratch.tied[at];
    mark(first[i], i == 0 || CompareTextKeys(keys[scratch.order[i - 1]], keys[at]) != 0);
  }
}

void SortKeys(const XALListValXALBaseUnknown_var& results, const XALString& attributeName,
              short kind, ResultKeys& k, bool keepValues, const Collation* collation) {
  k = ResultKeys();
  if (kind != XALLUMValueText && kind != XALLUMValueDate) return;

  k.Read(results, attributeName, kind, keepValues, collation);
  // The second prefixes serve the sort alone.
  struct Release {
    ResultKeys& keys;
    ~Release() { decltype(keys._secondPrefixes)().swap(keys._secondPrefixes); }
  } release{k};
  const std::size_t count = k._entries.size();
  if (k._distinct) {
    k.SortByValueNumbers();
    return;
  }
  // Keys exactly backwards: the entries turned round, equal keys keeping
  // their order, and the run starts (when noted) at their new positions;
  // `differs` tells, in the order as read, where a key differs from the one
  // before it.
  auto reverseEntries = [&](const std::vector<bool>& differs, bool noteStarts) {
    if (noteStarts) k._runStarts.assign(count, false);
    StableReverse(
        k._entries.data(), k._entries.data() + count, [&](std::size_t i) { return differs[i]; },
        [&](std::size_t p) {
          if (noteStarts) k._runStarts[p] = true;
        });
  };
  if (k._keysOnDemand) {
    // Values that stand in order as read need no sort: where they differ
    // from the one before is known from reading them.
    if (k._falls) reverseEntries(std::vector<bool>(std::move(k._runStarts)), true);
    return;
  }

  // Sort by key, ties by position: the order of a stable sort. Keys that
  // already stand in that order, or exactly backwards, are not sorted.
  const bool text = kind == XALLUMValueText;
  // Whole text keys by list index; the cached prefixes decide most pairs.
  // Keys made from the values compare as the values' upper cases do.
  auto textKey = [&k](std::uint32_t index) { return k.PoolKey(index); };
  auto value = [&k](std::uint32_t index) {
    return ResultKeys::View(k._valuePool, k._valueEnds, index);
  };
  auto compare = [&](std::size_t i) {
    const KeyEntry& a = k._entries[i - 1];
    const KeyEntry& b = k._entries[i];
    if (a.key != b.key) return a.key < b.key ? -1 : 1;
    if (!text) return 0;
    // The units after the first prefixes, where they were noted, decide most
    // of the pairs those leave equal.
    if (!k._secondPrefixes.empty()) {
      const std::uint64_t x = k._secondPrefixes[a.index];
      const std::uint64_t y = k._secondPrefixes[b.index];
      if (x != y) return x < y ? -1 : 1;
    }
    if (k._primaryPrefixes) return CompareTextKeys(k.KeyOf(a), k.KeyOf(b));
    return k._keysFromValues ? CompareUpperCased(value(a.index), value(b.index))
                             : CompareTextKeys(textKey(a.index), textKey(b.index));
  };
  // Where each key differs from the one before it, in the order as read, is
  // noted while the order is looked at: it tells the runs of equal keys that
  // keys exactly backwards keep, and for text the starts of those runs once
  // the keys are in order (dates need none: their keys lie side by side).
  // When the keys must be sorted, the starts are made after the sort's
  // scratch is gone.
  std::vector<bool>& starts = k._runStarts;
  std::vector<bool> differs(count, false);
  if (count > 0) differs[0] = true;
  const KeyOrder order = ScanKeyOrder(count, [&](std::size_t i) {
    const int c = compare(i);
    if (c != 0) differs[i] = true;
    return c;
  });
  if (order == KeyOrder::Unordered) std::vector<bool>().swap(differs);
  if (order == KeyOrder::Ascending) {
    // The keys stay as they were read.
    if (text) starts = std::move(differs);
  } else if (order == KeyOrder::Descending) {
    reverseEntries(differs, text);
  } else if (k._primaryPrefixes) {
    ResultKeys::TiedKeys scratch;
    SortByTwoPrefixes(k._entries, k._secondPrefixes.data(),
                      [&k, &scratch](KeyEntry* first, KeyEntry* last) {
                        k.OrderTiedEntries(first, last, scratch);
                      });
    starts.assign(count, false);
    for (std::size_t p = 0; p < count; ++p) starts[p] = k._entries[p].key == kRunStart;
  } else if (text) {
    SortTextEntries(k._entries, k.Prefixes(k._narrowPrefixes),
                    k._secondPrefixes.empty() ? nullptr : k._secondPrefixes.data());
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
