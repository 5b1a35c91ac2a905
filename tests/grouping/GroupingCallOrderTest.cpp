// The order in which each grouping calls the decoration and the bubble view,
// and that a grouping that fails touches neither.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "grouping/Groupings.h"
#include "grouping/ResultSort.h"
#include "reference/host/XALHostControl.h"
#include "tests/grouping/GroupingFixture.h"
#include "tests/support/MockBubble.h"
#include "tests/support/recorders/ComponentFailures.h"

namespace {

using testing::_;
using testing::Eq;
using testing::Return;
using testing::Truly;

// One row per call under test, so the success and failure tests run the same checks on each. Both
// build the entry from `attr` and `kind` and hand it to `run`, whose lambda names the same
// attribute again for the grouping itself.
struct Grouping {
  const char* name;
  const char* attr;
  short kind;
  std::function<HRESULT(XALLUMBubbleCompassLegendBubble&)> run;
  // Set for the row that also writes the title and the flag on success, and that can fail for want
  // of ranges in the catalog.
  bool nameRanges;
};

const std::vector<Grouping>& Groupings() {
  // Built on the first call and kept, so the references the tests loop over stay valid.
  static const std::vector<Grouping> groupings = {
      {"by value", "V_version", XALLUMValueText,
       [](XALLUMBubbleCompassLegendBubble& e) {
         return GroupByValue(e, "V_version", "South_VersionMs", "South_Version", 1, 1);
       },
       false},
      {"by value in chunks", "V_version", XALLUMValueText,
       [](XALLUMBubbleCompassLegendBubble& e) {
         // Differs from the row above only in the fifth argument, 0 instead of 1.
         return GroupByValue(e, "V_version", "South_VersionMs", "South_Version", 0, 1);
       },
       false},
      {"by lock", "V_version", XALLUMValueText,
       [](XALLUMBubbleCompassLegendBubble& e) {
         return GroupByLockStatus(e, "V_version", "North_LockMes", "North_LockStatus");
       },
       false},
      {"by date", "V_version", XALLUMValueDate,
       [](XALLUMBubbleCompassLegendBubble& e) {
         return GroupByDate(e, "V_version", "West_Modified", "West_DateModified");
       },
       false},
      {"by name range", "V_version", XALLUMValueText,
       [](XALLUMBubbleCompassLegendBubble& e) {
         return GroupByNameRange(e, "V_version", "All_NameMs", "All_Name");
       },
       true},
  };
  return groupings;
}

class GroupingCallOrderTest : public lumotest::GroupingTest {
 protected:
  GroupingCallOrderTest() { FreshDeco(); }
  // This body runs before the member `deco` is released and while `bubble`, a member of the base
  // class, still exists, so the view is detached from the double first.
  ~GroupingCallOrderTest() override { bubble.View().SetCurrentQueryDeco(nullptr); }

  // A new decoration double, current in the view.
  void FreshDeco() {
    // A new double for each pass keeps expectations, default actions and created groups of one
    // case from reaching the next.
    deco = lumotest::MakeNiceMock<lumotest::MockQueryDeco>();
    bubble.View().SetCurrentQueryDeco(deco.get());
  }

  // Results whose value is a name for the text groupings and a date (now, a
  // day ago, ...) for the date grouping: either way they make groups, at
  // least two for two results or more (names in A-C and after the ranges,
  // unless `oneRange`).
  void SetResults(int count, bool oneRange = false) {
    deco->results.RemoveAll();
    for (int i = 0; i < count; ++i) {
      auto object = XALVar<lumref::ResultObject>::Adopt(lumref::ResultObject::Create());
      // Five results are named b0, x1, b2, x3, b4: the b names fall in A-C, the x names lie beyond
      // D-F. With `oneRange`, all start with b.
      const std::string name = (oneRange || i % 2 == 0 ? "b" : "x") + std::to_string(i);
      object->SetAttribute("V_version", XALUnicodeString(name.c_str()));
      deco->results.Append(XALBaseUnknown_var(object));
    }
  }
  void SetDates(int count) {
    deco->results.RemoveAll();
    for (int i = 0; i < count; ++i) {
      auto object = XALVar<lumref::ResultObject>::Adopt(lumref::ResultObject::Create());
      // Steps of 86400 seconds back from the fixture's clock: result 0 has 2000000000, result 1
      // has 1999913600.
      object->SetAttribute("V_version",
                           XALUnicodeString(std::to_string(2000000000 - i * 86400).c_str()));
      deco->results.Append(XALBaseUnknown_var(object));
    }
  }
  void Fill(const Grouping& g, int count) {
    if (g.kind == XALLUMValueDate)
      SetDates(count);
    else
      SetResults(count);
  }

  lumotest::FixedClock clock{2000000000};
  XALVar<lumotest::MockQueryDeco> deco;
  // Strict, so a refresh or bring-to-front that no test expects fails by itself.
  testing::StrictMock<lumotest::MockViewObserver> observer;
};

TEST_F(GroupingCallOrderTest, HandsTheGroupsOverInTheFixedOrder) {
  for (const Grouping& g : Groupings()) {
    SCOPED_TRACE(g.name);
    FreshDeco();
    Fill(g, 5);
    // Taken once the results are in, so that a reference the grouping keeps or drops too many
    // shows up as a difference afterwards.
    const ULONG references = deco->GetRefCount();
    {
      lumotest::ObserveView observing(observer);
      // Chains the expectations below into one sequence across both mocks, so the view's calls
      // must come after the decoration's.
      testing::InSequence order;
      if (g.nameRanges) {
        EXPECT_CALL(*deco, SetTitle(_));
        EXPECT_CALL(*deco, SetGroupedByNameRange(Eq(1)));
      }
      EXPECT_CALL(*deco, ClearGroups());
      EXPECT_CALL(*deco, SetGroups(Truly([](const XALListValXALBaseUnknown_var& groups) {
        return groups.Size() > 0;
      })));
      EXPECT_CALL(*deco, SetModified(1));
      EXPECT_CALL(*deco, UpdateContents());
      EXPECT_CALL(observer, OnRefresh(deco.get()));
      EXPECT_CALL(observer, OnBringToFront(deco.get()));
      // Declared inside the block so the entry is gone before the reference count is compared.
      auto entry = lumotest::MakeEntry(g.attr, g.kind);
      EXPECT_EQ(g.run(*entry), S_OK);
    }
    // Verified here rather than on destruction, so a missing call is reported under this
    // grouping's trace.
    testing::Mock::VerifyAndClearExpectations(deco.get());
    EXPECT_EQ(deco->GetRefCount(), references);
    EXPECT_EQ(lumgroup::SortContext(), nullptr);
  }
}

TEST_F(GroupingCallOrderTest, AFailedGroupingTouchesNothing) {
  struct Failure {
    const char* name;
    int results;
    bool refuseGroups;
    bool noRanges;
    long failingGroup;  // the group whose allocation fails (1: the first), or 0
  };
  const Failure failures[] = {
      {"one result", 1, false, false, 0},
      {"no group made", 6, true, false, 0},
      {"no name ranges", 6, false, true, 0},
      // Some groups made but not all: handing those over would hide results.
      {"the second group cannot be made", 40, false, false, 2},
  };
  for (const Failure& f : failures) {
    for (const Grouping& g : Groupings()) {
      // Only the name-range row is expected to fail without its range count.
      if (f.noRanges && !g.nameRanges) continue;
      SCOPED_TRACE(testing::Message() << g.name << ", " << f.name);
      FreshDeco();
      // Written on each pass, so the full text is back after a case that removed a key.
      catalogs.Write(lumotest::kGroupingCatalogName,
                     f.noRanges ? lumotest::EditedCatalogText({"GroupByName.Size"})
                                : lumotest::GroupingCatalogText());
      Fill(g, f.results);
      const ULONG references = deco->GetRefCount();
      // A default action, not an expectation: it allows any number of calls, and goes away with
      // this pass's double.
      if (f.refuseGroups) ON_CALL(*deco, CreateGroup(_, _, _)).WillByDefault(Return(E_FAIL));
      {
        lumotest::ObserveView observing(observer);  // strict: no call expected
        // The double is a nice mock, which lets unexpected calls pass silently, so each forbidden
        // call needs its own zero count.
        EXPECT_CALL(*deco, ClearGroups()).Times(0);
        EXPECT_CALL(*deco, SetGroups(_)).Times(0);
        EXPECT_CALL(*deco, SetModified(_)).Times(0);
        EXPECT_CALL(*deco, UpdateContents()).Times(0);
        EXPECT_CALL(*deco, SetTitle(_)).Times(0);
        EXPECT_CALL(*deco, SetGroupedByNameRange(_)).Times(0);
        EXPECT_CALL(*deco, SetShownObjects(_)).Times(0);
        auto entry = lumotest::MakeEntry(g.attr, g.kind);
        // Armed only after the entry exists, so that the count covers the grouping's own
        // allocations, and disarmed right after the run.
        lumotest::FailComponentAllocationAt(f.failingGroup);
        EXPECT_EQ(g.run(*entry), E_FAIL);
        lumotest::FailComponentAllocationAt(0);
      }
      testing::Mock::VerifyAndClearExpectations(deco.get());
      EXPECT_EQ(deco->GetRefCount(), references);
      EXPECT_EQ(lumgroup::SortContext(), nullptr);
    }
  }
}

TEST_F(GroupingCallOrderTest, AParentChainThatLoopsBackEndsTheWalk) {
  auto other = lumotest::MakeNiceMock<lumotest::MockQueryDeco>();
  // The two decorations are each other's parent, so a walk that only stops at a null parent would
  // never return.
  deco->parent = other.get();
  other->parent = deco.get();
  SetResults(4, true);
  auto entry = lumotest::MakeEntry("V_version", XALLUMValueText);
  // The parent denies showing name ranges, so it gives no reason to cut chunks. Any number of
  // calls is accepted, since the walk's length is not what is checked.
  EXPECT_CALL(*other, IsGroupedByNameRange()).WillRepeatedly(Return(0));
  EXPECT_EQ(GroupByNameRange(*entry, "V_version", "All_NameMs", "All_Name"), S_OK);
  // Cut into the catalog's ranges, not into chunks: b0..b3 all lie in A-C.
  ASSERT_EQ(deco->createdGroups.size(), 1u);
  EXPECT_EQ(lumotest::Utf8(deco->createdGroups[0]->title), "Name (A - C)");
  // The links are raw pointers, so they are cut before the local `other` goes away.
  deco->parent = nullptr;
  other->parent = nullptr;
}

}  // namespace
