// What the plug-in relies on from the reference host and bubble when memory
// runs out: an operation does all it says or throws std::bad_alloc having
// changed nothing; once a decoration made a grouping's groups, handing them
// over and resetting allocate nothing; a refresh never throws.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "host/XALUnicodeString.h"
#include "reference/bubble/LUMBubbleReference.h"
#include "tests/allocation/FailingAllocator.h"
#include "tests/support/BubbleFixture.h"

namespace {

/// Runs `operation` with the k-th allocation failing for k = 1, 2, ... until
/// a run meets no failure; `check(threw)` looks at each run's outcome.
void ForEachFailure(const std::function<void()>& operation,
                    const std::function<void(bool threw)>& check) {
  // Each value of k is one complete run. An operation that allocates three times runs four times:
  // k = 1, 2 and 3 each break one allocation, and k = 4 meets no failure and ends the loop. The
  // operation must therefore be repeatable, starting from the same state each time.
  for (long k = 1;; ++k) {
    ASSERT_LT(k, 1000) << "the operation never completes";
    SCOPED_TRACE("allocation " + std::to_string(k) + " fails");
    bool threw = false;
    {
      // The inner block ends the injected failure before `check` runs, so the expectations and
      // their messages can allocate freely.
      lumalloc::ScopedFailure failure(k);
      try {
        operation();
      } catch (const std::bad_alloc&) {
        threw = true;
      }
    }
    const bool failed = lumalloc::FailureHappened();
    check(threw);
    // HasFailure covers the whole test, not just this call: after a failed expectation, the sweep
    // stops instead of reporting the same fault for each further k.
    if (!failed || testing::Test::HasFailure()) return;
  }
}

TEST(HostUnderFailingMemory, StringOperationsThrowOrCompleteAndNeverGiveAWrongResult) {
  struct Case {
    const char* name;
    std::function<std::string()> run;  // its result as UTF-8
  };
  const std::string longText(200, 'x');
  const Case cases[] = {
      {"Unicode text from UTF-8",
       [] {
         // The literal is split after \x9f because a hex escape takes in all hex digits that
         // follow, and the "e" of the next word is one.
         return XALUnicodeString(
                    "stra\xc3\x9f"
                    "e \xc3\xa9t\xc3\xa9 and more")
             .ConvertToChar()
             .Std();
       }},
      {"upper-casing Unicode text",
       [] {
         XALUnicodeString text(
             "stra\xc3\x9f"
             "e \xc3\xa9t\xc3\xa9 long enough to leave the small buffer");
         text.ToUpper();
         return text.ConvertToChar().Std();
       }},
      {"upper-casing narrow text",
       [] {
         XALString text(
             "stra\xc3\x9f"
             "e \xc3\xa9t\xc3\xa9 long enough to leave the small buffer");
         text.ToUpper();
         return text.Std();
       }},
      {"appending",
       [&longText] {
         XALUnicodeString text(longText.c_str());
         text += XALUnicodeString(longText.c_str());
         return text.ConvertToChar().Std();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The expected text comes from the same function, run with no failure armed. The case thus
    // shows that running out of memory does not alter a result, not that the result itself is
    // right.
    const std::string expected = c.run();
    std::string got;
    ForEachFailure([&] { got = c.run(); },
                   [&](bool threw) {
                     // Equality checks both directions: a failure that was swallowed and an
                     // exception that came without a failure both break it.
                     EXPECT_EQ(threw, lumalloc::FailureHappened())
                         << "a failed allocation is thrown, never swallowed";
                     // After a throw the assignment to `got` never took place, so it still holds
                     // the text of an earlier run or nothing, and comparing it would mean nothing.
                     if (!threw) {
                       EXPECT_EQ(got, expected);
                     }
                   });
  }
}

TEST(HostUnderFailingMemory, UpperCasingThatRunsOutLeavesTheTextAsItWas) {
  const XALUnicodeString original(
      "\xc3\xa9t\xc3\xa9 stra\xc3\x9f"
      "e, text past the small buffer");
  XALUnicodeString upper = original;
  upper.ToUpper();
  XALUnicodeString text = original;
  for (long k = 1; k < 50; ++k) {
    SCOPED_TRACE(k);
    // Restored before the failure is armed, so that k counts the allocations of ToUpper and not
    // those of this assignment.
    text = original;
    bool threw = false;
    {
      lumalloc::ScopedFailure failure(k);
      try {
        text.ToUpper();
      } catch (const std::bad_alloc&) {
        threw = true;
      }
    }
    EXPECT_TRUE(text == (threw ? original : upper));
    if (!lumalloc::FailureHappened()) break;
  }
}

/// A decoration with `n` results whose groups were made by CreateGroup: the
/// state of a grouping just before it hands over.
struct MadeGroups {
  lumotest::BubbleScope bubble;
  XALListValXALBaseUnknown_var handles;
  std::vector<XALListValXALBaseUnknown_var> members;
  std::vector<XALListValXALBaseUnknown_var> shown;
  XALListValXALBaseUnknown_var firstResults;

  // Deals the results out in turn, with list positions counted from 1. For n = 40 and three
  // groups, the first gets 1, 4, ..., 40 (14 results), the second 2, 5, ..., 38 and the third 3,
  // 6, ..., 39 (13 each).
  MadeGroups(int n, int groups) {
    bubble.AddNumbered(n);
    bubble.Commit();
    const XALListValXALBaseUnknown_var& results = bubble.Deco().GetResults();
    for (int g = 0; g < groups; ++g) {
      XALListValXALBaseUnknown_var these;
      for (int i = 1 + g; i <= n; i += groups) these.Append(results[i]);
      XALILUMBubbleGroup* made = nullptr;
      const byte flag = 1;
      bubble.Deco().CreateGroup(&made, these.Size(), &flag);
      // Adopt takes over the reference that CreateGroup handed out, so it is released exactly
      // once.
      auto group = XALVar<XALILUMBubbleGroup>::Adopt(made);
      EXPECT_TRUE(group);
      // A constructor cannot use the ASSERT macros, so it stops early here; a test can notice by
      // finding fewer `members` than the groups it asked for.
      if (!group) return;
      handles.Append(XALBaseUnknown_var::Query(group.get()));
      members.push_back(these);
      XALListValXALBaseUnknown_var first;
      for (int i = 1; i <= 15 && i <= these.Size(); ++i) first.Append(these[i]);
      shown.push_back(first);
    }
    for (int i = 1; i <= 15 && i <= n; ++i) firstResults.Append(results[i]);
  }
};

TEST(HostUnderFailingMemory, FillingAndHandingOverGroupsMadeHereAllocatesNothing) {
  for (int groups : {1, 3, 12, 40}) {
    SCOPED_TRACE(std::to_string(groups) + " group(s)");
    MadeGroups scene(300, groups);
    ASSERT_EQ(static_cast<int>(scene.members.size()), groups);
    lumotest::RecordingDeco& deco = scene.bubble.Deco();
    // Whatever allocates between this reading and the comparison below fails the test, so lists
    // are prepared in MadeGroups and no trace or string may be added in between.
    const long before = lumalloc::AllocationCount();
    for (int g = 1; g <= groups; ++g) {
      auto* group = dynamic_cast<lumref::BubbleGroup*>(scene.handles[g].get());
      ASSERT_NE(group, nullptr);
      // `handles` is a host list counted from 1, while `members` and `shown` are vectors counted
      // from 0.
      const auto at = static_cast<std::size_t>(g - 1);
      group->SetObjects(scene.members[at]);
      group->SetShownObjects(scene.shown[at]);
      group->SetObjects(scene.members[at]);  // again: the room is still there
    }
    deco.ClearGroups();
    deco.SetGroups(scene.handles);
    deco.SetModified(1);
    deco.UpdateContents();
    // A reset shows the first results ungrouped.
    deco.ClearGroups();
    deco.SetShownObjects(scene.firstResults);
    // Going from the first 15 results to all 300 must also fit in room that is already there.
    deco.SetShownObjects(deco.GetResults());
    EXPECT_EQ(lumalloc::AllocationCount(), before);
    EXPECT_EQ(deco.Groups().Size(), 0);
    EXPECT_EQ(deco.ShownObjects().Size(), 300);
  }
}

TEST(HostUnderFailingMemory, ACreateGroupThatRunsOutGivesNoGroupAndLeaksNothing) {
  lumotest::BubbleScope bubble;
  bubble.AddNumbered(40);
  bubble.Commit();
  lumotest::RecordingDeco& deco = bubble.Deco();
  for (const byte flag : {byte{0}, byte{1}}) {
    SCOPED_TRACE(static_cast<int>(flag));
    {
      // The decoration's room for groups, kept from now on, is not a leak.
      XALILUMBubbleGroup* first = nullptr;
      ASSERT_EQ(deco.CreateGroup(&first, 40, &flag), S_OK);
      XALVar<XALILUMBubbleGroup>::Adopt(first).Reset();
      deco.ClearGroups();
    }
    long live = 0;
    HRESULT result = S_OK;
    XALILUMBubbleGroup* made = nullptr;
    ForEachFailure(
        [&] {
          live = lumalloc::LiveBlockCount();
          // Cleared for each run, so that the check cannot adopt a pointer left by an earlier one.
          made = nullptr;
          result = deco.CreateGroup(&made, 40, &flag);
        },
        [&](bool threw) {
          EXPECT_FALSE(threw) << "CreateGroup reports, it does not throw";
          auto group = XALVar<XALILUMBubbleGroup>::Adopt(made);
          EXPECT_EQ(XALSucceeded(result), static_cast<bool>(group));
          if (lumalloc::FailureHappened()) {
            EXPECT_FALSE(group);
            EXPECT_EQ(deco.CreatedGroupCount(), 0);
          }
          // Both references have to go before the blocks are counted: the test's own here, then
          // whatever the decoration keeps, with ClearGroups. This also gives the next run an empty
          // decoration to start from.
          group.Reset();
          deco.ClearGroups();
          EXPECT_EQ(lumalloc::LiveBlockCount(), live);
        });
  }
}

TEST(HostUnderFailingMemory, ARefreshThatRunsOutKeepsTheLastDrawingAndThrowsNothing) {
  MadeGroups scene(40, 3);
  lumotest::RecordingDeco& deco = scene.bubble.Deco();
  deco.ClearGroups();
  deco.SetGroups(scene.handles);
  ASSERT_EQ(XALLUMBubbleView::RefreshQueryDecoBubble(&deco), S_OK);
  // Kept as a copy, so later refreshes cannot change what they are compared with.
  const std::string drawn = lumref::LastRendering();
  ASSERT_FALSE(drawn.empty());
  HRESULT result = S_OK;
  ForEachFailure([&] { result = XALLUMBubbleView::RefreshQueryDecoBubble(&deco); },
                 [&](bool threw) {
                   EXPECT_FALSE(threw);
                   EXPECT_EQ(result, lumalloc::FailureHappened() ? E_OUTOFMEMORY : S_OK);
                   // Holds for both outcomes: a failed refresh must leave the earlier drawing in
                   // place, and the final, complete one draws the same unchanged groups again.
                   EXPECT_EQ(lumref::LastRendering(), drawn);
                 });
}

}  // namespace
