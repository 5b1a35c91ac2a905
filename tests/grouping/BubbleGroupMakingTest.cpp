// The group-title rule and the group-making step.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "grouping/BubbleGroupMaking.h"
#include "tests/grouping/GroupingFixture.h"
#include "tests/support/MockBubble.h"

namespace {

using lumotest::Utf8;
using testing::_;
using testing::Pointee;

// Checks how a group gets its title and how a group is built from a list of objects. The title
// depends on whether there is a span key and a second value. The group-making step has the
// decoration create the group, gives it the objects, asks for the shown limit, fills the shown
// list and sets the title. The results are checked with the bubble's own decoration, the order of
// calls and the reference counts with mocks.
class GroupTitleTest : public lumotest::GroupingTest {};

TEST_F(GroupTitleTest, FollowsTheSpanKeyAndTheSecondValue) {
  struct Case {
    const char* span;
    const char* attribute;
    const char* value;
    const char* second;
    const char* expected;
  };
  // A span key with a second value picks the span message, a span key alone the attribute's
  // message. Without a span key the second value is dropped: "V1" and "V3" give "South_Version:
  // V1".
  const Case cases[] = {
      {"South_VersionMs", "South_Version", "V1", "V3", "Versions V1 to V3"},
      {"South_VersionMs", "South_Version", "V1", "", "Version: V1"},
      {"South_VersionMs", "South_Version", "", "", "Version: (empty)"},
      // The empty value with a second value still takes the span message.
      {"South_VersionMs", "South_Version", "", "V3", "Versions  to V3"},
      // Without a span key the attribute key is the text itself.
      {"", "South_Version", "V1", "V3", "South_Version: V1"},
      {"", "South_Version", "", "", "South_Version: "},
      {"", "Custom label", "x", "", "Custom label: x"},
      // Keys the catalog lacks give empty texts.
      {"Missing_Ms", "Missing", "V1", "V2", "V2"},
      {"Missing_Ms", "Missing", "V1", "", ": V1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.span << "\" \"" << c.attribute << "\" \"" << c.value
                                    << "\" \"" << c.second << '"');
    EXPECT_EQ(Utf8(lumgroup::GroupTitle({XALString(c.span), XALString(c.attribute)},
                                        XALUnicodeString(c.value), XALUnicodeString(c.second))),
              c.expected);
  }
}

class MakeBubbleGroupTest : public lumotest::GroupingTest {
 protected:
  XALListValXALBaseUnknown_var Objects(int count) {
    bubble.AddNumbered(count);
    // Read before Commit, so that the list holds what was just added; the mock test calls this
    // twice and expects 20 objects both times.
    XALListValXALBaseUnknown_var objects = bubble.Pending();
    bubble.Commit();
    return objects;
  }
};

TEST_F(MakeBubbleGroupTest, HoldsEveryObjectAndShowsUpToTheLimit) {
  struct Case {
    int objects;
    int limit;  // negative: the decoration leaves the preset 15
    int shown;
  };
  // Zero is a real limit and shows nothing, a negative one such as -7 leaves the preset 15, and a
  // limit above the count shows what there is: 3 objects with limit 40 show 3.
  const Case cases[] = {{20, -1, 15}, {10, -1, 10}, {15, -1, 15}, {1, -1, 1},
                        {20, 4, 4},   {20, 0, 0},   {20, -7, 15}, {3, 40, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.objects << " objects, limit " << c.limit);
    lumotest::BubbleScope scope;
    scope.Deco().SetShownObjectLimit(c.limit);
    scope.AddNumbered(c.objects);
    const XALListValXALBaseUnknown_var objects = scope.Pending();
    XALListValXALBaseUnknown_var groups;
    EXPECT_EQ(MakeBubbleGroup("South_VersionMs", "South_Version", XALUnicodeString("R01"),
                              XALUnicodeString(), &scope.Deco(), groups, objects),
              S_OK);
    ASSERT_EQ(groups.Size(), 1);
    auto* group = dynamic_cast<lumref::BubbleGroup*>(groups[1].get());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Count(), c.objects);
    EXPECT_EQ(group->Flag(), 1);
    EXPECT_EQ(lumotest::Names(group->Objects()), lumotest::Names(objects));
    std::vector<std::string> expectedShown = lumotest::Names(objects);
    // Cutting the full list checks that the shown objects are the first ones, in their order.
    expectedShown.resize(static_cast<std::size_t>(c.shown));
    EXPECT_EQ(lumotest::Names(group->ShownObjects()), expectedShown);
    EXPECT_EQ(Utf8(group->Title()), "Version: R01");
    scope.Deco().SetShownObjectLimit(-1);
  }
}

TEST_F(MakeBubbleGroupTest, RefusesWithoutDecorationObjectsOrGroup) {
  XALListValXALBaseUnknown_var objects = Objects(3);
  XALListValXALBaseUnknown_var groups;
  const XALUnicodeString none;
  EXPECT_EQ(MakeBubbleGroup("", "K", none, none, nullptr, groups, objects), E_FAIL);
  EXPECT_EQ(
      MakeBubbleGroup("", "K", none, none, &bubble.Deco(), groups, XALListValXALBaseUnknown_var()),
      E_FAIL);
  // Set after the first two calls, so that those fail for the null decoration and the empty list
  // and not for this refusal.
  bubble.Deco().SetRefuseGroups(true);
  EXPECT_EQ(MakeBubbleGroup("", "K", none, none, &bubble.Deco(), groups, objects), E_FAIL);
  EXPECT_EQ(groups.Size(), 0);
  EXPECT_EQ(bubble.Deco().CreatedGroupCount(), 0);
}

// A group that cannot give its XALBaseUnknown handle is titled, not listed.
class HandlelessGroup : public lumotest::MockBubbleGroup {
 public:
  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (iid == CLSID_XALBaseUnknown) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    return MockBubbleGroup::QueryInterface(iid, out);
  }
  using XALBaseUnknown::QueryInterface;

 protected:
  ~HandlelessGroup() override = default;
};

TEST_F(MakeBubbleGroupTest, CallsTheGroupInOrderAndSkipsAGroupWithoutHandle) {
  for (bool handleless : {false, true}) {
    SCOPED_TRACE(handleless ? "group without handle" : "plain group");
    XALListValXALBaseUnknown_var objects = Objects(20);
    auto deco = lumotest::MakeNiceMock<lumotest::MockQueryDeco>();
    auto group =
        handleless
            ? lumotest::MakeMockAs<lumotest::MockBubbleGroup, testing::NiceMock<HandlelessGroup>>()
            : lumotest::MakeNiceMock<lumotest::MockBubbleGroup>();
    {
      // Expectations made while this object lives must be met in the order written; the block ends
      // its life before the call under test.
      testing::InSequence order;
      EXPECT_CALL(*deco, CreateGroup(_, 20, Pointee(1)))
          .WillOnce([&](XALILUMBubbleGroup** out, int, const byte*) {
            // The out parameter hands over a reference, as COM does, which the code under test has
            // to release. Otherwise the counts checked at the end would be one too high.
            group->AddRef();
            *out = group.get();
            return S_OK;
          });
      EXPECT_CALL(*group, SetObjects(_));
      // The limit arrives preset to 15 and the mock leaves it untouched, which is why 15 of the 20
      // objects are shown.
      EXPECT_CALL(*deco, GetShownObjectLimit(_)).WillOnce([](int& limit) {
        EXPECT_EQ(limit, 15);
        return S_OK;
      });
      EXPECT_CALL(*group, SetShownObjects(_));
      EXPECT_CALL(*group, SetTitle(_));
    }
    XALListValXALBaseUnknown_var groups;
    // A missing handle is no failure: S_OK comes back and the title is set in both rounds, while
    // the group list stays empty in the second.
    EXPECT_EQ(MakeBubbleGroup("South_VersionMs", "South_Version", XALUnicodeString("A"),
                              XALUnicodeString("B"), deco.get(), groups, objects),
              S_OK);
    EXPECT_EQ(Utf8(group->title), "Versions A to B");
    EXPECT_EQ(group->shown.Size(), 15);
    EXPECT_EQ(group->objects.Size(), 20);
    EXPECT_EQ(groups.Size(), handleless ? 0 : 1);
    // Only this test and the group list hold references.
    EXPECT_EQ(group->GetRefCount(), handleless ? 1u : 2u);
  }
}

}  // namespace
