// The reference decoration: what it holds, the groups it makes and the
// settings it gives back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "reference/bubble/LUMBubbleReference.h"
#include "reference/host/XALHostControl.h"
#include "tests/support/BubbleFixture.h"
#include "tests/support/recorders/ComponentFailures.h"

namespace {

using lumotest::Utf8;

// Exercises the reference decoration directly: its interfaces, groups, legend state, shown object
// limit, parent, fetcher and result lists. Tests get their decorations from NewDeco or a
// BubbleScope, and MakeGroup creates groups through the decoration under test. Reference counts
// show who holds a group, parent or fetcher at each step. Output variables often start with stale
// values, so that a getter which writes nothing is noticed. The limit test also changes the
// process environment, which ScopedEnv puts back after each case.
XALVar<lumotest::RecordingDeco> NewDeco() {
  return XALVar<lumotest::RecordingDeco>::Adopt(lumotest::RecordingDeco::Create());
}

// The returned variable takes its own reference and the local one is released on return, so the
// caller ends up with exactly one. A flag of 0 makes the group an overflow group, which the
// decoration holds as well. A failed creation is reported but does not stop the test, and the
// result is then null.
XALVar<lumref::BubbleGroup> MakeGroup(lumotest::RecordingDeco& deco, int count, byte flag) {
  XALVar<XALILUMBubbleGroup> group;
  EXPECT_GE(deco.CreateGroup(group.Put(), count, &flag), 0);
  return XALVar<lumref::BubbleGroup>(dynamic_cast<lumref::BubbleGroup*>(group.get()));
}

/// Sets an environment variable for its lifetime.
class ScopedEnv {
 public:
  // A null value removes the variable for the lifetime of the object. The old value is copied
  // first, because setenv and unsetenv may invalidate the pointer getenv gave.
  ScopedEnv(const char* name, const char* value) : _name(name) {
    if (const char* old = std::getenv(name)) _old = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (_old)
      ::setenv(_name, _old->c_str(), 1);
    else
      ::unsetenv(_name);
  }

 private:
  // Only the pointer is kept, so the name must outlive this object; a string literal does.
  const char* _name;
  // Empty when the variable was not set before. That differs from a variable set to an empty
  // string, which is restored as empty and not removed.
  std::optional<std::string> _old;
};

TEST(QueryDeco, AnswersItsInterfaceAndNoOther) {
  auto deco = NewDeco();
  ASSERT_TRUE(deco);
  auto asDeco = XALVar<XALILUMBubbleQueryDeco>::Query(deco.get());
  EXPECT_EQ(asDeco.get(), deco.get());
  EXPECT_FALSE(XALVar<XALILUMBubbleGroup>::Query(deco.get()));
  EXPECT_FALSE(XALVar<XALILUMBubbleResultAttributes>::Query(deco.get()));
  void* byName = nullptr;
  ASSERT_EQ(deco->QueryInterface("XALILUMBubbleQueryDeco", &byName), S_OK);
  // QueryInterface hands out a counted reference through a void pointer; adopting it makes sure it
  // is released at the end of the test.
  auto named = XALVar<XALILUMBubbleQueryDeco>::Adopt(static_cast<XALILUMBubbleQueryDeco*>(byName));
  EXPECT_EQ(named.get(), deco.get());
  EXPECT_TRUE(deco->IsAKindOf("XALILUMBubbleQueryDeco"));
  EXPECT_STREQ(deco->IsA(), "LUMRefQueryDeco");
}

TEST(QueryDeco, SetGroupsCopiesTheListAndClearGroupsDropsIt) {
  auto deco = NewDeco();
  ASSERT_TRUE(deco);
  auto first = MakeGroup(*deco, 2, 1);
  auto second = MakeGroup(*deco, 3, 1);
  XALListValXALBaseUnknown_var groups;
  groups.Append(XALBaseUnknown_var(first));
  groups.Append(XALBaseUnknown_var(second));
  ASSERT_GE(deco->SetGroups(groups), 0);

  // The decoration holds its own copy: emptying the caller's list changes
  // nothing, and each group gained the decoration's reference.
  groups.RemoveAll();
  ASSERT_EQ(deco->Groups().Size(), 2);
  // These lists are indexed from 1, so the two groups are at 1 and 2.
  EXPECT_EQ(deco->Groups()[1].get(), first.get());
  EXPECT_EQ(deco->Groups()[2].get(), second.get());
  EXPECT_EQ(first->GetRefCount(), 2u);

  // A later SetGroups replaces the list as a whole.
  groups.Append(XALBaseUnknown_var(second));
  deco->SetGroups(groups);
  ASSERT_EQ(deco->Groups().Size(), 1);
  EXPECT_EQ(deco->Groups()[1].get(), second.get());
  // Replacing the list released the decoration's reference to the first group, which leaves only
  // the test's own.
  EXPECT_EQ(first->GetRefCount(), 1u);

  ASSERT_GE(deco->ClearGroups(), 0);
  EXPECT_EQ(deco->Groups().Size(), 0);
  EXPECT_EQ(second->GetRefCount(), 2u);  // ours and `groups`'
}

TEST(QueryDeco, LegendStateRoundTrips) {
  auto deco = NewDeco();
  ASSERT_TRUE(deco);
  // A fresh decoration shows no grouping.
  int code = 99;
  // Stale start values show that the getters overwrite their arguments: 99 must become -1 and
  // "stale" must become empty.
  XALString key("stale");
  deco->GetCurrentAttributeCode(code);
  deco->GetActiveCustomKey(key);
  EXPECT_EQ(code, -1);
  EXPECT_EQ(Utf8(key), "");
  EXPECT_EQ(deco->IsGroupedByNameRange(), 0);

  deco->SetCurrentAttributeCode(50);
  deco->SetActiveCustomKey(XALString("PartColour"));
  byte grouped = 1;
  deco->SetGroupedByNameRange(grouped);
  deco->SetTitle(XALUnicodeString("Résultats"));
  deco->SetExtensionClassName(XALString("AcmeLegend"));

  deco->GetCurrentAttributeCode(code);
  deco->GetActiveCustomKey(key);
  XALUnicodeString title;
  XALString className;
  deco->GetTitle(title);
  deco->GetExtensionClassName(className);
  EXPECT_EQ(code, 50);
  EXPECT_EQ(Utf8(key), "PartColour");
  EXPECT_EQ(deco->IsGroupedByNameRange(), 1);
  EXPECT_EQ(Utf8(title), "Résultats");
  EXPECT_EQ(Utf8(className), "AcmeLegend");

  // LegendStateChanged, SetModified and UpdateContents only count.
  deco->LegendStateChanged();
  deco->SetModified(1);
  deco->UpdateContents();
  deco->UpdateContents();
  EXPECT_EQ(deco->LegendStateChangeCount(), 1);
  EXPECT_EQ(deco->ModifiedCount(), 1);
  EXPECT_EQ(deco->LastModifiedValue(), 1);
  EXPECT_EQ(deco->UpdateCount(), 2);
}

TEST(QueryDeco, CreateGroupKeepsCountAndFlagAndGivesOneReference) {
  auto deco = NewDeco();
  ASSERT_TRUE(deco);
  // Covers an ordinary group, an overflow group (flag 0) and a count of zero, which is accepted,
  // while the refusal test below shows that -1 is not.
  struct Case {
    int count;
    byte flag;
  } cases[] = {{7, 1}, {40, 0}, {0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "count " << c.count << ", flag " << int(c.flag));
    XALVar<XALILUMBubbleGroup> group;
    ASSERT_EQ(deco->CreateGroup(group.Put(), c.count, &c.flag), S_OK);
    auto* made = dynamic_cast<lumref::BubbleGroup*>(group.get());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Count(), c.count);
    EXPECT_EQ(made->Flag(), c.flag);
    // The caller's reference, plus the decoration's when it is the overflow
    // group.
    EXPECT_EQ(made->GetRefCount(), c.flag == 0 ? 2u : 1u);
  }
}

TEST(QueryDeco, CreateGroupRefusals) {
  const byte one = 1;
  // Each row has one reason to fail and is otherwise valid, so a refusal can be traced to that
  // reason alone.
  struct Case {
    const char* what;
    bool refuse;
    const byte* flag;
    int count;
    bool failAllocation;
  } cases[] = {
      {"refused by the decoration", true, &one, 3, false},
      {"no flag", false, nullptr, 3, false},
      {"negative count", false, &one, -1, false},
      {"allocation fails", false, &one, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto deco = NewDeco();
    ASSERT_TRUE(deco);
    deco->SetRefuseGroups(c.refuse);
    // A stale non-null value that the call must overwrite (never used).
    auto* group = reinterpret_cast<XALILUMBubbleGroup*>(std::uintptr_t{16});
    // Armed only after NewDeco, since the decoration's own creation would otherwise use up the
    // failure meant for the group.
    if (c.failAllocation) lumotest::FailComponentAllocationAt(1);
    EXPECT_EQ(deco->CreateGroup(&group, c.count, c.flag), E_FAIL);
    // Disarmed before the checks, so that a failure which did not fire cannot hit the decoration
    // of the next row.
    lumotest::FailComponentAllocationAt(0);
    EXPECT_EQ(group, nullptr);  // the out pointer is cleared
    EXPECT_EQ(deco->CreatedGroupCount(), 0);
    EXPECT_FALSE(deco->LastOverflowGroup());
  }
  auto deco = NewDeco();
  ASSERT_TRUE(deco);
  EXPECT_EQ(deco->CreateGroup(nullptr, 3, &one), E_FAIL);
}

TEST(QueryDeco, RemembersTheLastOverflowGroupUntilGroupsAreCleared) {
  auto deco = NewDeco();
  ASSERT_TRUE(deco);
  EXPECT_FALSE(deco->LastOverflowGroup());
  auto firstOverflow = MakeGroup(*deco, 40, 0);
  // A group with flag 1 made after the overflow group must not take its place; only another group
  // with flag 0 does.
  auto grouping = MakeGroup(*deco, 5, 1);
  EXPECT_EQ(deco->LastOverflowGroup().get(), firstOverflow.get());
  auto secondOverflow = MakeGroup(*deco, 20, 0);
  EXPECT_EQ(deco->LastOverflowGroup().get(), secondOverflow.get());

  // Released by the caller, the overflow group lives on in the decoration.
  XALBaseUnknown* kept = secondOverflow.get();
  secondOverflow = nullptr;
  // The decoration dropped this group when the second overflow group replaced it, so the test held
  // the last reference and the group is destroyed here.
  firstOverflow = nullptr;
  EXPECT_EQ(deco->LastOverflowGroup().get(), kept);
  // Three groups were made, but the count follows the living ones: destroying the first overflow
  // group took it from 3 to 2.
  EXPECT_EQ(deco->CreatedGroupCount(), 2);  // the grouping's group and the kept one

  deco->ClearGroups();
  EXPECT_FALSE(deco->LastOverflowGroup());
  // Clearing the groups let go of the kept overflow group, its last holder, so only `grouping`,
  // held by the test, is left.
  EXPECT_EQ(deco->CreatedGroupCount(), 1);
}

TEST(QueryDeco, GroupOutlivingItsDecorationIsSafe) {
  auto deco = NewDeco();
  ASSERT_TRUE(deco);
  auto group = MakeGroup(*deco, 2, 1);
  ASSERT_TRUE(group);
  // The group holds no reference to its decoration, so this release destroys the decoration while
  // the group lives on.
  deco = nullptr;
  EXPECT_EQ(group->Count(), 2);
  EXPECT_EQ(group->GetRefCount(), 1u);
  // Its last release must not count down the dead decoration (the
  // sanitizer run catches a write to freed memory here).
  group = nullptr;
}

TEST(QueryDeco, ShownObjectLimit) {
  // A limit set by call wins over the environment, and a number from the environment wins over the
  // default of 15. Text that is not wholly a number in range gives the default: "12x" with preset
  // 42 gives 15. A negative limit from either source leaves the caller's value alone: "-1" with
  // preset 42 gives 42.
  struct Case {
    const char* env;        // LUM_SHOWN_OBJECT_LIMIT, null: unset
    std::optional<int> set; // SetShownObjectLimit, if called
    // What the caller's variable holds before the call. Where it differs from `expected`, the row
    // proves that the getter wrote to it.
    int preset;
    int expected;
  } cases[] = {
      {nullptr, std::nullopt, 15, 15},  {nullptr, std::nullopt, 99, 15},
      {"8", std::nullopt, 15, 8},       {"0", std::nullopt, 15, 0},
      {"-1", std::nullopt, 42, 42},     {"abc", std::nullopt, 42, 15},
      {"12x", std::nullopt, 42, 15},    {"99999999999", std::nullopt, 42, 15},
      {"", std::nullopt, 42, 15},       {"8", 30, 15, 30},
      {nullptr, -5, 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "env " << (c.env ? c.env : "(unset)") << ", set "
                                    << (c.set ? std::to_string(*c.set) : "-") << ", preset "
                                    << c.preset);
    // Set before the decoration is created and restored after it is destroyed, so the variable
    // holds for the decoration's whole life.
    ScopedEnv env("LUM_SHOWN_OBJECT_LIMIT", c.env);
    auto deco = NewDeco();
    ASSERT_TRUE(deco);
    if (c.set) deco->SetShownObjectLimit(*c.set);
    int limit = c.preset;
    // The call succeeds even when it leaves the value untouched, so the result code does not tell
    // whether a limit was given.
    EXPECT_EQ(deco->GetShownObjectLimit(limit), S_OK);
    EXPECT_EQ(limit, c.expected);
  }
}

TEST(QueryDeco, ParentIsLentWithoutAReference) {
  auto root = NewDeco();
  auto child = NewDeco();
  ASSERT_TRUE(root && child);
  // Starts non-null, so the null below shows that a decoration without a parent clears the pointer
  // and still succeeds.
  XALILUMBubbleQueryDeco* parent = child.get();
  ASSERT_EQ(root->GetParentDeco(&parent), S_OK);
  EXPECT_EQ(parent, nullptr);

  child->SetParentDeco(root.get());
  EXPECT_EQ(root->GetRefCount(), 2u);  // ours and the child's
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(child->GetParentDeco(&parent), S_OK);
    EXPECT_EQ(parent, root.get());
  }
  EXPECT_EQ(root->GetRefCount(), 2u);  // asking added nothing

  // A decoration cannot become its own ancestor (the chain would keep
  // itself alive).
  root->SetParentDeco(child.get());
  // The line above would close a loop of two and this one a loop of one. Both are ignored: the
  // root stays without a parent and the child keeps the root.
  child->SetParentDeco(child.get());
  root->GetParentDeco(&parent);
  EXPECT_EQ(parent, nullptr);
  child->GetParentDeco(&parent);
  EXPECT_EQ(parent, root.get());
}

TEST(QueryDeco, GivesItsFetcherWithOneReference) {
  auto deco = NewDeco();
  auto fetcher = XALVar<lumotest::RecordingFetcher>::Adopt(lumotest::RecordingFetcher::Create());
  ASSERT_TRUE(deco && fetcher);

  XALILUMBubbleResultFetcher* out = fetcher.get();
  // Unlike a missing parent, a missing fetcher is a failure, though the out pointer is cleared
  // here too.
  EXPECT_EQ(deco->GetResultFetcher(&out), E_FAIL);
  EXPECT_EQ(out, nullptr);

  deco->SetResultFetcher(fetcher.get());
  ASSERT_EQ(deco->GetResultFetcher(&out), S_OK);
  auto given = XALVar<XALILUMBubbleResultFetcher>::Adopt(out);
  EXPECT_EQ(given.get(), fetcher.get());
  EXPECT_EQ(fetcher->GetRefCount(), 3u);  // ours, the decoration's, the given one
  given = nullptr;
  // Setting null drops the decoration's reference; with the given one already released, only the
  // test's remains.
  deco->SetResultFetcher(nullptr);
  EXPECT_EQ(fetcher->GetRefCount(), 1u);
}

TEST(QueryDeco, ResultsAndShownObjectsAreCopies) {
  lumotest::BubbleScope bubble;
  bubble.AddResult({{"PLM_ExternalID", "A"}});
  bubble.AddNull();
  bubble.AddOpaque();
  bubble.Commit();
  lumotest::RecordingDeco& deco = bubble.Deco();
  deco.PrepareResults();
  EXPECT_EQ(deco.PrepareCount(), 1);
  EXPECT_EQ(lumotest::Names(deco.GetResults()),
            (std::vector<std::string>{"A", "(null)", "(opaque)"}));

  XALListValXALBaseUnknown_var shown;
  shown.Append(deco.GetResults()[1]);
  deco.SetShownObjects(shown);
  // The decoration must still show "A" after the caller's list is emptied, which proves it did not
  // merely refer to that list.
  shown.RemoveAll();
  EXPECT_EQ(bubble.ShownMembers(), (std::vector<std::string>{"A"}));
}

}  // namespace
