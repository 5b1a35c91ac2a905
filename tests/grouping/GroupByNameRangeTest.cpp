// Grouping by name range on the reference bubble: the catalog's ranges, the
// other group, and the fallback below a decoration grouped by name.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "grouping/Groupings.h"
#include "grouping/NameRanges.h"
#include "grouping/ResultSort.h"
#include "tests/grouping/GroupingFixture.h"

namespace {

using Strings = std::vector<std::string>;
using Members = std::vector<Strings>;
using Ranges = std::vector<std::pair<std::string, std::string>>;

constexpr const char* kAttr = "PLM_ExternalID";

// The grouping catalog with `ranges` instead of A-C and D-F; `size`
// overrides the size text when given.
std::string RangesCatalog(const Ranges& ranges, const char* size = nullptr) {
  // Without `size` the number of ranges is written, so two ranges give "GroupByName.Size = 2". A
  // given text goes in as it stands, which lets a case ask for more ranges than it has limits for,
  // or for something that is not a number.
  std::string added =
      "GroupByName.Size = " + (size ? std::string(size) : std::to_string(ranges.size())) + "\n";
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    // The catalog's keys count from 1, the vector from 0.
    const std::string n = std::to_string(i + 1);
    added += "GroupByName.Limit_Start_" + n + " = " + ranges[i].first + "\n";
    // An empty end leaves nothing after the equals sign, not even a blank.
    added += "GroupByName.Limit_End_" + n + " =" + (ranges[i].second.empty() ? "" : " ") +
             ranges[i].second + "\n";
  }
  // The keys of both built-in ranges are taken out even when fewer are added. Otherwise a catalog
  // with one new range would still hold the limits of D-F.
  return lumotest::EditedCatalogText(
      {"GroupByName.Size", "GroupByName.Limit_Start_1", "GroupByName.Limit_End_1",
       "GroupByName.Limit_Start_2", "GroupByName.Limit_End_2"},
      added);
}

class GroupByNameRangeTest : public lumotest::GroupingTest {
 protected:
  // Groups the current bubble by name and checks that no sort context is left behind, whether the
  // grouping succeeds or fails.
  HRESULT Group() {
    auto entry = lumotest::MakeEntry(kAttr, XALLUMValueText);
    const HRESULT result = GroupByNameRange(*entry, kAttr, "All_NameMs", "All_Name");
    EXPECT_EQ(lumgroup::SortContext(), nullptr);
    return result;
  }
  void Commit(const Strings& names) {
    AddAll(kAttr, names);
    bubble.Commit();
  }
};

TEST_F(GroupByNameRangeTest, RangesTakeTheirNamesAndTheOtherGroupTheRest) {
  const Ranges abcDef = {{"A", "C"}, {"D", "F"}};
  struct Case {
    const char* name;
    Ranges ranges;
    Strings names;
    Strings titles;
    Members members;
  };
  // A name is held against an end limit only over that limit's own length, in either letter case.
  // With A to BO, "boz" counts as "bo" and stays in, while "bp" lies past it; in the same way "Cz"
  // belongs to A-C. Names before, between or after the ranges share one last group, so "Dora"
  // lands there when the ranges are A-C and E-F.
  const Case cases[] = {
      {"A-C and D-F",
       abcDef,
       {"Zeta", "alpha", "delta", "Cz", "Xylo", "Beta"},
       {"Name (A - C)", "Name (D - F)", "Other"},
       {{"alpha", "Beta", "Cz"}, {"delta"}, {"Xylo", "Zeta"}}},
      {"letter case does not matter",
       abcDef,
       {"bob", "ALPHA", "alpha"},
       {"Name (A - C)"},
       {{"ALPHA", "alpha", "bob"}}},
      {"a name between two ranges",
       {{"A", "C"}, {"E", "F"}},
       {"Emil", "Dora", "Alma"},
       {"Name (A - C)", "Name (E - F)", "Other"},
       {{"Alma"}, {"Emil"}, {"Dora"}}},
      {"names before the first range",
       {{"C", "D"}},
       {"Zulu", "Charlie", "Alpha"},
       {"Name (C - D)", "Other"},
       {{"Charlie"}, {"Alpha", "Zulu"}}},
      {"an empty end takes the rest",
       {{"A", "C"}, {"D", ""}},
       {"zulu", "delta", "alpha"},
       {"Name (A - C)", "Name (D - )"},
       {{"alpha"}, {"delta", "zulu"}}},
      {"a range without names makes no group",
       abcDef,
       {"xylo", "alpha"},
       {"Name (A - C)", "Other"},
       {{"alpha"}, {"xylo"}}},
      {"a single name after the last range",
       abcDef,
       {"beta", "zeta", "alpha"},
       {"Name (A - C)", "Other"},
       {{"alpha", "beta"}, {"zeta"}}},
      {"accents sort by code point",
       abcDef,
       {"\xc3\x89mile", "eve"},
       {"Name (D - F)", "Other"},
       {{"eve"}, {"\xc3\x89mile"}}},
      {"the end text's length decides",
       {{"A", "BO"}},
       {"boz", "bob", "bp", "a"},
       {"Name (A - BO)", "Other"},
       {{"a", "bob", "boz"}, {"bp"}}},
      {"nothing in any range", abcDef, {"x", "y"}, {"Other"}, {{"x", "y"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case brings its own catalog, so the grouping has to read the ranges anew on every run;
    // ranges kept from the case before would give wrong titles.
    catalogs.Write(lumotest::kGroupingCatalogName, RangesCatalog(c.ranges));
    lumotest::BubbleScope scope;
    for (const std::string& name : c.names) scope.AddResult({{kAttr, name.c_str()}});
    scope.Commit();
    ASSERT_EQ(Group(), S_OK);
    EXPECT_EQ(scope.GroupTitles(), c.titles);
    // Members are listed in sorted order, not in the order they were added.
    EXPECT_EQ(scope.GroupMembers(), c.members);
    EXPECT_EQ(lumotest::Utf8(scope.Deco().Title()), "Grouped by Name");
    // This mark is what a grouping further down looks for when it chooses between ranges and
    // chunks.
    EXPECT_EQ(scope.Deco().IsGroupedByNameRange(), 1);
  }
}

TEST_F(GroupByNameRangeTest, ObjectsThatGiveNoNameJoinTheOtherGroupInSortedOrder) {
  Add(kAttr, "zeta");
  // The opaque object, the null handle and the object with only a version all sort as if their
  // name were empty. That puts them ahead of "alpha" and before the first range.
  bubble.AddOpaque();
  Add(kAttr, "alpha");
  bubble.AddNull();
  Add("V_version", "no name");
  bubble.Commit();
  ASSERT_EQ(Group(), S_OK);
  EXPECT_EQ(bubble.GroupTitles(), (Strings{"Name (A - C)", "Other"}));
  // The other group is shown last but filled in sorted order, so the three nameless objects stand
  // before "zeta", in the order they were added. The null handle is kept here, whereas grouping by
  // value leaves it out.
  EXPECT_EQ(bubble.GroupMembers(), (Members{{"alpha"}, {"(opaque)", "(null)", "", "zeta"}}));
}

TEST_F(GroupByNameRangeTest, NoUsableRangeOrNothingToGroupLeavesTheBubbleAsItWas) {
  Commit({"alpha", "zeta"});
  ASSERT_EQ(Group(), S_OK);
  const Strings before = bubble.GroupTitles();
  // The successful grouping has set its own title and its mark. Both are replaced here so that a
  // failing run that writes either of them is noticed.
  bubble.Deco().SetTitle(XALUnicodeString("Search"));
  bubble.Deco().SetGroupedByNameRange(0);

  struct Case {
    const char* name;
    std::string catalog;
    Strings names;
    bool refuse;
  };
  // The first four cases have enough results and fail because of the size text alone, two of them
  // although the limits of A-C are there. The last two use the ordinary catalog, so the number of
  // results or the refusal must be the cause.
  const Case cases[] = {
      {"no size", lumotest::EditedCatalogText({"GroupByName.Size"}), {"alpha", "beta"}, false},
      {"size 0", RangesCatalog({}, "0"), {"alpha", "beta"}, false},
      {"size not a number", RangesCatalog({{"A", "C"}}, "two"), {"alpha", "beta"}, false},
      {"negative size", RangesCatalog({{"A", "C"}}, "-1"), {"alpha", "beta"}, false},
      {"one result", lumotest::GroupingCatalogText(), {"alpha"}, false},
      {"the decoration makes no group", lumotest::GroupingCatalogText(), {"alpha", "beta"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    catalogs.Write(lumotest::kGroupingCatalogName, c.catalog);
    Commit(c.names);
    bubble.Deco().SetRefuseGroups(c.refuse);
    EXPECT_EQ(Group(), E_FAIL);
    // The refusal is lifted before the checks, so it can't carry over into a later case.
    bubble.Deco().SetRefuseGroups(false);
    EXPECT_EQ(bubble.GroupTitles(), before);
    EXPECT_EQ(lumotest::Utf8(bubble.Deco().Title()), "Search");
    EXPECT_EQ(bubble.Deco().IsGroupedByNameRange(), 0);
    // Still the count from the first grouping: a failed run must not mark the decoration as
    // modified or refresh the view.
    EXPECT_EQ(bubble.Deco().ModifiedCount(), 1);
    EXPECT_EQ(lumotest::RefreshCount(), 1);
  }
}

TEST_F(GroupByNameRangeTest, BelowADecorationGroupedByNameItCutsChunks) {
  const Strings names = {"Zeta", "alpha", "delta", "Cz", "Xylo", "Beta", "omega"};
  // What the chunk grouping makes of these names.
  Strings chunkTitles;
  Members chunkMembers;
  {
    // This bubble lives in a block of its own, so it is gone before the cases below open theirs.
    lumotest::BubbleScope scope;
    for (const std::string& name : names) scope.AddResult({{kAttr, name.c_str()}});
    scope.Commit();
    auto entry = lumotest::MakeEntry(kAttr, XALLUMValueText);
    // A table argument of 0 asks for chunks. Seven names over twelve groups would give one per
    // chunk, which is raised to two: alpha and Beta, Cz and delta, omega and Xylo, then Zeta
    // alone.
    ASSERT_EQ(GroupByValue(*entry, kAttr, "All_NameMs", "All_Name", 0, 1), S_OK);
    chunkTitles = scope.GroupTitles();
    chunkMembers = scope.GroupMembers();
  }
  // Pins the reference down with written titles. Without this, the cases below would also pass if
  // both ways of grouping went wrong in the same manner.
  ASSERT_EQ(chunkTitles, (Strings{"Names alpha to Beta", "Names Cz to delta", "Names omega to Xylo",
                                  "Names Zeta to Zeta"}));

  struct Case {
    const char* name;
    int flagged;  // 0 root, 1 child, 2 grandchild (the current decoration)
    bool chunks;
  };
  const Case cases[] = {
      {"parent flagged", 1, true},
      {"grandparent flagged", 0, true},
      {"only the current decoration flagged", 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lumotest::BubbleScope scope;
    // Initialisers in braces run from left to right, so the root is taken first and the second
    // push gives the grandchild, which is then the current decoration.
    lumref::QueryDeco* decos[3] = {&scope.Root(), &scope.PushChild(), &scope.PushChild()};
    decos[c.flagged]->SetGroupedByNameRange(1);
    for (const std::string& name : names) scope.AddResult({{kAttr, name.c_str()}});
    scope.Commit();
    ASSERT_EQ(Group(), S_OK);
    // Only a mark above the current decoration leads to chunks. Its own mark doesn't count, so
    // grouping the same decoration by name again still gives ranges.
    if (c.chunks) {
      EXPECT_EQ(scope.GroupTitles(), chunkTitles);
      EXPECT_EQ(scope.GroupMembers(), chunkMembers);
    } else {
      EXPECT_EQ(scope.GroupTitles(), (Strings{"Name (A - C)", "Name (D - F)", "Other"}));
    }
  }
}

// Ranges past the catalog's own keys have empty limits, so the first of them
// takes every name after the last real range.
TEST_F(GroupByNameRangeTest, AHugeSizeIsCappedAndTheGroupingStillCompletes) {
  // Must exist before the grouping runs, or the diagnostic would not be caught.
  lumotest::ErrorCapture errors;
  catalogs.Write(lumotest::kGroupingCatalogName,
                 RangesCatalog({{"A", "C"}, {"D", "F"}}, "2147483647"));
  Commit({"Zeta", "alpha", "delta", "Xylo"});
  ASSERT_EQ(Group(), S_OK);
  // The third range has no limits and takes "Xylo" and "Zeta". The empty ranges after it find no
  // names left and make no groups, and nothing remains for the other group.
  EXPECT_EQ(bubble.GroupTitles(), (Strings{"Name (A - C)", "Name (D - F)", "Name ( - )"}));
  EXPECT_EQ(bubble.GroupMembers(), (Members{{"alpha"}, {"delta"}, {"Xylo", "Zeta"}}));
  // Stops the test here when there is no line, because the next check reads the first one.
  ASSERT_EQ(errors.Lines().size(), 1u);
  EXPECT_NE(errors.Lines()[0].find("GroupByName.Size = 2147483647: more than the 1000"),
            std::string::npos)
      << errors.Lines()[0];
}

TEST(LoadNameRanges, ReadsTheRangesAndTheirLabelsFromTheCatalog) {
  lumotest::TempCatalog catalogs;
  // Three kinds of range: a plain one, one without an end, and one whose limits are not ASCII and
  // must come through unchanged.
  catalogs.Write(lumotest::kGroupingCatalogName,
                 RangesCatalog({{"A", "C"}, {"D", ""}, {"\xc3\x84", "\xc3\x9c"}}));
  XALListValXALUnicodeString starts;
  XALListValXALUnicodeString ends;
  XALListValXALUnicodeString labels;
  EXPECT_EQ(LoadNameRanges(starts, ends, labels), S_OK);
  auto texts = [](const XALListValXALUnicodeString& list) {
    Strings result;
    // These lists count from 1 up to and including their size.
    for (int i = 1; i <= list.Size(); ++i) result.push_back(lumotest::Utf8(list[i]));
    return result;
  };
  EXPECT_EQ(texts(starts), (Strings{"A", "D", "\xc3\x84"}));
  EXPECT_EQ(texts(ends), (Strings{"C", "", "\xc3\x9c"}));
  // There is one label more than there are ranges: the last one names the other group.
  EXPECT_EQ(texts(labels), (Strings{"(A - C)", "(D - )", "(\xc3\x84 - \xc3\x9c)", "Other"}));
}

TEST(LoadNameRanges, ASizeOverTheMostReadsTheFirstRangesWithOneDiagnostic) {
  lumotest::TempCatalog catalogs;
  struct Case {
    std::string size;
    int ranges;
    bool capped;
  };
  // The limit itself is still allowed and stays silent; one more is enough for the diagnostic. The
  // largest int shows that the reading is bounded by the maximum and not by the size given.
  const Case cases[] = {
      {std::to_string(kMaxNameRanges), kMaxNameRanges, false},
      {std::to_string(kMaxNameRanges + 1), kMaxNameRanges, true},
      {"2147483647", kMaxNameRanges, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    catalogs.Write(lumotest::kGroupingCatalogName,
                   RangesCatalog({{"A", "C"}, {"D", "F"}}, c.size.c_str()));
    // A new capture for each case, so the lines counted below belong to this case alone.
    lumotest::ErrorCapture errors;
    XALListValXALUnicodeString starts;
    XALListValXALUnicodeString ends;
    XALListValXALUnicodeString labels;
    EXPECT_EQ(LoadNameRanges(starts, ends, labels), S_OK);
    // The three sizes are asserted because the checks below index the lists by them. With 1000
    // ranges there are 1001 labels, the last of them at `c.ranges + 1`.
    ASSERT_EQ(starts.Size(), c.ranges);
    ASSERT_EQ(ends.Size(), c.ranges);
    ASSERT_EQ(labels.Size(), c.ranges + 1);
    EXPECT_EQ(lumotest::Utf8(labels[2]), "(D - F)");
    // Past the catalog's keys: empty limits.
    EXPECT_EQ(lumotest::Utf8(labels[c.ranges]), "( - )");
    EXPECT_EQ(lumotest::Utf8(labels[c.ranges + 1]), "Other");
    if (!c.capped) {
      EXPECT_TRUE(errors.Lines().empty());
      continue;
    }
    ASSERT_EQ(errors.Lines().size(), 1u);
    // The 1000 is written out here, so this text has to change together with the maximum.
    EXPECT_EQ(errors.Lines()[0], "LUMOrvexCompass: GroupByName.Size = " + c.size +
                                     ": more than the 1000 name ranges read; only the first "
                                     "1000 are used");
  }
}

}  // namespace
