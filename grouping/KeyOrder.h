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
/// in its own order. `equal(a, b)` tells whether two elements' keys are
/// equal. Linear: the range is reversed, then each run is reversed back.
template <class T, class Equal>
void StableReverse(T* first, T* last, Equal&& equal) {
  std::reverse(first, last);
  for (T* run = first; run != last;) {
    T* end = run + 1;
    while (end != last && equal(*run, *end)) ++end;
    std::reverse(run, end);
    run = end;
  }
}

}  // namespace lumgroup
