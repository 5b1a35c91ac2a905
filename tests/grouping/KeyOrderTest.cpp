// Telling keys that are already in order, and turning backwards keys into
// the order of a stable sort, checked against std::stable_sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "grouping/KeyOrder.h"

namespace {

using lumgroup::KeyOrder;

// A key with the position it came from, so that stability shows.
using Keyed = std::pair<int, int>;

std::vector<Keyed> WithPositions(const std::vector<int>& keys) {
  std::vector<Keyed> keyed;
  for (std::size_t i = 0; i < keys.size(); ++i) keyed.emplace_back(keys[i], static_cast<int>(i));
  return keyed;
}

std::vector<Keyed> StableSorted(std::vector<Keyed> keyed) {
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const Keyed& a, const Keyed& b) { return a.first < b.first; });
  return keyed;
}

KeyOrder Scan(const std::vector<int>& keys) {
  return lumgroup::ScanKeyOrder(keys.size(), [&keys](std::size_t i) {
    return keys[i - 1] < keys[i] ? -1 : (keys[i - 1] == keys[i] ? 0 : 1);
  });
}

// What the scan must answer, from the standard library's own tests.
KeyOrder Expected(const std::vector<int>& keys) {
  if (std::is_sorted(keys.begin(), keys.end())) return KeyOrder::Ascending;
  if (std::is_sorted(keys.begin(), keys.end(), std::greater<>())) return KeyOrder::Descending;
  return KeyOrder::Unordered;
}

// Checks one sequence: the scan's answer, and that skipping the sort (or
// reversing stably) gives exactly what std::stable_sort gives.
void Check(const std::vector<int>& keys) {
  const KeyOrder order = Scan(keys);
  ASSERT_EQ(order, Expected(keys));
  const std::vector<Keyed> expected = StableSorted(WithPositions(keys));
  std::vector<Keyed> keyed = WithPositions(keys);
  if (order == KeyOrder::Ascending) {
    EXPECT_EQ(keyed, expected);
  } else if (order == KeyOrder::Descending) {
    std::vector<bool> starts(keys.size(), false);
    lumgroup::StableReverse(
        keyed.data(), keyed.data() + keyed.size(),
        [&keys](std::size_t i) { return keys[i] != keys[i - 1]; },
        [&starts](std::size_t p) { starts[p] = true; });
    EXPECT_EQ(keyed, expected);
    // The runs it reports are exactly those of the result.
    for (std::size_t p = 0; p < keyed.size(); ++p) {
      SCOPED_TRACE(testing::Message() << "position " << p);
      EXPECT_EQ(starts[p], p == 0 || keyed[p].first != keyed[p - 1].first);
    }
  }
}

TEST(ScanKeyOrder, TellsOrderedKeysAndStableReverseMatchesTheStableSort) {
  struct Case {
    const char* name;
    std::vector<int> keys;
  };
  const Case cases[] = {
      {"empty", {}},
      {"one key", {7}},
      {"two equal", {4, 4}},
      {"two rising", {1, 2}},
      {"two falling", {2, 1}},
      {"all equal", {3, 3, 3, 3, 3}},
      {"rising with equal runs", {1, 1, 2, 5, 5, 5, 9}},
      {"falling with equal runs", {9, 5, 5, 5, 2, 1, 1}},
      {"falling, equal at both ends", {6, 6, 4, 4, 4, 0, 0}},
      {"falls only at the end", {1, 1, 1, 1, 0}},
      {"rises only at the end", {0, 0, 0, 0, 1}},
      {"rises then falls", {1, 2, 3, 2, 1}},
      {"falls then rises", {3, 2, 1, 2, 3}},
      {"one step out of place at the end", {1, 2, 3, 4, 6, 5}},
      {"one step out of place at the start", {2, 1, 3, 4, 5}},
      {"equal runs, then one rise", {5, 5, 3, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Check(c.keys);
  }
}

TEST(ScanKeyOrder, AgreesWithTheStableSortOnRandomSequences) {
  std::mt19937 random(5);
  for (int round = 0; round < 3000; ++round) {
    const int size = std::uniform_int_distribution<int>(0, 40)(random);
    const int distinct = std::uniform_int_distribution<int>(1, 6)(random);
    std::vector<int> keys(static_cast<std::size_t>(size));
    for (int& k : keys) k = std::uniform_int_distribution<int>(0, distinct - 1)(random);
    // A third sorted, a third sorted backwards, a third as drawn.
    if (round % 3 == 0) std::sort(keys.begin(), keys.end());
    if (round % 3 == 1) std::sort(keys.begin(), keys.end(), std::greater<>());
    SCOPED_TRACE(testing::Message() << "round " << round << ", size " << size);
    Check(keys);
    if (HasFatalFailure()) return;
  }
}

TEST(ScanKeyOrder, StopsAtTheFirstPairThatMakesTheKeysUnordered) {
  // Rises at 1, falls at 2: nothing after the third key is compared.
  const std::vector<int> keys{1, 2, 0, 5, 6, 7, 8};
  std::size_t compared = 0;
  const KeyOrder order = lumgroup::ScanKeyOrder(keys.size(), [&](std::size_t i) {
    compared = std::max(compared, i);
    return keys[i - 1] < keys[i] ? -1 : (keys[i - 1] == keys[i] ? 0 : 1);
  });
  EXPECT_EQ(order, KeyOrder::Unordered);
  EXPECT_EQ(compared, 2u);
}

}  // namespace
