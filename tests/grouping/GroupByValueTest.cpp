// Grouping by value on the reference bubble: records, merging, chunks.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "grouping/Groupings.h"
#include "grouping/ResultSort.h"
#include "grouping/ValueGroups.h"
#include "tests/grouping/GroupingFixture.h"

namespace {

using Strings = std::vector<std::string>;
using Members = std::vector<Strings>;

constexpr const char* kAttr = "V_version";

// Padding covers one-digit numbers only, so text order equals number order up to 99. Beyond that,
// V100 sorts between V10 and V11; the tests that ask for 600 values count reads and don't look at
// the order.
Strings Numbered(const std::string& prefix, int count) {
  Strings values;
  for (int i = 1; i <= count; ++i)
    values.push_back(prefix + (i < 10 ? "0" : "") + std::to_string(i));
  return values;
}

// The objects of each group of `deco`, in order.
std::vector<std::vector<XALBaseUnknown*>> Objects(lumref::QueryDeco& deco) {
  // Pointers instead of texts, so that two objects with the same value can be told apart. They are
  // borrowed from the groups and must not be used after those are gone.
  std::vector<std::vector<XALBaseUnknown*>> result;
  for (int g = 1; g <= deco.Groups().Size(); ++g) {
    auto* group = dynamic_cast<lumref::BubbleGroup*>(deco.Groups()[g].get());
    // The entry is added before the type is checked, so a group of another type still takes its
    // place as an empty one and the positions stay in step with the titles.
    result.emplace_back();
    if (!group) continue;
    for (int i = 1; i <= group->Objects().Size(); ++i)
      result.back().push_back(group->Objects()[i].get());
  }
  return result;
}

class GroupByValueTest : public lumotest::GroupingTest {
 protected:
  // With `table` 1 the values are filed into records, with 0 the sorted list is cut into chunks. A
  // `merge` of 1 gathers the values past the twelfth record into one group. Like the other
  // fixtures' helper, it also checks that the sort context is cleared.
  HRESULT Group(byte table = 1, byte merge = 1, const char* span = "South_VersionMs") {
    auto entry = lumotest::MakeEntry(kAttr, XALLUMValueText);
    const HRESULT result = GroupByValue(*entry, kAttr, span, "South_Version", table, merge);
    EXPECT_EQ(lumgroup::SortContext(), nullptr);
    return result;
  }
  void Commit(const Strings& values) {
    AddAll(kAttr, values);
    bubble.Commit();
  }
  Strings Titles() const { return bubble.GroupTitles(); }
  // Lists the members by the attribute grouped on; without an argument the bubble lists them by
  // name, which these results mostly don't have.
  Members Values() const { return bubble.GroupMembers(kAttr); }
};

TEST_F(GroupByValueTest, DistinctValuesGetAGroupEachUpToTheMerge) {
  struct Case {
    const char* name;
    Strings values;
    byte merge;
    const char* span;
    Strings titles;
    Members members;  // checked when not empty
  };
  // Also serves the cases with 12 and 13 values, whose first twelve titles are the same.
  const Strings fourteen = Numbered("V", 14);
  const Strings twenty = Numbered("V", 20);
  // The titles of the first `count` values, then `last` when given.
  auto titles = [](const char* prefix, const Strings& values, std::size_t count,
                   const char* last = nullptr) {
    Strings result;
    for (std::size_t i = 0; i < count; ++i) result.push_back(prefix + values[i]);
    if (last) result.push_back(last);
    return result;
  };
  // Twelve values still get a group each. The thirteenth opens the merged group, which therefore
  // may span a single value ("Versions V13 to V13"), and the fourteenth joins it, leaving 13
  // groups. Merge 2 gives twenty groups just as 0 does. Without a span key, the title key itself
  // stands as the prefix, and an empty value leaves the title blank after the colon.
  const Case cases[] = {
      {"A A B B C",
       {"B", "A", "C", "B", "A"},
       1,
       "South_VersionMs",
       {"Version: A", "Version: B", "Version: C"},
       {{"A", "A"}, {"B", "B"}, {"C"}}},
      {"12 values, no merge",
       Numbered("V", 12),
       1,
       "South_VersionMs",
       titles("Version: ", fourteen, 12),
       {}},
      {"13 values, the last merged with itself",
       Numbered("V", 13),
       1,
       "South_VersionMs",
       titles("Version: ", fourteen, 12, "Versions V13 to V13"),
       {}},
      {"14 values, the last two merged",
       fourteen,
       1,
       "South_VersionMs",
       titles("Version: ", fourteen, 12, "Versions V13 to V14"),
       {}},
      // Without a span key the merged group still says that it spans its
      // values (no "GroupByValue.Span" text in this catalog).
      {"14 values, no span key",
       fourteen,
       1,
       "",
       titles("South_Version: ", fourteen, 12, "South_Version: V13 \u2013 V14"),
       {}},
      {"13 values, no span key", Numbered("V", 13), 1, "",
       titles("South_Version: ", fourteen, 12, "South_Version: V13"), {}},
      {"20 values, merge 0", twenty, 0, "South_VersionMs", titles("Version: ", twenty, 20), {}},
      {"20 values, merge 2", twenty, 2, "South_VersionMs", titles("Version: ", twenty, 20), {}},
      {"empty values",
       {"", "X", ""},
       1,
       "South_VersionMs",
       {"Version: (empty)", "Version: X"},
       {{"", ""}, {"X"}}},
      {"empty values, no span key", {"", ""}, 1, "", {"South_Version: "}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lumotest::BubbleScope scope;
    for (const std::string& v : c.values) scope.AddResult({{kAttr, v.c_str()}});
    scope.Commit();
    auto entry = lumotest::MakeEntry(kAttr, XALLUMValueText);
    ASSERT_EQ(GroupByValue(*entry, kAttr, XALString(c.span), "South_Version", 1, c.merge), S_OK);
    EXPECT_EQ(scope.GroupTitles(), c.titles);
    if (!c.members.empty()) {
      EXPECT_EQ(scope.GroupMembers(kAttr), c.members);
    }
    // Compares the values, so this holds for both cases with fourteen values, with and without a
    // span key: the merged group must contain the objects its title speaks of.
    if (c.values == fourteen) {
      EXPECT_EQ(scope.GroupMembers(kAttr).back(), (Strings{"V13", "V14"}));
    }
    // However many groups are made, the bubble is modified, updated, refreshed and brought to the
    // front once.
    EXPECT_EQ(scope.Deco().ModifiedCount(), 1);
    EXPECT_EQ(scope.Deco().UpdateCount(), 1);
    EXPECT_EQ(lumotest::RefreshCount(), 1);
    EXPECT_EQ(lumotest::BringToFrontCount(), 1);
  }
}

// 25 results (three per chunk): the chunk of positions 4 to 6 holds abc, ABC,
// abc or abc, ABC, ABC after the sort.
Strings CaseChunk(const Strings& middle) {
  // `middle` must hold three values. With 3 + 3 + 19 = 25 results, (25 + 11) / 12 gives three per
  // chunk, so `middle` fills the second chunk exactly. It sorts after AA3 and before B01, and
  // values that differ only in letter case keep the order they were added in.
  Strings values = {"AA1", "AA2", "AA3"};
  values.insert(values.end(), middle.begin(), middle.end());
  for (const std::string& v : Numbered("B", 19)) values.push_back(v);
  return values;
}

TEST_F(GroupByValueTest, AChunkWithEqualEndsIsFiledWholeUnderThem) {
  Commit(CaseChunk({"abc", "ABC", "abc"}));
  lumotest::ResetResultReads();
  ASSERT_EQ(Group(), S_OK);
  const Strings titles = Titles();
  ASSERT_GE(titles.size(), 4u);
  // The fourth title, after those of AA1, AA2 and AA3.
  EXPECT_EQ(titles[3], "Version: abc");
  // Both ends of the chunk read "abc", so the "ABC" between them is filed along with them and gets
  // no group of its own.
  EXPECT_EQ(Values()[3], (Strings{"abc", "ABC", "abc"}));
  for (const std::string& title : titles) EXPECT_NE(title, "Version: ABC");
}

TEST_F(GroupByValueTest, AChunkWhoseEndsDifferIsReadObjectByObject) {
  Commit(CaseChunk({"abc", "ABC", "ABC"}));
  ASSERT_EQ(Group(), S_OK);
  const Strings titles = Titles();
  ASSERT_GE(titles.size(), 5u);
  // The sort takes "abc" and "ABC" as equal, but the ends of a chunk are compared with their
  // letter case. They differ here, so the chunk is not filed whole and each spelling gets its
  // record.
  EXPECT_EQ(titles[3], "Version: abc");
  EXPECT_EQ(titles[4], "Version: ABC");
  EXPECT_EQ(Values()[3], (Strings{"abc"}));
  EXPECT_EQ(Values()[4], (Strings{"ABC", "ABC"}));
}

TEST_F(GroupByValueTest, ReadsEachValueOnce) {
  Strings twenty;
  // Twenty values, v0 to v19, with 30 results each.
  for (int i = 0; i < 600; ++i) twenty.push_back("v" + std::to_string(i % 20));
  struct Case {
    const char* name;
    Strings values;
    byte table;
    int reads;
  };
  // The sort accounts for one read per result, 600 in all, and the filing into records must do
  // with what was read then. Chunks hold (600 + 11) / 12 = 50 results, which makes 12 chunks with
  // two ends each, hence the 24 more.
  const Case cases[] = {
      {"one value", Strings(600, "same"), 1, 600},
      {"twenty values", twenty, 1, 600},
      {"all distinct", Numbered("V", 600), 1, 600},
      // Chunks read the values at their two ends again.
      {"chunks", Numbered("V", 600), 0, 600 + 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Commit(c.values);
    // Reset after the commit, so that just the reads of the grouping are counted.
    lumotest::ResetResultReads();
    ASSERT_EQ(Group(c.table), S_OK);
    EXPECT_EQ(lumotest::ResultReads(), c.reads);
  }
}

TEST_F(GroupByValueTest, CollectValueGroupsReadsOnlyTheEndsOfLongRuns) {
  for (int i = 0; i < 600; ++i) bubble.AddResult({{kAttr, "same"}});
  // Taken before the commit, while the results are still pending. They need no sort, as their
  // values are equal.
  const XALListValXALBaseUnknown_var results = bubble.Pending();
  bubble.Commit();
  XALListValXALBaseUnknown_var groups;
  lumgroup::RecordTable table;
  int groupCount = 50;  // 12 chunks of 50
  byte merge = 1;
  lumotest::ResetResultReads();
  EXPECT_EQ(CollectValueGroups(results, groupCount, kAttr, "South_VersionMs", "South_Version",
                               &bubble.Deco(), groups, table, merge),
            S_OK);
  // Twelve chunks with two ends each. Without the sort there are no other reads, so the 598
  // results between the ends of longer runs would show up here if they were looked at one by one.
  EXPECT_EQ(lumotest::ResultReads(), 24);
  // The records have been turned into groups and none may stay behind in the table.
  EXPECT_EQ(table.Size(), 0);
  // Every chunk has the same value, so they share one group with all 600 results.
  ASSERT_EQ(groups.Size(), 1);
  EXPECT_EQ(static_cast<lumref::BubbleGroup*>(groups[1].get())->Objects().Size(), 600);
}

// The pending results of `scope` in the comparator's order, once they are
// committed to its bubble.
XALListValXALBaseUnknown_var CommitSorted(lumotest::BubbleScope& scope,
                                          XALLUMBubbleCompassLegendBubble& entry) {
  // The pending list has to be taken before the commit, as in the test above.
  XALListValXALBaseUnknown_var sorted = scope.Pending();
  scope.Commit();
  // The comparator is a plain function and gets the entry through this context, so it must be set
  // before the sort. It is cleared again when the function returns.
  lumgroup::SortContextScope context(entry);
  sorted.QuickSort(CompareResultsByAttribute);
  return sorted;
}

// Groups the bubble of `scope` by value and checks that it gives the groups
// that filing every value of `sorted` (its results in sorted order) into a
// record of its own gives.
void ExpectFilingEveryValue(lumotest::BubbleScope& scope,
                            const XALListValXALBaseUnknown_var& sorted,
                            XALLUMBubbleCompassLegendBubble& entry, int groupCount, byte merge) {
  // A second bubble to make the expected groups with. Opening it takes the place of the bubble of
  // `scope` as the current one.
  lumotest::BubbleScope other;
  XALListValXALBaseUnknown_var expected;
  lumgroup::RecordTable table;
  // `sorted` must already be in the comparator's order and `groupCount` must be the chunk size
  // that the grouping works out itself, or the two results can't be compared.
  CollectValueGroups(sorted, groupCount, kAttr, "South_VersionMs", "South_Version", &other.Deco(),
                     expected, table, merge);
  // Put into a decoration so that titles and objects of both sides are read by the same helpers.
  other.Deco().SetGroups(expected);

  // Makes the bubble of `scope` current again; without it the grouping would work on `other`.
  const lumref::BubbleViewScope showing(&scope.View());
  // A failure here leaves this helper only; the calling test goes on with its next round.
  ASSERT_EQ(GroupByValue(entry, kAttr, "South_VersionMs", "South_Version", 1, merge), S_OK);
  EXPECT_EQ(scope.GroupTitles(), other.GroupTitles());
  // Equal titles could still hide objects in the wrong group or order. Both sides group the same
  // objects, so their pointers can be compared.
  EXPECT_EQ(Objects(scope.Deco()), Objects(other.Deco()));
}

// Past the twelfth record the grouping gathers the merged values run by run;
// it must give what filing every value into a record of its own gives.
TEST_F(GroupByValueTest, MergedValuesMatchFilingEveryValue) {
  // Case variants of a few words, so that runs hold several texts.
  const Strings words = {"a",    "B",    "abcd", "ABCD", "aBcD",     "AbCd",
                         "abCD", "ABcd", "aBCd", "AbcD", "abcD",     "ABCd",
                         "x",    "X",    "m",    "",     "\xc3\xa9", "\xc3\x89"};
  // A fixed seed makes a failing round repeatable with the same standard library; the
  // distributions may draw other numbers with another one.
  std::mt19937 random(5);
  for (int round = 0; round < 60; ++round) {
    // Starts at 2, because a single result is not grouped and would give E_FAIL.
    const int size = std::uniform_int_distribution<int>(2, 400)(random);
    SCOPED_TRACE(testing::Message() << "round " << round << ", " << size << " results");
    lumotest::BubbleScope scope;
    for (int i = 0; i < size; ++i) {
      // Of thirty rolls, one gives an opaque object, one a null handle and eighteen a word from
      // the list, so runs with mixed letter case are frequent.
      const int roll = std::uniform_int_distribution<int>(0, 29)(random);
      if (roll == 0) {
        scope.AddOpaque();
      } else if (roll == 1) {
        scope.AddNull();
      } else {
        // Twelve plain values first in the order, then the variants.
        const std::string value =
            roll < 12
                ? "A" + std::to_string(roll)
                : words[std::uniform_int_distribution<std::size_t>(0, words.size() - 1)(random)];
        scope.AddResult({{kAttr, value.c_str()}});
      }
    }
    auto entry = lumotest::MakeEntry(kAttr, XALLUMValueText);
    const XALListValXALBaseUnknown_var sorted = CommitSorted(scope, *entry);
    // The number of results divided by twelve and rounded up, but at least 2: 10 results give 2,
    // 25 give 3 and 400 give 34.
    const int groupCount = (size + 11) / 12 == 1 ? 2 : (size + 11) / 12;
    ExpectFilingEveryValue(scope, sorted, *entry, groupCount, 1);
  }
}

// With more distinct values than the sort numbers, the values are told
// apart by their texts; both ways must give what filing every value gives.
// In one letter case, many of the values stand alone; each taken once, all
// of them do, up to the last.
TEST_F(GroupByValueTest, ManyDistinctValuesMatchFilingEveryValue) {
  std::mt19937 random(9);
  struct Case {
    int distinct;
    bool twoCases;
    bool once;
  };
  const Case cases[] = {{300, true, false}, {6000, true, false}, {6000, false, false},
                        {9000, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.distinct << " values, each in "
                                    << (c.twoCases ? "two letter cases" : "one letter case")
                                    << (c.once ? ", once" : ""));
    lumotest::BubbleScope scope;
    for (int i = 0; i < 9000; ++i) {
      const int roll = std::uniform_int_distribution<int>(0, 99)(random);
      if (roll == 0) {
        scope.AddNull();
      } else if (roll == 1) {
        scope.AddOpaque();
      } else {
        // With `once` the loop index is the value's number, so no value comes twice.
        const int k = c.once ? i : std::uniform_int_distribution<int>(0, c.distinct - 1)(random);
        // Odd rolls give the lower-case spelling when two cases are wanted. The sort sees both as
        // equal, yet they need separate groups.
        const std::string value = (c.twoCases && roll % 2 ? "ab" : "AB") + std::to_string(k);
        scope.AddResult({{kAttr, value.c_str()}});
      }
    }
    auto entry = lumotest::MakeEntry(kAttr, XALLUMValueText);
    const XALListValXALBaseUnknown_var sorted = CommitSorted(scope, *entry);
    for (byte merge : {byte{0}, byte{1}}) {
      SCOPED_TRACE(merge ? "merged past the twelfth" : "a group per value");
      // 750 is the chunk size for 9000 results: (9000 + 11) / 12, rounded down.
      ExpectFilingEveryValue(scope, sorted, *entry, 750, merge);
      // The second pass groups the same bubble again and should start without the groups of the
      // first.
      scope.Deco().ClearGroups();
    }
  }
}

TEST_F(GroupByValueTest, ObjectsWithoutAttributesAreFiledUnderTheEmptyValue) {
  // 40 results, four per chunk: the opaque object, a null handle, one with
  // an empty value and A01 share the first chunk, whose ends differ. The
  // null handle belongs to no group.
  bubble.AddOpaque();
  bubble.AddNull();
  Add(kAttr, "");
  // With the three objects above this makes 40 results.
  for (const std::string& v : Numbered("A", 37)) Add(kAttr, v);
  bubble.Commit();
  ASSERT_EQ(Group(), S_OK);
  ASSERT_GE(Titles().size(), 1u);
  EXPECT_EQ(Titles()[0], "Version: (empty)");
  // The ends of the first chunk are the empty value and A01, so it is read object by object. The
  // opaque object is filed with the empty value, and the null handle is passed over.
  EXPECT_EQ(Values()[0], (Strings{"(opaque)", ""}));
  int grouped = 0;
  for (const Strings& members : Values()) grouped += static_cast<int>(members.size());
  // One opaque object, one empty value and 37 numbered ones; the merged group is part of the sum.
  EXPECT_EQ(grouped, 39);
}

TEST_F(GroupByValueTest, ChunksCutTheSortedListIntoTwelveAtMost) {
  struct Case {
    int count;
    const char* span;
    std::size_t groups;
    const char* first;
    const char* last;
    std::size_t lastSize;
  };
  // The chunk size is the count divided by twelve, rounded up and at least 2. So 20 results make
  // ten pairs, 23 make eleven pairs and a last chunk with R23 alone, and 2 results stay together
  // in one chunk. With 40 there are four per chunk, and the last begins at R37. Without a span key
  // a chunk's title shows its first value only.
  const Case cases[] = {
      {20, "South_VersionMs", 10, "Versions R01 to R02", "Versions R19 to R20", 2},
      {23, "South_VersionMs", 12, "Versions R01 to R02", "Versions R23 to R23", 1},
      {2, "South_VersionMs", 1, "Versions R01 to R02", "Versions R01 to R02", 2},
      {40, "", 10, "South_Version: R01", "South_Version: R37", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " results, span \"" << c.span << '"');
    lumotest::BubbleScope scope;
    scope.AddNumbered(c.count, "R", kAttr);
    scope.Commit();
    auto entry = lumotest::MakeEntry(kAttr, XALLUMValueText);
    ASSERT_EQ(GroupByValue(*entry, kAttr, XALString(c.span), "South_Version", 0, 1), S_OK);
    const Strings titles = scope.GroupTitles();
    ASSERT_EQ(titles.size(), c.groups);
    EXPECT_EQ(titles.front(), c.first);
    EXPECT_EQ(titles.back(), c.last);
    // The last chunk takes what is left over, so it may be smaller than the others.
    EXPECT_EQ(scope.GroupMembers(kAttr).back().size(), c.lastSize);
  }
}

TEST_F(GroupByValueTest, NothingToGroupLeavesTheBubbleAsItWas) {
  Commit({"A", "B"});
  ASSERT_EQ(Group(), S_OK);
  const Strings before = Titles();

  struct Case {
    const char* name;
    Strings values;
    bool refuse;
  };
  // The refusing case has three results, enough to group, so its failure can only come from the
  // refusal.
  const Case cases[] = {
      {"one result", {"A"}, false},
      {"no result", {}, false},
      {"the decoration makes no group", {"A", "B", "C"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Commit(c.values);
    bubble.Deco().SetRefuseGroups(c.refuse);
    EXPECT_EQ(Group(), E_FAIL);
    // Chunks must fail in the same way as records.
    EXPECT_EQ(Group(0, 1), E_FAIL);
    bubble.Deco().SetRefuseGroups(false);
    EXPECT_EQ(Titles(), before);
    // The four counts stay at the one successful grouping, although two more runs have failed in
    // each case.
    EXPECT_EQ(bubble.Deco().ModifiedCount(), 1);
    EXPECT_EQ(bubble.Deco().UpdateCount(), 1);
    EXPECT_EQ(lumotest::RefreshCount(), 1);
    EXPECT_EQ(lumotest::BringToFrontCount(), 1);
  }
}

TEST_F(GroupByValueTest, FailsWithoutBubbleOrDecoration) {
  auto entry = lumotest::MakeEntry(kAttr, XALLUMValueText);
  {
    // In this block there is no bubble at all. Its end brings the fixture's bubble back for the
    // second half.
    lumotest::NoBubbleView none;
    EXPECT_EQ(GroupByValue(*entry, kAttr, "South_VersionMs", "South_Version", 1, 1), E_FAIL);
  }
  // Now the bubble is there but has no current decoration to group, which must fail just the same.
  bubble.ClearCurrent();
  EXPECT_EQ(GroupByValue(*entry, kAttr, "South_VersionMs", "South_Version", 1, 1), E_FAIL);
}

}  // namespace
