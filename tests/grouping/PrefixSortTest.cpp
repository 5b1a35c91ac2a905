#include "grouping/PrefixSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using lumgroup::KeyEntry;

// Entries by index with two prefixes each, arranged as a case makes them.
struct Prefixed {
  std::vector<std::uint64_t> first;
  std::vector<std::uint64_t> second;
};

// SortByTwoPrefixes gives the order of a stable sort by both prefixes, hands
// every run of entries equal in both to the tie callback in index order, and
// marks every other entry as a run's start: for entries in order, backwards,
// either with a share out of place (single ones, blocks, a first entry far
// out), and in no order, with few and many distinct prefixes.
TEST(SortByTwoPrefixes, GivesTheStableOrderAndHandsEachTieRunInIndexOrder) {
  std::mt19937 random(5);
  struct Case {
    std::string name;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> prefixes;
  };
  std::vector<Case> cases;
  for (const std::size_t n : {std::size_t{40}, std::size_t{3000}, std::size_t{70000}}) {
    for (const std::uint64_t spread : {std::uint64_t{3}, std::uint64_t{1} << 40}) {
      // Ascending pairs, from few distinct values (many ties) or many.
      std::vector<std::pair<std::uint64_t, std::uint64_t>> ascending(n);
      for (auto& p : ascending)
        p = {std::uniform_int_distribution<std::uint64_t>(0, spread)(random),
             std::uniform_int_distribution<std::uint64_t>(0, spread)(random)};
      std::sort(ascending.begin(), ascending.end());
      const std::vector<std::pair<std::uint64_t, std::uint64_t>> descending(ascending.rbegin(),
                                                                           ascending.rend());
      const std::string size = std::to_string(n) + (spread == 3 ? ", few values" : "");
      auto displaced = [&](std::vector<std::pair<std::uint64_t, std::uint64_t>> v,
                           std::size_t every) {
        for (std::size_t i = 0; i + every < v.size(); i += every)
          std::swap(v[i], v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(random)]);
        return v;
      };
      auto blockMoved = [&](std::vector<std::pair<std::uint64_t, std::uint64_t>> v) {
        std::rotate(v.begin() + static_cast<std::ptrdiff_t>(v.size() / 5),
                    v.begin() + static_cast<std::ptrdiff_t>(v.size() / 4),
                    v.begin() + static_cast<std::ptrdiff_t>(v.size() * 3 / 4));
        return v;
      };
      auto farFirst = [](std::vector<std::pair<std::uint64_t, std::uint64_t>> v, bool rising) {
        v.front() = rising ? std::make_pair(~std::uint64_t{0}, std::uint64_t{0})
                           : std::make_pair(std::uint64_t{0}, std::uint64_t{0});
        return v;
      };
      std::vector<std::pair<std::uint64_t, std::uint64_t>> shuffled = ascending;
      std::shuffle(shuffled.begin(), shuffled.end(), random);
      cases.push_back({"ascending, " + size, ascending});
      cases.push_back({"descending, " + size, descending});
      cases.push_back({"ascending, every tenth displaced, " + size, displaced(ascending, 10)});
      cases.push_back({"descending, every third displaced, " + size, displaced(descending, 3)});
      cases.push_back({"ascending, a block moved, " + size, blockMoved(ascending)});
      cases.push_back({"descending, a block moved, " + size, blockMoved(descending)});
      cases.push_back({"ascending, the first far out, " + size, farFirst(ascending, true)});
      cases.push_back({"descending, the first far out, " + size, farFirst(descending, false)});
      cases.push_back({"no order, " + size, shuffled});
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t n = c.prefixes.size();
    std::vector<std::uint64_t> second(n);
    lumgroup::KeyEntries entries(n);
    for (std::size_t i = 0; i < n; ++i) {
      entries[i] = {c.prefixes[i].first, static_cast<std::uint32_t>(i), 1};
      second[i] = c.prefixes[i].second;
    }
    std::vector<std::uint32_t> expected(n);
    for (std::size_t i = 0; i < n; ++i) expected[i] = static_cast<std::uint32_t>(i);
    std::stable_sort(expected.begin(), expected.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return c.prefixes[a] < c.prefixes[b]; });
    std::vector<std::vector<std::uint32_t>> tieRuns;
    lumgroup::SortByTwoPrefixes(entries, second.data(), [&](KeyEntry* first, KeyEntry* last) {
      tieRuns.emplace_back();
      for (KeyEntry* e = first; e < last; ++e) {
        tieRuns.back().push_back(e->index);
        e->key = e == first ? lumgroup::kRunStart : lumgroup::kInRun;
      }
    });
    std::vector<std::vector<std::uint32_t>> expectedTieRuns;
    int wrong = 0;
    for (std::size_t p = 0; p < n; ++p) {
      const bool starts = p == 0 || c.prefixes[expected[p - 1]] != c.prefixes[expected[p]];
      const bool tied = (!starts) || (p + 1 < n && c.prefixes[expected[p + 1]] ==
                                                       c.prefixes[expected[p]]);
      if (tied) {
        if (starts) expectedTieRuns.emplace_back();
        expectedTieRuns.back().push_back(expected[p]);
      }
      const std::uint64_t mark = starts ? lumgroup::kRunStart : lumgroup::kInRun;
      if ((entries[p].index != expected[p] || entries[p].key != mark) && ++wrong <= 3)
        ADD_FAILURE() << "position " << p;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(tieRuns, expectedTieRuns);
  }
}

// StableSortByKey gives the order of a stable sort by key for many entries
// whose keys take one value, a few, as many as its count of few keys takes
// and one more, or all different; with keys that differ in their low bits or
// only in their high ones; in no order, or backwards (the smallest key
// last).
TEST(StableSortByKey, GivesTheStableOrderForAnyNumberOfDistinctKeys) {
  std::mt19937 random(11);
  constexpr std::size_t n = 70000;
  for (const std::uint64_t distinct : {1u, 7u, 4096u, 4097u, 70000u}) {
    for (const unsigned shift : {0u, 52u}) {
      for (const bool backwards : {false, true}) {
        SCOPED_TRACE(std::to_string(distinct) + " distinct keys, shifted by " +
                     std::to_string(shift) + (backwards ? ", backwards" : ""));
        std::vector<std::uint64_t> keys(n);
        for (std::size_t i = 0; i < n; ++i) {
          // Every one of the distinct values at least once.
          const std::uint64_t value =
              i < distinct ? i
                           : std::uniform_int_distribution<std::uint64_t>(0, distinct - 1)(random);
          keys[i] = (value * 2654435761u + 12345) << shift;
        }
        std::shuffle(keys.begin(), keys.end(), random);
        if (backwards) std::sort(keys.begin(), keys.end(), std::greater<>());
        lumgroup::KeyEntries entries(n);
        for (std::size_t i = 0; i < n; ++i)
          entries[i] = {keys[i], static_cast<std::uint32_t>(i), 1};
        std::vector<std::uint32_t> expected(n);
        for (std::size_t i = 0; i < n; ++i) expected[i] = static_cast<std::uint32_t>(i);
        std::stable_sort(expected.begin(), expected.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
        lumgroup::KeyEntries scratch;
        lumgroup::StableSortByKey(entries.data(), entries.data() + n, scratch);
        int wrong = 0;
        for (std::size_t p = 0; p < n; ++p)
          if ((entries[p].index != expected[p] || entries[p].key != keys[expected[p]]) &&
              ++wrong <= 3)
            ADD_FAILURE() << "position " << p;
        EXPECT_EQ(wrong, 0);
      }
    }
  }
}

}  // namespace
