// The compass model: its subscription to the current set of objects and the
// selected objects it gives below the host's selection limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "compass/XALLUMBubbleCompassModel.h"
#include "filter/XALLUMBubbleCompassFilterBubble.h"
#include "reference/host/XALHostControl.h"
#include "tests/registration/LinkedProduct.h"
#include "tests/support/SelectionProbe.h"

namespace {

using lumotest::CountingElement;
using lumotest::ProbeSet;

// The selection limit is set through free functions and so outlives a single test. SetUp reads the
// current value and TearDown puts it back, which keeps a limit chosen by one test from changing
// the result of the next.
class CompassModelTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { lumotest::RegisterLinkedProduct(); }
  void SetUp() override { _savedLimit = XALGetMaxSelectionMove(); }
  void TearDown() override { xalhost::SetMaxSelectionMove(_savedLimit); }

  /// A filter handle like the one the bubble compass builds its model on.
  static XALBaseUnknown_var MakeFilter() {
    return XALBaseUnknown_var(Make<XALLUMBubbleCompassFilterBubble>());
  }

 private:
  int _savedLimit = 0;
};

// Each case builds a fresh set and model, then checks the result, the collection's contents and
// the reference counts. A count equal to the limit is already refused: three slots fail with a
// limit of 3 and succeed with 4. On E_FAIL the collection must keep exactly what it held before.
TEST_F(CompassModelTest, GetSelectedObjectsAppendsBelowTheLimit) {
  struct Case {
    const char* name;
    std::vector<bool> present;  // false: a null slot
    int limit;
    int preFilled;
    HRESULT result;
    std::vector<int> appended;  // 1-based set positions, in order
  };
  const Case cases[] = {
      {"exactly the limit", {true, true, true}, 3, 0, E_FAIL, {}},
      {"one fewer than the limit", {true, true, true}, 4, 0, S_OK, {1, 2, 3}},
      {"above the limit keeps the collection", {true, true, true, true}, 3, 2, E_FAIL, {}},
      {"empty set", {}, 4, 0, S_OK, {}},
      {"null element in the middle", {true, false, true}, 4, 0, S_OK, {1, 3}},
      {"null slots count toward the limit", {true, false, true}, 3, 0, E_FAIL, {}},
      {"collection that already holds objects", {true, true}, 4, 2, S_OK, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    xalhost::SetMaxSelectionMove(c.limit);
    auto set = Make<XALCSO>();
    std::vector<XALVar<CountingElement>> elements;
    for (bool present : c.present) {
      // An absent element becomes an empty handle here and a null slot in the set, so elements[i]
      // stays in line with set position i + 1.
      elements.push_back(present ? Make<CountingElement>() : XALVar<CountingElement>());
      set->AddElement(elements.back().get());
    }
    auto model = Make<XALLUMBubbleCompassModel>(set.get(), MakeFilter());
    ASSERT_TRUE(model);

    // The sentinels serve by their addresses alone. They are ints, not host objects, so they must
    // not be released with the appended objects.
    int sentinels[2] = {};
    XALRawCollPV objects;
    for (int i = 0; i < c.preFilled; ++i) objects.Append(&sentinels[i]);

    EXPECT_EQ(model->GetSelectedObjects(objects), c.result);
    ASSERT_EQ(objects.Size(), c.preFilled + static_cast<int>(c.appended.size()));
    for (int i = 0; i < c.preFilled; ++i) EXPECT_EQ(objects[i + 1], &sentinels[i]);
    for (std::size_t j = 0; j < c.appended.size(); ++j) {
      XALBaseUnknown* expected = elements[c.appended[j] - 1].get();
      // The collection counts from 1: with two sentinels in front, the first appended object (j =
      // 0) is at index 3.
      EXPECT_EQ(objects[c.preFilled + static_cast<int>(j) + 1], expected);
    }
    // Each appended object carries a reference of its own (the set, the
    // test's handle and the caller's); the others only the first two.
    for (std::size_t i = 0; i < elements.size(); ++i) {
      if (!elements[i]) continue;
      const bool appended = std::find(c.appended.begin(), c.appended.end(),
                                      static_cast<int>(i) + 1) != c.appended.end();
      EXPECT_EQ(elements[i]->GetRefCount(), appended ? 3u : 2u) << "element " << i + 1;
    }
    // Starts past the sentinels and gives back the references that GetSelectedObjects handed to
    // the caller.
    for (int j = c.preFilled + 1; j <= objects.Size(); ++j)
      static_cast<XALBaseUnknown*>(objects[j])->Release();
  }
}

TEST_F(CompassModelTest, WithoutASetThereIsNoSubscriptionAndNoSelection) {
  auto model = Make<XALLUMBubbleCompassModel>(nullptr, MakeFilter());
  ASSERT_TRUE(model);
  EXPECT_EQ(model->GetCallbackId(), 0);

  int sentinel = 0;
  XALRawCollPV objects;
  objects.Append(&sentinel);
  EXPECT_EQ(model->GetSelectedObjects(objects), E_FAIL);
  ASSERT_EQ(objects.Size(), 1);
  EXPECT_EQ(objects[1], &sentinel);
}

TEST_F(CompassModelTest, FollowsTheSetItWasGivenAndKeepsTheFilter) {
  auto set = Make<XALCSO>();
  auto filter = MakeFilter();
  auto model = Make<XALLUMBubbleCompassModel>(set.get(), filter);
  ASSERT_TRUE(model);
  EXPECT_GT(model->GetCallbackId(), 0);
  // One reference is the test's handle, the other the model's.
  EXPECT_EQ(set->GetRefCount(), 2u);
  EXPECT_EQ(model->GetFilter().get(), filter.get());

  auto element = Make<CountingElement>();
  set->AddElement(element.get());
  EXPECT_EQ(model->GetSelectionChangeCount(), 1);
  set->Empty();
  EXPECT_EQ(model->GetSelectionChangeCount(), 2);

  model.Reset();
  EXPECT_EQ(set->GetRefCount(), 1u);
  EXPECT_EQ(filter->GetRefCount(), 1u);
  // The AddRefs counter is compared rather than the current reference count, because a listener
  // that took a reference and released it again would leave that count unchanged.
  const int addRefs = element->AddRefs();
  set->AddElement(element.get());  // nobody listens any more
  EXPECT_EQ(element->AddRefs(), addRefs + 1);  // only the set's own reference
}

TEST_F(CompassModelTest, DestructionRemovesTheSubscriptionBeforeReleasingTheSet) {
  auto set = Make<ProbeSet>();
  auto element = Make<CountingElement>();
  set->AddElement(element.get());
  auto model = Make<XALLUMBubbleCompassModel>(set.get(), MakeFilter());
  ASSERT_TRUE(model);
  set->Arm(element.get());
  // The probe sees a live subscription while the model is there.
  ASSERT_TRUE(set->PublishAndWatch(element.get()));

  model.Reset();
  // The set must have been released while the probe was armed; otherwise the next check would say
  // nothing about the order of the two steps.
  EXPECT_TRUE(set->ReleasedWhileArmed());
  EXPECT_FALSE(set->NotifiedDuringRelease());
  EXPECT_EQ(set->GetRefCount(), 1u);
}

}  // namespace
