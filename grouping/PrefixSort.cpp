// The sorts of result entries by their packed keys.
#include "grouping/PrefixSort.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "grouping/LargeBuffers.h"
#include "grouping/TextKeys.h"

namespace lumgroup {

namespace {

// The LSD passes of StableSortByKey with digits of `kBits` bits, from the
// lowest; a digit that every key shares is skipped. Gives where the sorted
// entries are: `first` or `room`.
template <unsigned kBits>
KeyEntry* SortByDigits(KeyEntry* first, KeyEntry* room, std::size_t n) {
  constexpr unsigned kDigits = (64 + kBits - 1) / kBits;
  constexpr std::size_t kValues = std::size_t{1} << kBits;
  constexpr std::uint64_t kMask = kValues - 1;
  std::vector<std::uint32_t> counts(kDigits * kValues, 0);
  for (const KeyEntry* e = first; e < first + n; ++e)
    for (unsigned d = 0; d < kDigits; ++d)
      ++counts[d * kValues + ((e->key >> (kBits * d)) & kMask)];
  KeyEntry* from = first;
  KeyEntry* to = room;
  for (unsigned d = 0; d < kDigits; ++d) {
    std::uint32_t* count = &counts[d * kValues];
    if (count[(first->key >> (kBits * d)) & kMask] == n) continue;  // one value: nothing moves
    std::uint32_t offset = 0;
    for (std::size_t v = 0; v < kValues; ++v) offset += std::exchange(count[v], offset);
    for (const KeyEntry* e = from; e < from + n; ++e)
      to[count[(e->key >> (kBits * d)) & kMask]++] = *e;
    std::swap(from, to);
  }
  return from;
}

// The LSD passes of StableSortByKey for fewer entries, up to a byte a digit:
// a first look over the keys finds the bits in which they differ, and only
// those are counted and passed over (the runs of a sort's later levels
// differ in a few bits of a few units: digits differ in their last four).
// Within each byte the bits from its lowest to its highest that differs make
// a field; neighbouring fields that fit in eight bits together make one
// digit, the higher field higher, so that the digits in turn still order the
// keys. Gives where the sorted entries are: `first` or `room`.
KeyEntry* SortByDifferingBytes(KeyEntry* first, KeyEntry* room, std::size_t n) {
  std::uint64_t all = ~std::uint64_t{0};
  std::uint64_t any = 0;
  for (const KeyEntry* e = first; e < first + n; ++e) {
    all &= e->key;
    any |= e->key;
  }
  const std::uint64_t differ = all ^ any;
  // A digit: up to two fields, each (key >> shift) & mask, the second above
  // the first's bits.
  struct Digit {
    unsigned shift[2];
    std::uint64_t mask[2];
    unsigned above;  // where the second field goes; 0 without one
    unsigned bits;
    unsigned Of(std::uint64_t key) const {
      return static_cast<unsigned>(((key >> shift[0]) & mask[0]) |
                                   (((key >> shift[1]) & mask[1]) << above));
    }
  };
  Digit digits[8];
  unsigned count = 0;
  for (unsigned shift = 0; shift < 64; shift += 8) {
    const auto byte = static_cast<unsigned>((differ >> shift) & 0xFF);
    if (byte == 0) continue;
    const auto low = static_cast<unsigned>(std::countr_zero(byte));
    const auto high = static_cast<unsigned>(std::bit_width(byte));  // one past the highest
    const unsigned width = high - low;
    const std::uint64_t mask = (std::uint64_t{1} << width) - 1;
    if (count > 0 && digits[count - 1].above == 0 && digits[count - 1].bits + width <= 8) {
      Digit& d = digits[count - 1];
      d.shift[1] = shift + low;
      d.mask[1] = mask;
      d.above = d.bits;
      d.bits += width;
    } else {
      digits[count++] = {{shift + low, 0}, {mask, 0}, 0, width};
    }
  }
  std::uint32_t counts[8][256];
  for (unsigned d = 0; d < count; ++d)
    std::fill(counts[d], counts[d] + (1u << digits[d].bits), 0u);
  for (const KeyEntry* e = first; e < first + n; ++e)
    for (unsigned d = 0; d < count; ++d) ++counts[d][digits[d].Of(e->key)];
  KeyEntry* from = first;
  KeyEntry* to = room;
  for (unsigned d = 0; d < count; ++d) {
    std::uint32_t* c = counts[d];
    std::uint32_t offset = 0;
    for (unsigned v = 0; v < (1u << digits[d].bits); ++v) offset += std::exchange(c[v], offset);
    const Digit digit = digits[d];
    for (const KeyEntry* e = from; e < from + n; ++e) to[c[digit.Of(e->key)]++] = *e;
    std::swap(from, to);
  }
  return from;
}

// From this many entries on, digits of 11 bits: six passes at most instead
// of eight, for counts that still stay in the nearest caches. Fewer entries
// do not pay for clearing and summing the larger counts.
constexpr std::size_t kWideDigitsFrom = std::size_t{1} << 16;

// Many entries whose keys take few distinct values (the first units of
// values that share their beginnings, as names and numbers under a word
// do): the keys are counted in a small hash table, the distinct ones sorted,
// and each entry moved once to its key's place, in two passes instead of the
// radix sort's seven. At most this many distinct keys, in a table twice as
// large that stays in the nearest caches.
constexpr std::size_t kFewKeys = 4096;

// A key found only after this many slots (keys made to meet in the table)
// leaves the sort to the radix passes.
constexpr std::size_t kMostProbes = 32;

// Sorts the `n` entries at `first` by key, stably, into `room`, when their
// keys take at most kFewKeys values; gives false otherwise, with nothing
// moved and the entries as they were. With `carry`, each entry moved takes
// carry[its index] as its key (read in the entries' order, not at random as
// after the sort), and the end of each run of equal keys goes to `runEnds`.
// While they are counted, the entries hold the numbers of their keys in
// place of the keys, so that the move looks up no key again.
bool SortByFewKeys(KeyEntry* first, KeyEntry* room, std::size_t n,
                   const std::uint64_t* carry = nullptr,
                   std::vector<std::size_t>* runEnds = nullptr) {
  constexpr std::size_t kSlots = 2 * kFewKeys;
  constexpr unsigned kSlotBits = std::countr_zero(kSlots);
  struct Slot {
    std::uint64_t key;
    std::uint32_t number;  // the key's number, from 1; 0 for a free slot
  };
  std::vector<Slot> slots(kSlots, Slot{0, 0});
  // Per key number (from 0): the key, how many entries have it, and then
  // its next place in `room`.
  std::vector<std::uint64_t> keys;
  std::vector<std::uint32_t> places;
  keys.reserve(kFewKeys);
  places.reserve(kFewKeys);
  // The slot of `key`, or a free one for it; kSlots when it lies too far.
  auto find = [&slots](std::uint64_t key) {
    std::size_t at = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> (64 - kSlotBits));
    for (std::size_t probes = 0; slots[at].number != 0 && slots[at].key != key; ++probes) {
      if (probes == kMostProbes) return kSlots;
      at = (at + 1) & (kSlots - 1);
    }
    return at;
  };
  for (KeyEntry* e = first; e < first + n; ++e) {
    const std::size_t at = find(e->key);
    if (at == kSlots || (slots[at].number == 0 && keys.size() == kFewKeys)) {
      // Too many keys: the entries counted so far get theirs back.
      for (KeyEntry* counted = first; counted < e; ++counted) counted->key = keys[counted->key];
      return false;
    }
    Slot& slot = slots[at];
    if (slot.number == 0) {
      slot.key = e->key;
      keys.push_back(e->key);
      places.push_back(0);
      slot.number = static_cast<std::uint32_t>(keys.size());
    }
    const std::uint32_t number = slot.number - 1;
    ++places[number];
    e->key = number;
  }
  std::vector<std::uint32_t> order(keys.size());
  for (std::uint32_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(),
            [&keys](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
  std::uint32_t place = 0;
  for (const std::uint32_t number : order) {
    place += std::exchange(places[number], place);
    if (runEnds) runEnds->push_back(place);
  }
  std::uint32_t* const next = places.data();
  if (!carry) {
    const std::uint64_t* const keyOf = keys.data();
    for (const KeyEntry* e = first; e < first + n; ++e) {
      KeyEntry& moved = room[next[e->key]++];
      moved = *e;
      moved.key = keyOf[e->key];
    }
    return true;
  }
  for (const KeyEntry* e = first; e < first + n; ++e) {
    KeyEntry& moved = room[next[e->key]++];
    moved = *e;
    moved.key = carry[e->index];
  }
  return true;
}

// SortByFewKeys of all `entries`, many of them, each taking second[its
// index] as its key, with `scratch` as its room (the two then trade places):
// puts the ends of the runs of equal first keys in `ends` and gives true.
// Gives false, with nothing moved, for fewer entries or keys of more values.
bool SortByFewFirstKeys(KeyEntries& entries, KeyEntries& scratch, const std::uint64_t* second,
                        std::vector<std::size_t>& ends) {
  const std::size_t n = entries.size();
  if (n < kWideDigitsFrom) return false;
  if (scratch.size() < n) ResizeLarge(scratch, n);
  if (!SortByFewKeys(entries.data(), scratch.data(), n, second, &ends)) return false;
  entries.swap(scratch);
  return true;
}

// Sorts the `n` entries at `first` by key, stably, in place: for a few.
void InsertionSortByKey(KeyEntry* first, std::size_t n) {
  for (KeyEntry* i = first + 1; i < first + n; ++i) {
    const KeyEntry moving = *i;
    KeyEntry* j = i;
    for (; j > first && (j - 1)->key > moving.key; --j) *j = *(j - 1);
    *j = moving;
  }
}

// Sorts the `n` entries at `first` by key, stably, with `room` for as many:
// gives where the sorted entries are, `first` or `room`.
KeyEntry* SortByKeyWithRoom(KeyEntry* first, KeyEntry* room, std::size_t n) {
  if (n <= 32) {
    InsertionSortByKey(first, n);
    return first;
  }
  if (n < kWideDigitsFrom) return SortByDifferingBytes(first, room, n);
  if (SortByFewKeys(first, room, n)) return room;
  return SortByDigits<11>(first, room, n);
}

}  // namespace

void StableSortByKey(KeyEntry* first, KeyEntry* last, KeyEntries& scratch) {
  const std::size_t n = static_cast<std::size_t>(last - first);
  if (n < 2) return;
  if (n <= 32) {
    InsertionSortByKey(first, n);
    return;
  }
  if (scratch.size() < n) ResizeLarge(scratch, n);
  const KeyEntry* sorted = SortByKeyWithRoom(first, scratch.data(), n);
  if (sorted != first) std::copy(sorted, sorted + n, first);
}

namespace {

// The levels of SortTextEntries, `units` units a level.
void SortTextLevels(KeyEntries& entries, const KeyPrefixes& prefix, std::size_t units,
                    const std::uint64_t* second) {
  struct Run {
    std::size_t begin;
    std::size_t end;
  };
  KeyEntries scratch;
  std::vector<Run> runs{{0, entries.size()}};
  std::vector<Run> next;
  std::vector<std::uint64_t, UnsetAllocator<std::uint64_t>> prefixes;
  std::size_t offset = 0;
  // Many entries whose first units take few values, with the second units
  // at hand: one move puts them in the first level's order with their second
  // units as keys, the runs of equal first units known from the count.
  if (std::vector<std::size_t> ends; second && SortByFewFirstKeys(entries, scratch, second, ends)) {
    runs.clear();
    std::size_t begin = 0;
    for (const std::size_t end : ends) runs.push_back({std::exchange(begin, end), end});
    offset = units;
  }
  for (; !runs.empty(); offset += units) {
    const std::size_t following = offset + units;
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
    const bool secondAtHand = second && offset == 0;
    if (going * 8 < prefix.Count() && !secondAtHand) {
      // Few keys go on: read just theirs.
      for (const Run& run : next) {
        for (std::size_t i = run.begin; i < run.end; ++i)
          entries[i].key = prefix(entries[i].index, following);
      }
      runs.swap(next);
      continue;
    }
    // The next units of every key, by list index so that the pools are read
    // from start to end (unless they were made with the first), then given
    // to the entries of the runs that go on.
    const std::uint64_t* nextUnits = second;
    if (!secondAtHand) {
      const std::size_t count = prefix.Count();
      ResizeLarge(prefixes, count);
      for (std::size_t i = 0; i < count; ++i)
        prefixes[i] = prefix(static_cast<std::uint32_t>(i), following);
      nextUnits = prefixes.data();
    }
    for (const Run& run : next) {
      for (std::size_t i = run.begin; i < run.end; ++i) {
        if (i + 16 < run.end) __builtin_prefetch(nextUnits + entries[i + 16].index);
        entries[i].key = nextUnits[entries[i].index];
      }
    }
    runs.swap(next);
  }
}

}  // namespace

void SortTextEntries(KeyEntries& entries, const KeyPrefixes& prefixes,
                     const std::uint64_t* second) {
  SortTextLevels(entries, prefixes, prefixes.Narrow() ? kNarrowPrefixUnits : kPrefixUnits,
                 second);
}

namespace {

// The order of SortByTwoPrefixes: by the first prefix, held in the key, then
// by the second.
struct TwoPrefixes {
  const std::uint64_t* second;
  bool Less(const KeyEntry& a, const KeyEntry& b) const {
    if (a.key != b.key) return a.key < b.key;
    return second[a.index] < second[b.index];
  }
};

// Up to this share of the entries may stand out of order for
// SortNearlyInOrder to take the others as they stand: one in kOutOfOrderShare.
constexpr std::size_t kOutOfOrderShare = 2;

// Gives the entries [first, last) in their order by both prefixes the key
// that SortByTwoPrefixes gives them: kRunStart where the prefixes differ from
// those before, and a run of entries with equal prefixes, put in index order,
// to `ties`.
void MarkRunsOfTwoPrefixes(KeyEntry* first, KeyEntry* last, const TwoPrefixes& order,
                           const std::function<void(KeyEntry*, KeyEntry*)>& ties) {
  for (KeyEntry* a = first; a < last;) {
    KeyEntry* b = a + 1;
    while (b < last && !order.Less(*a, *b)) ++b;
    if (b - a == 1) {
      a->key = kRunStart;
    } else {
      auto byIndex = [](const KeyEntry& x, const KeyEntry& y) { return x.index < y.index; };
      if (!std::is_sorted(a, b, byIndex)) std::sort(a, b, byIndex);
      ties(a, b);
    }
    a = b;
  }
}

// SortByTwoPrefixes for entries that stand in order (`kRising`) or backwards
// but for up to a share of them, in one walk and a sort of those few. The
// walk takes each entry that keeps the order of those taken before it,
// strictly when backwards, and sets aside one that breaks it. Entries set
// aside one after the other may instead show that the last ones taken are
// out of place: after kInARow of them, and again each time their number
// doubles, if the first of them breaks the order of no more entries taken
// than were set aside, the walk goes back to it, sets aside those entries
// taken instead, and takes it. The entries set aside are sorted and merged
// among those taken (turned round when backwards). Gives false, with the
// entries as they were, when more than the share are set aside, or more than
// three in four of the entries read when kFirstLook of them are read, or
// twice, four times as many and so on.
constexpr std::size_t kInARow = 8;
constexpr std::size_t kFirstLook = 1024;

template <bool kRising>
bool SortNearlyInOrder(KeyEntries& entries, const TwoPrefixes& order, KeyEntries& scratch,
                       const std::function<void(KeyEntry*, KeyEntry*)>& ties) {
  const std::size_t n = entries.size();
  if (n < 2) return false;
  const std::size_t most = n / kOutOfOrderShare;
  // Whether `e` read after `last` breaks the order.
  auto breaks = [&order](const KeyEntry& e, const KeyEntry& last) {
    return kRising ? order.Less(e, last) : !order.Less(e, last);
  };
  if (scratch.size() < n) ResizeLarge(scratch, n);
  const KeyEntry* const all = entries.data();
  // The entries taken from the start of the scratch up, those set aside
  // from its end down.
  KeyEntry* const taken = scratch.data();
  KeyEntry* const end = scratch.data() + n;
  KeyEntry* aside = end;
  std::size_t m = 0;
  std::size_t inARow = 0;
  std::size_t nextLook = kInARow;
  std::size_t nextCheck = kFirstLook;
  for (std::size_t i = 0; i < n; ++i) {
    if (m == 0 || !breaks(all[i], taken[m - 1])) {
      taken[m++] = all[i];
      inARow = 0;
      nextLook = kInARow;
      continue;
    }
    *--aside = all[i];
    if (++inARow == nextLook) {
      const std::size_t back = i + 1 - inARow;
      const KeyEntry& first = all[back];
      // The entries taken stand in order: those whose order `first` keeps
      // come before those it breaks.
      KeyEntry* const kept = std::partition_point(
          taken, taken + m, [&](const KeyEntry& t) { return !breaks(first, t); });
      if (static_cast<std::size_t>(taken + m - kept) <= inARow) {
        aside += inARow;
        while (taken + m > kept) *--aside = taken[--m];
        taken[m++] = first;
        i = back;
        inARow = 0;
        nextLook = kInARow;
      } else {
        nextLook *= 2;
      }
    }
    const auto setAside = static_cast<std::size_t>(end - aside);
    if (setAside > most) return false;
    if (i >= nextCheck) {
      if (setAside * 4 > i * 3) return false;
      nextCheck *= 2;
    }
  }
  if (!kRising) std::reverse(taken, taken + m);
  // Those set aside, in the order they were, sorted by the first prefix,
  // then each run of equal first prefixes by the second; `entries` is the
  // sorts' room.
  const std::size_t o = n - m;
  KeyEntry* const others = taken + m;
  std::reverse(others, others + o);
  KeyEntry* const room = entries.data();
  if (const KeyEntry* sorted = SortByKeyWithRoom(others, room, o); sorted != others)
    std::copy(sorted, sorted + o, others);
  for (std::size_t a = 0; a < o;) {
    std::size_t b = a + 1;
    while (b < o && others[b].key == others[a].key) ++b;
    if (b - a > 1) {
      const std::uint64_t first = others[a].key;
      for (std::size_t i = a; i < b; ++i) others[i].key = order.second[others[i].index];
      if (const KeyEntry* sorted = SortByKeyWithRoom(others + a, room, b - a);
          sorted != others + a)
        std::copy(sorted, sorted + (b - a), others + a);
      for (std::size_t i = a; i < b; ++i) others[i].key = first;
    }
    a = b;
  }
  // The two merged into the entries.
  KeyEntry* to = entries.data();
  const KeyEntry* x = taken;
  const KeyEntry* const xEnd = taken + m;
  const KeyEntry* y = others;
  const KeyEntry* const yEnd = others + o;
  while (x < xEnd && y < yEnd) *to++ = order.Less(*y, *x) ? *y++ : *x++;
  to = std::copy(x, xEnd, to);
  std::copy(y, yEnd, to);
  MarkRunsOfTwoPrefixes(entries.data(), entries.data() + n, order, ties);
  return true;
}

}  // namespace

void SortByTwoPrefixes(KeyEntries& entries, const std::uint64_t* second,
                       const std::function<void(KeyEntry*, KeyEntry*)>& ties) {
  KeyEntries scratch;
  const std::size_t n = entries.size();
  if (SortNearlyInOrder<true>(entries, TwoPrefixes{second}, scratch, ties) ||
      SortNearlyInOrder<false>(entries, TwoPrefixes{second}, scratch, ties))
    return;
  // The end of the run of equal keys that starts at `first`, before `end`.
  auto runEnd = [&entries](std::size_t first, std::size_t end) {
    std::size_t last = first + 1;
    while (last < end && entries[last].key == entries[first].key) ++last;
    return last;
  };
  // The runs that the first part leaves, with the second part of all their
  // entries as their keys.
  struct Run {
    std::size_t begin;
    std::size_t end;
  };
  std::vector<Run> runs;
  if (std::vector<std::size_t> ends; SortByFewFirstKeys(entries, scratch, second, ends)) {
    // Few first parts: one move sorts by them and gives each entry its
    // second part, read in list order.
    std::size_t begin = 0;
    for (const std::size_t end : ends) {
      if (end - begin == 1)
        entries[begin].key = kRunStart;
      else
        runs.push_back({begin, end});
      begin = end;
    }
  } else {
    KeyEntry* const all = entries.data();
    StableSortByKey(all, all + n, scratch);
    for (std::size_t first = 0; first < n;) {
      const std::size_t last = runEnd(first, n);
      if (last - first == 1)
        all[first].key = kRunStart;
      else
        runs.push_back({first, last});
      first = last;
    }
    for (const Run& run : runs) {
      for (std::size_t i = run.begin; i < run.end; ++i) {
        if (i + 16 < n) __builtin_prefetch(second + all[i + 16].index);
        all[i].key = second[all[i].index];
      }
    }
  }
  KeyEntry* const sorted = entries.data();
  for (const Run& run : runs) {
    StableSortByKey(sorted + run.begin, sorted + run.end, scratch);
    for (std::size_t a = run.begin; a < run.end;) {
      const std::size_t b = runEnd(a, run.end);
      if (b - a == 1)
        sorted[a].key = kRunStart;
      else
        ties(sorted + a, sorted + b);
      a = b;
    }
  }
}

}  // namespace lumgroup
