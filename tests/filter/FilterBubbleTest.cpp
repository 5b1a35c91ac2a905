// The filter bubble: the two legend forms, the fetcher requests and the
// legend state it records in the decoration.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/legend/LegendTestSupport.h"
#include "tests/support/BubbleFixture.h"
#include "tests/support/CatalogFixture.h"
#include "tests/support/MockBubble.h"

namespace {

using lumotest::BubbleScope;
using lumotest::MakeFilterBubble;
using testing::_;
using testing::Return;
using Calls = std::vector<std::string>;

// Runs both forms of GetLegend for the same mode and compares their results: modes 1 to 4 give
// S_OK, 0 and 7 give E_FAIL. The names list is filled before the call, because only a list with
// something in it can show that the call empties it, and this holds for the failing modes too.
TEST(FilterBubble, FourListLegendEmptiesBothListsAndGivesTheFiveListResult) {
  BubbleScope bubble;
  bubble.AddNumbered(2);
  auto filter = MakeFilterBubble();
  ASSERT_TRUE(filter);
  for (int mode : {0, 1, 2, 3, 4, 7}) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    XALListValXALBaseUnknown_var handles = bubble.Pending();
    XALListValXALString names;
    names.Append(XALString("a"));
    names.Append(XALString("b"));
    const XALPLMCompassMode compassMode(mode, 0);

    const HRESULT fourList = filter->GetLegend(compassMode, XALBaseUnknown_var(), handles, names);
    EXPECT_EQ(handles.Size(), 0);
    EXPECT_EQ(names.Size(), 0);

    // The legend list also starts from Pending() instead of a new list, while handles and names
    // reach this second call already emptied by the first.
    XALListValXALBaseUnknown_var legend = bubble.Pending();
    const HRESULT fiveList =
        filter->GetLegend(compassMode, XALBaseUnknown_var(), handles, names, legend);
    EXPECT_EQ(fourList, fiveList);
    EXPECT_EQ(fourList, mode >= 1 && mode <= 4 ? S_OK : E_FAIL);
  }
}

// The mock decoration reports 41 as the current code, so User comes back active and Lock does not.
// Organization is absent from the expected legend because the catalog written here has no
// North_Organization key.
TEST(FilterBubble, ReadsTheLegendStateInOrderAndReleasesTheDecoration) {
  lumotest::TempCatalog catalogs;
  catalogs.Write("XALLUMBubbleCompassLegendBubble", "North_Lock = Lock\nNorth_User = User\n");
  BubbleScope bubble;
  auto deco = lumotest::MakeNiceMock<lumotest::MockQueryDeco>();
  ASSERT_TRUE(deco);
  bubble.View().SetCurrentQueryDeco(deco.get());
  // Taken after the view has been given the decoration, so a reference the view may hold is
  // already in the baseline and only one left behind by GetLegend changes the count.
  const ULONG refs = deco->GetRefCount();
  {
    // Attribute code, extension class and custom key must be read once each and in this order;
    // another order fails the test even when the legend comes out right.
    testing::InSequence order;
    EXPECT_CALL(*deco, GetCurrentAttributeCode(_)).WillOnce([](int& code) {
      // The code arrives preset to -1, so a decoration that leaves it untouched selects none of
      // the North entries, whose codes are 40 to 42.
      EXPECT_EQ(code, -1);
      code = 41;
      return S_OK;
    });
    EXPECT_CALL(*deco, GetExtensionClassName(_));
    EXPECT_CALL(*deco, GetActiveCustomKey(_));
  }
  // Building a legend only reads the state; writing it is left to SetActiveLegendCode and
  // SetActiveLegendKey.
  EXPECT_CALL(*deco, SetCurrentAttributeCode(_)).Times(0);
  EXPECT_CALL(*deco, SetActiveCustomKey(_)).Times(0);
  auto filter = MakeFilterBubble();
  XALListValXALBaseUnknown_var handles, legend;
  XALListValXALString names;

  EXPECT_EQ(
      filter->GetLegend(XALPLMCompassMode(1, 0), XALBaseUnknown_var(), handles, names, legend),
      S_OK);
  EXPECT_EQ(lumotest::ReadLegend(legend),
            (std::vector<lumotest::LegendLine>{{"Lock", 40, 0, ""}, {"User", 41, 1, ""}}));
  EXPECT_EQ(deco->GetRefCount(), refs);
  bubble.View().SetCurrentQueryDeco(nullptr);
}

struct FetcherCase {
  const char* what;
  // Operations that return nothing are wrapped to give 0, so that all rows can be called and
  // compared in the same way.
  std::function<int(XALLUMBubbleCompassFilterBubble&)> operation;
  Calls calls;  // after IsFetchBlocked
  int result;
};

// The numbers of operations and fetcher commands do not match: operation 1 issues FetchCommand2, 2
// issues FetchCommand1, 3 issues FetchCommand4 and 4 issues FetchCommand3. Operation 5 passes its
// argument on, here -42. The results 11 and 22 of operations 6 and 7 are the values the test puts
// in the fetcher.
std::vector<FetcherCase> FetcherCases() {
  using Filter = XALLUMBubbleCompassFilterBubble;
  return {
      {"1",
       [](Filter& f) {
         f.FetcherOperation1();
         return 0;
       },
       {"FetchCommand2"},
       0},
      {"2",
       [](Filter& f) {
         f.FetcherOperation2();
         return 0;
       },
       {"FetchCommand1(1,0)"},
       0},
      {"3",
       [](Filter& f) {
         f.FetcherOperation3();
         return 0;
       },
       {"FetchCommand4(0)"},
       0},
      {"4",
       [](Filter& f) {
         f.FetcherOperation4();
         return 0;
       },
       {"FetchCommand3(0)"},
       0},
      {"5",
       [](Filter& f) {
         f.FetcherOperation5(-42);
         return 0;
       },
       {"FetchCommand5(-42,0)"},
       0},
      {"6", [](Filter& f) { return f.FetcherOperation6(); }, {"GetFetchValue1"}, 11},
      {"7", [](Filter& f) { return f.FetcherOperation7(); }, {"GetFetchValue2"}, 22},
  };
}

TEST(FilterBubble, FetcherOperationsReachAnUnblockedFetcher) {
  for (const FetcherCase& c : FetcherCases()) {
    for (bool blocked : {false, true}) {
      SCOPED_TRACE(testing::Message() << "operation " << c.what << (blocked ? ", blocked" : ""));
      BubbleScope bubble;
      lumotest::RecordingFetcher& fetcher = bubble.UseFetcher();
      fetcher.SetFetchValues(11, 22);
      fetcher.SetBlocked(blocked);
      // Both counts are taken once the fetcher is in place and must be unchanged after the
      // operation, which may keep neither object.
      const ULONG fetcherRefs = fetcher.GetRefCount();
      const ULONG decoRefs = bubble.Deco().GetRefCount();
      auto filter = MakeFilterBubble();
      ASSERT_TRUE(filter);

      const int result = c.operation(*filter);

      // The blocked state is asked once, before anything else. A blocked fetcher gets no further
      // call, and operations 6 and 7 then give 0 instead of 11 and 22.
      Calls expected{"IsFetchBlocked"};
      if (!blocked) expected.insert(expected.end(), c.calls.begin(), c.calls.end());
      EXPECT_EQ(fetcher.Calls(), expected);
      EXPECT_EQ(result, blocked ? 0 : c.result);
      EXPECT_EQ(fetcher.GetRefCount(), fetcherRefs);
      EXPECT_EQ(bubble.Deco().GetRefCount(), decoRefs);
    }
  }
}

TEST(FilterBubble, FetcherOperationsDoNothingWithoutAFetcherOrADecoration) {
  enum Setting { kNoFetcher, kNoDecoration, kNoView };
  for (Setting setting : {kNoFetcher, kNoDecoration, kNoView}) {
    for (const FetcherCase& c : FetcherCases()) {
      SCOPED_TRACE(testing::Message() << "operation " << c.what << ", setting " << setting);
      BubbleScope bubble;
      // Declared after bubble and therefore destroyed before it, so the two scopes are undone in
      // reverse order.
      std::optional<lumotest::NoBubbleView> noView;
      if (setting == kNoDecoration) bubble.ClearCurrent();
      if (setting == kNoView) noView.emplace();
      auto filter = MakeFilterBubble();
      ASSERT_TRUE(filter);
      EXPECT_EQ(c.operation(*filter), 0);
    }
  }
}

// Unlike operations 1 to 7, these two do not even ask IsFetchBlocked: the call list stays empty.
// With 11 and 22 in the fetcher, a value taken from it could not pass for the expected 0.
TEST(FilterBubble, OperationsEightAndNineNeverReachTheFetcher) {
  for (bool withDecoration : {true, false}) {
    SCOPED_TRACE(withDecoration ? "with a decoration" : "without a decoration");
    BubbleScope bubble;
    lumotest::RecordingFetcher& fetcher = bubble.UseFetcher();
    fetcher.SetFetchValues(11, 22);
    if (!withDecoration) bubble.ClearCurrent();
    auto filter = MakeFilterBubble();
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->FetcherOperation8(), 0);
    filter->FetcherOperation9();
    EXPECT_TRUE(fetcher.Calls().empty());
  }
}

TEST(FilterBubble, RecordsTheActiveEntryAndGivesTheDecorationsResult) {
  BubbleScope bubble;
  auto deco = lumotest::MakeNiceMock<lumotest::MockQueryDeco>();
  ASSERT_TRUE(deco);
  bubble.View().SetCurrentQueryDeco(deco.get());
  auto filter = MakeFilterBubble();
  ASSERT_TRUE(filter);
  // A success code other than S_OK, so that a result replaced by S_OK on the way back would be
  // noticed.
  constexpr HRESULT kSuccessOfItsOwn = 1;
  {
    // Each setter is followed by its own LegendStateChanged, and the second one is expected
    // although SetActiveCustomKey failed: the notification does not depend on the result.
    testing::InSequence order;
    EXPECT_CALL(*deco, SetCurrentAttributeCode(40)).WillOnce(Return(kSuccessOfItsOwn));
    EXPECT_CALL(*deco, LegendStateChanged());
    EXPECT_CALL(*deco, SetActiveCustomKey(XALString("Key"))).WillOnce(Return(E_FAIL));
    EXPECT_CALL(*deco, LegendStateChanged());
  }
  EXPECT_EQ(filter->SetActiveLegendCode(40), kSuccessOfItsOwn);
  EXPECT_EQ(filter->SetActiveLegendKey(XALString("Key")), E_FAIL);
  bubble.View().SetCurrentQueryDeco(nullptr);
}

TEST(FilterBubble, RecordingFailsWithoutADecoration) {
  for (bool viewPresent : {false, true}) {
    SCOPED_TRACE(viewPresent ? "a view without a decoration" : "no bubble view");
    BubbleScope bubble;
    std::optional<lumotest::NoBubbleView> noView;
    if (viewPresent)
      bubble.ClearCurrent();
    else
      noView.emplace();
    auto filter = MakeFilterBubble();
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->SetActiveLegendCode(40), E_FAIL);
    EXPECT_EQ(filter->SetActiveLegendKey(XALString("K")), E_FAIL);
  }
}

// Uses the bubble's own decoration instead of a mock, so code 40 is really stored by one call and
// read back by the next, which makes Lock active.
TEST(FilterBubble, TheRecordedCodeMakesItsEntryActiveInTheNextLegend) {
  lumotest::TempCatalog catalogs;
  catalogs.Write("XALLUMBubbleCompassLegendBubble",
                 "North_Lock = Lock\nNorth_User = User\nNorth_Organization = Organization\n");
  BubbleScope bubble;
  auto filter = MakeFilterBubble();
  ASSERT_TRUE(filter);
  ASSERT_EQ(filter->SetActiveLegendCode(40), S_OK);
  XALListValXALBaseUnknown_var handles, legend;
  XALListValXALString names;
  ASSERT_EQ(
      filter->GetLegend(XALPLMCompassMode(1, 0), XALBaseUnknown_var(), handles, names, legend),
      S_OK);
  EXPECT_EQ(lumotest::ReadLegend(legend),
            (std::vector<lumotest::LegendLine>{
                {"Lock", 40, 1, ""}, {"User", 41, 0, ""}, {"Organization", 42, 0, ""}}));
  // The one change comes from SetActiveLegendCode; GetLegend adds none.
  EXPECT_EQ(bubble.Deco().LegendStateChangeCount(), 1);
}

}  // namespace
