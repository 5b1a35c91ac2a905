// The sorts of result entries by their packed keys.
#include "grouping/PrefixSort.h"

#include <algorithm>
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

// The LSD passes of StableSortByKey for fewer entries, a byte a digit: a
// first look over the keys finds the bytes in which they differ, and only
// those are counted and passed over (the runs of a sort's later levels
// differ in a few bytes of their units). Gives where the sorted entries are:
// `first` or `room`.
KeyEntry* SortByDifferingBytes(KeyEntry* first, KeyEntry* room, std::size_t n) {
  std::uint64_t all = ~std::uint64_t{0};
  std::uint64_t any = 0;
  for (const KeyEntry* e = first; e < first + n; ++e) {
    all &= e->key;
    any |= e->key;
  }
  const std::uint64_t differ = all ^ any;
  unsigned shifts[8];
  unsigned digits = 0;
  for (unsigned shift = 0; shift < 64; shift += 8)
    if ((differ >> shift) & 0xFF) shifts[digits++] = shift;
  std::uint32_t counts[8][256];
  for (unsigned d = 0; d < digits; ++d) std::fill(counts[d], counts[d] + 256, 0u);
  for (const KeyEntry* e = first; e < first + n; ++e)
    for (unsigned d = 0; d < digits; ++d) ++counts[d][(e->key >> shifts[d]) & 0xFF];
  KeyEntry* from = first;
  KeyEntry* to = room;
  for (unsigned d = 0; d < digits; ++d) {
    std::uint32_t* count = counts[d];
    std::uint32_t offset = 0;
    for (unsigned v = 0; v < 256; ++v) offset += std::exchange(count[v], offset);
    for (const KeyEntry* e = from; e < from + n; ++e)
      to[count[(e->key >> shifts[d]) & 0xFF]++] = *e;
    std::swap(from, to);
  }
  return from;
}

// From this many entries on, digits of 11 bits: six passes at most instead
// of eight, for counts that still stay in the nearest caches. Fewer entries
// do not pay for clearing and summing the larger counts.
constexpr std::size_t kWideDigitsFrom = std::size_t{1} << 16;

}  // namespace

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
  const KeyEntry* sorted = n >= kWideDigitsFrom ? SortByDigits<11>(first, scratch.data(), n)
                                                : SortByDifferingBytes(first, scratch.data(), n);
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
  for (std::size_t offset = 0; !runs.empty(); offset += units) {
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

void SortByTwoPrefixes(KeyEntries& entries, const std::uint64_t* second,
                       const std::function<void(KeyEntry*, KeyEntry*)>& ties) {
  KeyEntries scratch;
  KeyEntry* const all = entries.data();
  const std::size_t n = entries.size();
  StableSortByKey(all, all + n, scratch);
  // The end of the run of equal keys that starts at `first`, before `end`.
  auto runEnd = [all](std::size_t first, std::size_t end) {
    std::size_t last = first + 1;
    while (last < end && all[last].key == all[first].key) ++last;
    return last;
  };
  // The runs that the first part leaves, then the second part of all their
  // entries, in one walk.
  struct Run {
    std::size_t begin;
    std::size_t end;
  };
  std::vector<Run> runs;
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
  for (const Run& run : runs) {
    StableSortByKey(all + run.begin, all + run.end, scratch);
    for (std::size_t a = run.begin; a < run.end;) {
      const std::size_t b = runEnd(a, run.end);
      if (b - a == 1)
        all[a].key = kRunStart;
      else
        ties(all + a, all + b);
      a = b;
    }
  }
}

}  // namespace lumgroup
