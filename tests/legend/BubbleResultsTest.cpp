// Reading the bubble's results with their group count, and the reset to the
// ungrouped bubble.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "legend/BubbleResults.h"
#include "legend/XALLUMBubbleCompassLegendBubble.h"
#include "tests/support/BubbleFixture.h"
#include "tests/support/MockBubble.h"

namespace {

using lumotest::BubbleScope;
using testing::_;
using testing::ElementsAreArray;
using testing::Pointee;

/// "R01".."R<last>" from `first`, as AddNumbered names them for `width` digits.
std::vector<std::string> Numbered(int first, int last, int width = 2) {
  // Both ends are included, and a `first` above `last` gives an empty list: Numbered(1, 0) stands
  // for no results.
  std::vector<std::string> names;
  for (int i = first; i <= last; ++i) {
    // Pads with zeros, so 7 becomes "R07" with two digits and "R007" with three. `width` must be
    // at least the number of digits in `last`, because the subtraction below is unsigned and would
    // wrap.
    std::string digits = std::to_string(i);
    names.push_back("R" + std::string(static_cast<std::size_t>(width) - digits.size(), '0') +
                    digits);
  }
  return names;
}

/// An entry that no grouping has touched; the bubble steps do not read it.
XALVar<XALLUMBubbleCompassLegendBubble> MakeEntry() {
  return Make<XALLUMBubbleCompassLegendBubble>(nullptr, XALUnicodeString("Name"), XALLUMCodeName, 0,
                                               XALString(""));
}

struct GroupCountCase {
  int results;
  // The results divided by 12, rounded up, but at least 2: 13 results give 2, 25 give 3 and 120
  // give 10. Below two results the count is not written at all.
  int expected;  // -1: the caller's preset stays
};

TEST(FetchBubbleResults, GivesTheResultsAndTheGroupCountWithOrWithoutAFetcher) {
  const GroupCountCase cases[] = {{0, -1}, {1, -1}, {2, 2},  {12, 2}, {13, 2},
                                  {24, 2}, {25, 3}, {36, 3}, {37, 4}, {120, 10}};
  // Differs from every expected count, so a count written for 0 or 1 results would show.
  constexpr int kPreset = 99;
  for (bool withFetcher : {false, true}) {
    for (const GroupCountCase& c : cases) {
      SCOPED_TRACE(testing::Message() << c.results << " results, "
                                      << (withFetcher ? "with" : "without") << " a fetcher");
      BubbleScope bubble;
      if (withFetcher) bubble.UseFetcher();
      bubble.AddNumbered(c.results);
      bubble.Commit();
      auto entry = MakeEntry();
      ASSERT_TRUE(entry);
      // Read before the fetch, so that the difference afterwards is what the fetch itself added.
      const ULONG decoRefs = bubble.Deco().GetRefCount();

      int groupCount = kPreset;
      XALILUMBubbleQueryDeco* given = nullptr;
      XALListValXALBaseUnknown_var results;
      const HRESULT status = FetchBubbleResults(*entry, groupCount, given, results);
      // Takes over the reference that the call handed out instead of adding another, which is why
      // the count below is one higher and not two.
      const auto deco = XALVar<XALILUMBubbleQueryDeco>::Adopt(given);

      EXPECT_EQ(status, S_OK);
      EXPECT_EQ(groupCount, c.expected < 0 ? kPreset : c.expected);
      ASSERT_EQ(deco.get(), &bubble.Deco());
      // The caller holds exactly one reference of its own.
      EXPECT_EQ(bubble.Deco().GetRefCount(), decoRefs + 1);
      // From 100 results on the names have three digits: 120 results run from "R001" to "R120".
      EXPECT_EQ(lumotest::Names(results), Numbered(1, c.results, c.results >= 100 ? 3 : 2));
    }
  }
}

TEST(FetchBubbleResults, GroupCountFollowsTheFetchersCount) {
  // The fetcher's own count decides, not the length of the list it gives.
  BubbleScope bubble;
  // The bubble gets no results here, so the count can come from nowhere but this fetcher.
  auto fetcher = lumotest::MakeNiceMock<lumotest::MockResultFetcher>();
  ASSERT_TRUE(fetcher);
  bubble.Deco().SetResultFetcher(fetcher.get());
  // 30 results at 12 to a group make 3 groups. The number is written together with a failing
  // status, so the test also shows that a failure does not stop the group count from being worked
  // out.
  EXPECT_CALL(*fetcher, GetResultCount(_)).WillOnce([](int& count) {
    count = 30;
    return E_FAIL;
  });
  auto entry = MakeEntry();
  ASSERT_TRUE(entry);

  int groupCount = 0;
  XALILUMBubbleQueryDeco* given = nullptr;
  XALListValXALBaseUnknown_var results;
  const HRESULT status = FetchBubbleResults(*entry, groupCount, given, results);
  const auto deco = XALVar<XALILUMBubbleQueryDeco>::Adopt(given);

  EXPECT_EQ(status, E_FAIL);  // the fetcher's status is passed on
  EXPECT_EQ(groupCount, 3);
  // The decoration is handed out even when the call fails, so a caller has to adopt it whatever
  // the status is.
  EXPECT_TRUE(deco);
  EXPECT_EQ(results.Size(), 0);
}

TEST(FetchBubbleResults, GivesNothingWithoutAViewOrADecoration) {
  for (bool viewPresent : {false, true}) {
    SCOPED_TRACE(viewPresent ? "a view without a decoration" : "no bubble view");
    BubbleScope bubble;
    bubble.AddNumbered(5);
    bubble.Commit();
    // Optional, because only the pass without a view needs it. It is declared after the bubble and
    // so ends before it, within the same pass.
    std::optional<lumotest::NoBubbleView> noView;
    if (viewPresent)
      bubble.ClearCurrent();
    else
      noView.emplace();
    auto entry = MakeEntry();
    ASSERT_TRUE(entry);

    int groupCount = 0;
    XALILUMBubbleQueryDeco* given = nullptr;
    XALListValXALBaseUnknown_var results;
    EXPECT_EQ(FetchBubbleResults(*entry, groupCount, given, results), E_FAIL);
    // Adopted on failure too: had the call given a decoration after all, the check below would
    // find it.
    const auto deco = XALVar<XALILUMBubbleQueryDeco>::Adopt(given);
    EXPECT_FALSE(deco);
    EXPECT_EQ(groupCount, 0);
    EXPECT_EQ(results.Size(), 0);
  }
}

struct ResetCase {
  int results;
  int limit;
  // False below two results, where the reset fails before it touches the decoration.
  bool succeeds;
  std::vector<std::string> shown;
  bool overflow;
  // The slice right after `shown`, again at most `limit` long. With 40 results and a limit of 15
  // it is R16 to R30, and R31 to R40 appear in neither list.
  std::vector<std::string> overflowShown;
};

TEST(ResetGrouping, ShowsTheFirstResultsAndAnOverflowGroupOfTheNextOnes) {
  // The overflow group depends on there being more results than the limit: 16 against 15 makes
  // one, 15 against 15 does not. A limit of 0 still makes the group, with nothing shown in it.
  const ResetCase cases[] = {
      {40, 15, true, Numbered(1, 15), true, Numbered(16, 30)},
      {20, 15, true, Numbered(1, 15), true, Numbered(16, 20)},
      {16, 15, true, Numbered(1, 15), true, Numbered(16, 16)},
      {15, 15, true, Numbered(1, 15), false, {}},
      {2, 15, true, Numbered(1, 2), false, {}},
      {1, 15, false, {}, false, {}},
      {0, 15, false, {}, false, {}},
      // The decoration sets the limit.
      {12, 5, true, Numbered(1, 5), true, Numbered(6, 10)},
      {5, 0, true, {}, true, {}},
      {5, 100, true, Numbered(1, 5), false, {}},
  };
  for (const ResetCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.results << " results, limit " << c.limit);
    BubbleScope bubble;
    bubble.Deco().SetShownObjectLimit(c.limit);
    bubble.AddNumbered(c.results);
    bubble.Commit();
    // A grouping the reset must drop.
    XALListValXALBaseUnknown_var groups;
    groups.Append(XALBaseUnknown_var(Make<lumref::BubbleGroup>(1, 1)));
    bubble.Deco().SetGroups(groups);
    auto entry = MakeEntry();
    ASSERT_TRUE(entry);

    const HRESULT status = ResetGrouping(*entry);

    // The group set above is still there, which shows that the check for too few results comes
    // before the groups are cleared.
    if (!c.succeeds) {
      EXPECT_EQ(status, E_FAIL);
      EXPECT_EQ(bubble.Deco().Groups().Size(), 1);
      EXPECT_EQ(bubble.Deco().ModifiedCount(), 0);
      EXPECT_EQ(bubble.Deco().UpdateCount(), 0);
      EXPECT_EQ(lumotest::RefreshCount(), 0);
      EXPECT_EQ(bubble.Deco().CreatedGroupCount(), 0);
      continue;
    }
    EXPECT_EQ(status, S_OK);
    EXPECT_EQ(bubble.Deco().Groups().Size(), 0);  // the overflow group is not handed over
    EXPECT_EQ(bubble.ShownMembers(), c.shown);
    EXPECT_EQ(bubble.Deco().ModifiedCount(), 1);
    EXPECT_EQ(bubble.Deco().UpdateCount(), 1);
    EXPECT_EQ(lumotest::RefreshCount(), 1);
    EXPECT_EQ(lumotest::BringToFrontCount(), 1);
    const XALVar<lumref::BubbleGroup> overflow = bubble.Deco().LastOverflowGroup();
    // Has to stop the case on a mismatch, since the lines below use the group through its pointer.
    ASSERT_EQ(static_cast<bool>(overflow), c.overflow);
    if (!overflow) continue;
    EXPECT_EQ(overflow->Flag(), 0);
    // The group counts and holds the whole result list, not just the part beyond the limit; its
    // shown objects alone are the next slice.
    EXPECT_EQ(overflow->Count(), c.results);
    EXPECT_EQ(lumotest::Names(overflow->Objects()), Numbered(1, c.results));
    EXPECT_EQ(lumotest::Names(overflow->ShownObjects()), c.overflowShown);
  }
}

TEST(ResetGrouping, GoesOnWithoutTheOverflowGroupWhenTheDecorationRefusesIt) {
  BubbleScope bubble;
  bubble.Deco().SetShownObjectLimit(15);
  bubble.Deco().SetRefuseGroups(true);
  bubble.AddNumbered(40);
  bubble.Commit();
  auto entry = MakeEntry();
  ASSERT_TRUE(entry);

  // A refused group is not an error: the first 15 results are still shown and the view is
  // refreshed.
  EXPECT_EQ(ResetGrouping(*entry), S_OK);
  EXPECT_EQ(bubble.ShownMembers(), Numbered(1, 15));
  EXPECT_FALSE(bubble.Deco().LastOverflowGroup());
  EXPECT_EQ(lumotest::RefreshCount(), 1);
}

TEST(ResetGrouping, FailsWithoutABubbleView) {
  lumotest::NoBubbleView noView;
  auto entry = MakeEntry();
  ASSERT_TRUE(entry);
  EXPECT_EQ(ResetGrouping(*entry), E_FAIL);
}

TEST(ResetGrouping, CallsTheDecorationInItsOrderWithTheLimitItSets) {
  const struct {
    int limit;
    std::vector<std::string> shown;
    std::vector<std::string> overflowShown;
  } cases[] = {
      {8, Numbered(1, 8), Numbered(9, 16)},
      {0, {}, {}},
      // A negative limit shows nothing either, and never reads before the list.
      {-3, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "limit " << c.limit);
    BubbleScope bubble;
    auto deco = lumotest::MakeNiceMock<lumotest::MockQueryDeco>();
    ASSERT_TRUE(deco);
    // The results are not committed to the fixture's own decoration. The pending list goes to the
    // mock, which then takes that decoration's place in the view.
    bubble.AddNumbered(20);
    deco->results = bubble.Pending();
    bubble.View().SetCurrentQueryDeco(deco.get());
    // Strict, so that a notification other than the two expected below fails the test.
    testing::StrictMock<lumotest::MockViewObserver> observer;
    lumotest::ObserveView observing(observer);
    auto entry = MakeEntry();
    ASSERT_TRUE(entry);

    const byte overflowFlag = 0;
    {
      // Ties the expectations in this block to one sequence. The groups are cleared before the
      // limit is asked for, and the view is told after the decoration has updated its contents.
      testing::InSequence order;
      EXPECT_CALL(*deco, GetResultFetcher(_));
      EXPECT_CALL(*deco, PrepareResults());
      EXPECT_CALL(*deco, GetResults());
      EXPECT_CALL(*deco, ClearGroups());
      EXPECT_CALL(*deco, GetShownObjectLimit(_)).WillOnce([&c](int& limit) {
        EXPECT_EQ(limit, 15);  // the preset the decoration may change
        limit = c.limit;
        return S_OK;
      });
      // The count is all 20 results whatever the limit is. The flag is passed by pointer, hence
      // the match on what it points to.
      EXPECT_CALL(*deco, CreateGroup(_, 20, Pointee(overflowFlag)));
      EXPECT_CALL(*deco, SetShownObjects(_)).WillOnce([&c](const XALListValXALBaseUnknown_var& s) {
        EXPECT_EQ(lumotest::Names(s), c.shown);
        return S_OK;
      });
      EXPECT_CALL(*deco, SetModified(1));
      EXPECT_CALL(*deco, UpdateContents());
      EXPECT_CALL(observer, OnRefresh(deco.get()));
      EXPECT_CALL(observer, OnBringToFront(deco.get()));
    }
    // The overflow group is created but not installed as a grouping, so the bubble stays
    // ungrouped.
    EXPECT_CALL(*deco, SetGroups(_)).Times(0);

    EXPECT_EQ(ResetGrouping(*entry), S_OK);
    ASSERT_EQ(deco->createdGroups.size(), 1u);
    const auto& overflow = deco->createdGroups.front();
    EXPECT_EQ(lumotest::Names(overflow->shown), c.overflowShown);
    EXPECT_EQ(lumotest::Names(overflow->objects), Numbered(1, 20));
    // Takes the mock out of the view while it still exists, because `deco` goes out of scope
    // before `bubble`.
    bubble.View().SetCurrentQueryDeco(nullptr);
  }
}

}  // namespace
