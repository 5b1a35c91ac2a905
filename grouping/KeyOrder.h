// Keys that are already in order: one pass tells whether a sequence of keys
// stands as a stable ascending sort would leave it, or exactly backwards, so
// that the sort can be skipped on sorted, reversed and all-equal input.
#pragma once

#include <algorithm>
#include <cstddef>

namespace lumgroup {

/// How a sequence of keys stands against the order of a stable ascending
/// sort.
enum class KeyOrder {
  /// No key sorts before the one ahead of it (all-equal keys included): a
  /// stable sort leaves the sequence as it is.
  Ascending,
  /// No key sorts after the one ahead of it, and at least one sorts before
  /// it: a stable sort reverses the runs of equal keys, each run keeping its
  /// own order (see StableReverse).
  Descending,
  /// Neither: the keys must be sorted.
  Unordered,
};

/// Tells how `count` keys stand, in one pass that stops as soon as the
/// answer is Unordered. `compareAdjacent(i)`, for 1 <= i < count, compares
/// key i - 1 with key i: negative, zero or positive as key i - 1 sorts
/// before, with or after key i.
template <class CompareAdjacent>
KeyOrder ScanKeyOrder(std::size_t count, CompareAdjacent&& compareAdjacent) {
  bool rises = false;
  bool falls = false;
  for (std::size_t i = 1; i < count; ++i) {
    const int c = compareAdjacent(i);
    rises = rises || c < 0;
    falls = falls || c > 0;
    if (rises && falls) return KeyOrder::Unordered;
  }
  return falls ? KeyOrder::Descending : KeyOrder::Ascending;
}

/// Puts [first, last), whose keys are in Descending order, into the order a
/// stable ascending sort gives: the runs of equal keys in reverse, each run
/// in its own order. `startsRun(i)`, for 0 < i < count, tells whether element
/// i of the range as it was given starts a new run (its key differs from the
/// one before it); it is asked after the elements have moved, so it must not
/// look at them. `runStart(p)` is called once for every position p of the
/// result at which a run starts. Linear: the range is reversed, then each run
/// is reversed back.
template <class T, class StartsRun, class RunStart>
void StableReverse(T* first, T* last, StartsRun&& startsRun, RunStart&& runStart) {
  const std::size_t count = static_cast<std::size_t>(last - first);
  std::reverse(first, last);
  // The run [begin, end) as given is now at [count - end, count - begin).
  std::size_t begin = 0;
  for (std::size_t end = 1; end <= count; ++end) {
    if (end == count || startsRun(end)) {
      std::reverse(first + (count - end), first + (count - begin));
      runStart(count - end);
      begin = end;
    }
  }
}

}  // namespace lumgroup
