// The value and lock groupings when the catalog asks for the values with the
// most objects first ("GroupByValue.Order = count"), and the title of the
// merged group of a custom attribute, which has no span message.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "grouping/Groupings.h"
#include "grouping/ResultSort.h"
#include "tests/grouping/GroupingFixture.h"

namespace {

using Strings = std::vector<std::string>;
using Members = std::vector<Strings>;

constexpr const char* kValue = "V_version";
constexpr const char* kLock = "LOCKUSER";
constexpr const char* kProject = "V_project";

const std::string kCount = "GroupByValue.Order = count\n";
const std::string kOthers = "GroupByValue.Others = Other values ({1})\n";

// `value` `count` times.
Strings Times(const std::string& value, int count) { return Strings(count, value); }
Strings Join(std::initializer_list<Strings> parts) {
  Strings all;
  for (const Strings& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// `n` in two digits at least ("07", "12").
std::string TwoDigits(int n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); }

// Values V01 .. V<count>, value i held by `sizes[i - 1]` objects, interleaved
// so that the bubble's order is not the values' order.
Strings Sized(const std::vector<int>& sizes) {
  Strings values;
  for (int round = 0;; ++round) {
    bool any = false;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      if (round >= sizes[i]) continue;
      values.push_back("V" + TwoDigits(static_cast<int>(i) + 1));
      any = true;
    }
    if (!any) break;
  }
  std::reverse(values.begin(), values.end());
  return values;
}

class CountOrderTest : public lumotest::GroupingTest {
 protected:
  // Runs `grouping` with the fixture's catalog plus `added` on a fresh
  // bubble holding `values` of `attr`; gives the titles and the members.
  template <class Grouping>
  std::pair<Strings, Members> Run(const std::string& added, const char* attr,
                                  const Strings& values, Grouping grouping) {
    catalogs.Write(lumotest::kGroupingCatalogName, lumotest::EditedCatalogText({}, added));
    lumotest::BubbleScope scope;
    for (const std::string& v : values) scope.AddResult({{attr, v.c_str()}});
    scope.Commit();
    auto entry = lumotest::MakeEntry(attr, XALLUMValueText);
    EXPECT_EQ(grouping(*entry), S_OK);
    EXPECT_EQ(lumgroup::SortContext(), nullptr);
    return {scope.GroupTitles(), scope.GroupMembers(attr)};
  }
};

HRESULT ByValue(XALLUMBubbleCompassLegendBubble& entry) {
  return GroupByValue(entry, kValue, "South_VersionMs", "South_Version", 1, 1);
}
HRESULT ByValueUnmerged(XALLUMBubbleCompassLegendBubble& entry) {
  return GroupByValue(entry, kValue, "South_VersionMs", "South_Version", 1, 0);
}
HRESULT InChunks(XALLUMBubbleCompassLegendBubble& entry) {
  return GroupByValue(entry, kValue, "South_VersionMs", "South_Version", 0, 0);
}
// A custom attribute of kind 28, as its activation calls it.
HRESULT ByCustomValue(XALLUMBubbleCompassLegendBubble& entry) {
  return GroupByValue(entry, kProject, "", "Project", 1, 1);
}
HRESULT ByLock(XALLUMBubbleCompassLegendBubble& entry) {
  return GroupByLockStatus(entry, kLock, "North_LockMes", "North_LockStatus");
}

TEST_F(CountOrderTest, ValueGroupsByCountWithAndWithoutTheKey) {
  // Fourteen values: V01 has 1 object, V02 2, ... V12 12, V13 and V14 13.
  std::vector<int> sizes;
  for (int i = 1; i <= 12; ++i) sizes.push_back(i);
  sizes.push_back(13);
  sizes.push_back(13);
  const Strings fourteen = Sized(sizes);
  Strings byCount = {"Version: V13", "Version: V14"};
  for (int i = 12; i >= 3; --i)
    byCount.push_back("Version: V" + TwoDigits(i));
  byCount.push_back("Other values (2)");
  Strings byValue;
  for (int i = 1; i <= 12; ++i)
    byValue.push_back("Version: V" + TwoDigits(i));
  byValue.push_back("Versions V13 to V14");

  struct Case {
    const char* name;
    std::string catalog;
    Strings values;
    HRESULT (*grouping)(XALLUMBubbleCompassLegendBubble&);
    Strings titles;
    Members members;  // checked when not empty
  };
  const Case cases[] = {
      {"no key: the values' order",
       "",
       Join({Times("B", 3), Times("A", 1), Times("C", 2)}),
       ByValue,
       {"Version: A", "Version: B", "Version: C"},
       {{"A"}, {"B", "B", "B"}, {"C", "C"}}},
      {"another text than count: the values' order",
       "GroupByValue.Order = Count\n",
       Join({Times("B", 3), Times("A", 1)}),
       ByValue,
       {"Version: A", "Version: B"},
       {}},
      {"count: most objects first",
       kCount,
       Join({Times("B", 3), Times("A", 1), Times("C", 2)}),
       ByValue,
       {"Version: B", "Version: C", "Version: A"},
       {{"B", "B", "B"}, {"C", "C"}, {"A"}}},
      {"count: equal counts in the values' order",
       kCount,
       Join({Times("C", 2), Times("B", 1), Times("A", 2)}),
       ByValue,
       {"Version: A", "Version: C", "Version: B"},
       {}},
      {"count: the empty value counts as any other",
       kCount,
       Join({Times("", 1), Times("X", 2)}),
       ByValue,
       {"Version: X", "Version: (empty)"},
       {}},
      {"count: twelve values, no other group", kCount, Sized(std::vector<int>(12, 2)), ByValue,
       Strings(byValue.begin(), byValue.begin() + 12), {}},
      {"count: past twelve, the rest in one group", kCount + kOthers, fourteen, ByValue, byCount,
       {}},
      {"no key: past twelve merged by value", kOthers, fourteen, ByValue, byValue, {}},
      // V01, V02 and V14 have one object each: V01 gets the twelfth group.
      {"count without an others text: titled with its first and last value",
       kCount,
       Sized({1, 1, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 1}),
       ByValue,
       {"Version: V03", "Version: V04", "Version: V05", "Version: V06", "Version: V07",
        "Version: V08", "Version: V09", "Version: V10", "Version: V11", "Version: V12",
        "Version: V13", "Version: V01", "Versions V02 to V14"},
       {}},
      {"count, not merged: every value by count",
       kCount + kOthers,
       fourteen,
       ByValueUnmerged,
       Join({Strings(byCount.begin(), byCount.end() - 1), {"Version: V02", "Version: V01"}}),
       {}},
      {"count leaves the chunks alone",
       kCount,
       Join({Times("B", 3), Times("A", 1)}),
       InChunks,
       {"Versions A to B", "Versions B to B"},
       {{"A", "B"}, {"B", "B"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [titles, members] = Run(c.catalog, kValue, c.values, c.grouping);
    EXPECT_EQ(titles, c.titles);
    if (!c.members.empty()) {
      EXPECT_EQ(members, c.members);
    }
  }
}

TEST_F(CountOrderTest, TheOtherGroupHoldsEveryOtherObjectInTheValuesOrder) {
  // V01 and V02 have one object each, V03 to V14 two: the two smallest go to
  // the other group, V01 before V02 whatever the bubble's order.
  std::vector<int> sizes = {1, 1};
  for (int i = 3; i <= 14; ++i) sizes.push_back(2);
  const auto [titles, members] = Run(kCount + kOthers, kValue, Sized(sizes), ByValue);
  ASSERT_EQ(titles.size(), 13u);
  EXPECT_EQ(titles.front(), "Version: V03");
  EXPECT_EQ(titles.back(), "Other values (2)");
  EXPECT_EQ(members.back(), (Strings{"V01", "V02"}));
}

TEST_F(CountOrderTest, LockHoldersByCountAfterTheUnlocked) {
  Strings byCount;
  // user01 .. user13, user i holding 14 - i locks, and three unlocked
  // objects: the unlocked first, then eleven users, the last two together.
  std::vector<int> sizes;
  for (int i = 1; i <= 13; ++i) sizes.push_back(14 - i);
  Strings locked = Sized(sizes);
  for (std::string& v : locked) v = "user" + v.substr(1);
  for (int i = 1; i <= 11; ++i)
    byCount.push_back("Lock: user" + TwoDigits(i));
  struct Case {
    const char* name;
    std::string catalog;
    Strings values;
    Strings titles;
  };
  const Case cases[] = {
      {"no key: the users' order",
       "",
       {"zoe", "", "adam", "zoe", "zoe"},
       {"Not locked", "Lock: adam", "Lock: zoe"}},
      {"count: the unlocked first, however few",
       kCount,
       {"zoe", "", "adam", "zoe", "zoe"},
       {"Not locked", "Lock: zoe", "Lock: adam"}},
      {"count, nothing unlocked: twelve users of their own",
       kCount + kOthers,
       locked,
       Join({byCount, {"Lock: user12", "Other values (1)"}})},
      {"count with unlocked objects: eleven users of their own",
       kCount + kOthers,
       Join({locked, Times("", 3)}),
       Join({{"Not locked"}, byCount, {"Other values (2)"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [titles, members] = Run(c.catalog, kLock, c.values, ByLock);
    EXPECT_EQ(titles, c.titles);
  }
}

TEST_F(CountOrderTest, CustomValuesMergedOrByCount) {
  Strings projects;
  for (char c = 'A'; c <= 'N'; ++c) projects.push_back(std::string("P") + c);
  const std::string span = "GroupByValue.Span = \"{1}: {2} to {3}\"\n";
  Strings first;
  for (int i = 0; i < 12; ++i) first.push_back("Project: " + projects[static_cast<std::size_t>(i)]);
  struct Case {
    const char* name;
    std::string catalog;
    Strings values;
    std::string last;  // the title of the thirteenth group
  };
  const Case cases[] = {
      {"merged, with the catalog's span text", span, projects, "Project: PM to PN"},
      {"merged, without it", "", projects, "Project: PM \u2013 PN"},
      {"merged, one value", span, Strings(projects.begin(), projects.end() - 1),
       "Project: PM"},
      {"by count", span + kCount + kOthers, projects, "Other values (2)"},
      {"by count, without an others text", span + kCount, projects, "Project: PM to PN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [titles, members] = Run(c.catalog, kProject, c.values, ByCustomValue);
    ASSERT_EQ(titles.size(), 13u);
    EXPECT_EQ(Strings(titles.begin(), titles.begin() + 12), first);
    EXPECT_EQ(titles.back(), c.last);
  }
}

// What the count order gives, worked out from the values alone: the values
// here differ in more than letter case, so each object is filed under its
// own value. Past the twelfth the values merge, unless `merge` is false.
Strings ExpectedByCount(const Strings& values, Members& members, bool merge = true) {
  std::map<std::string, int> counts;
  for (const std::string& v : values) ++counts[v];
  std::vector<std::pair<std::string, int>> order(counts.begin(), counts.end());
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  Strings titles;
  members.clear();
  const std::size_t own = merge ? std::min<std::size_t>(12, order.size()) : order.size();
  for (std::size_t i = 0; i < own; ++i) {
    titles.push_back("Version: " + order[i].first);
    members.push_back(Times(order[i].first, order[i].second));
  }
  if (order.size() > own) {
    std::map<std::string, int> rest(order.begin() + static_cast<std::ptrdiff_t>(own), order.end());
    titles.push_back("Other values (" + std::to_string(rest.size()) + ")");
    members.emplace_back();
    for (const auto& [value, count] : rest)
      for (int k = 0; k < count; ++k) members.back().push_back(value);
  }
  return titles;
}

TEST_F(CountOrderTest, ManyResultsMatchCountingEveryValue) {
  // Skewed counts over 30 and over 3000 values, merged past the twelfth or
  // each in a group of its own (most of the 3000 are held once); the sort
  // keeps the values once each or per result depending on the limits, which
  // must not matter.
  struct Case {
    const char* name;
    int values;
    std::size_t few;
    std::size_t most;
  };
  const Case cases[] = {{"30 values, numbered", 30, 4096, 65536},
                        {"30 values, kept per result", 30, 0, 0},
                        {"3000 values, numbered", 3000, 4096, 65536},
                        {"3000 values, kept per result", 3000, 16, 40}};
  std::mt19937 random(25);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const lumgroup::DistinctLimitsScope limits(c.few, c.most);
    std::geometric_distribution<int> pick(c.values == 30 ? 0.15 : 0.002);
    Strings values;
    for (int i = 0; i < 6000; ++i)
      values.push_back("v" + std::to_string(std::min(pick(random), c.values - 1)));
    for (const bool merge : {true, false}) {
      SCOPED_TRACE(merge ? "merged" : "unmerged");
      Members expectedMembers;
      const Strings expectedTitles = ExpectedByCount(values, expectedMembers, merge);
      const auto [titles, members] =
          Run(kCount + kOthers, kValue, values, merge ? ByValue : ByValueUnmerged);
      EXPECT_EQ(titles, expectedTitles);
      EXPECT_EQ(members, expectedMembers);
    }
  }
}

TEST_F(CountOrderTest, BundledCatalogsPerLanguage) {
  // Three values with one, three and two objects; then fourteen values.
  const Strings few = Join({Times("A", 1), Times("B", 3), Times("C", 2)});
  Strings fourteen;
  for (char c = 'A'; c <= 'N'; ++c) fourteen.push_back(std::string(1, c));
  struct Case {
    const char* language;
    Strings fewTitles;
    std::string fourteenthTitle;
  };
  const Case cases[] = {
      {"en", {"Version: A", "Version: B", "Version: C"}, "Versions M to N"},
      {"fr", {"Version: B", "Version: C", "Version: A"}, "Autres valeurs (2)"},
      {"de", {"Version: B", "Version: C", "Version: A"}, "Weitere Werte (2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    lumotest::TempCatalog bundled;
    bundled.CopyBundled(lumotest::kGroupingCatalogName, c.language);
    bundled.SetLanguage(c.language);
    for (const Strings* values : {&few, static_cast<const Strings*>(&fourteen)}) {
      lumotest::BubbleScope scope;
      for (const std::string& v : *values) scope.AddResult({{kValue, v.c_str()}});
      scope.Commit();
      auto entry = lumotest::MakeEntry(kValue, XALLUMValueText);
      ASSERT_EQ(ByValue(*entry), S_OK);
      const Strings titles = scope.GroupTitles();
      if (values == &few) {
        EXPECT_EQ(titles, c.fewTitles);
      } else {
        ASSERT_EQ(titles.size(), 13u);
        EXPECT_EQ(titles.back(), c.fourteenthTitle);
      }
    }
  }
}

}  // namespace
