// The text rendering of the bubble that the demo prints.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "reference/bubble/LUMBubbleReference.h"
#include "tests/support/BubbleFixture.h"
#include "tests/support/MockBubble.h"

namespace {

// Pins down, line by line, the text that RenderBubble gives for a grouped bubble, an ungrouped one
// with an overflow group, one fed by a fetcher, a foreign decoration and a null pointer. The first
// three tests fill a BubbleScope, commit it and then set the groups or shown objects on its
// decoration before rendering. Slice cuts ranges out of a result list, and AddGroup uses it to
// show only the front part of a group, so the expected counts follow from the ranges passed in.
XALListValXALBaseUnknown_var Slice(const XALListValXALBaseUnknown_var& list, int from, int to) {
  XALListValXALBaseUnknown_var slice;
  // Positions start at 1 and both ends are included, so Slice(r, 4, 4) gives one object. An end
  // past the list stops at its size.
  for (int i = from; i <= to && i <= list.Size(); ++i) slice.Append(list[i]);
  return slice;
}

/// A group made by the decoration, titled, holding `objects` and showing
/// the first `shown` of them, appended to `groups`.
void AddGroup(lumotest::RecordingDeco& deco, XALListValXALBaseUnknown_var& groups, const char* title,
              const XALListValXALBaseUnknown_var& objects, int shown) {
  const byte flag = 1;
  XALVar<XALILUMBubbleGroup> group;
  // A failed ASSERT leaves only this helper, not the test that called it; the group is then
  // missing from `groups`.
  ASSERT_EQ(deco.CreateGroup(group.Put(), objects.Size(), &flag), S_OK);
  group->SetTitle(XALUnicodeString(title));
  group->SetObjects(objects);
  group->SetShownObjects(Slice(objects, 1, shown));
  groups.Append(XALBaseUnknown_var::Query(group.get()));
}

TEST(RenderBubble, GroupedBubble) {
  lumotest::BubbleScope bubble;
  // The six results take positions 1 to 6 in this order, and the slices below rely on it: three
  // named, one null, one opaque, one without a name.
  bubble.AddResult({{"PLM_ExternalID", "P-1"}});
  bubble.AddResult({{"PLM_ExternalID", "P-2"}});
  bubble.AddResult({{"PLM_ExternalID", "P-3"}});
  bubble.AddNull();
  bubble.AddOpaque();
  bubble.AddResult({{"V_version", "C"}});  // no name
  bubble.Commit();
  lumotest::RecordingDeco& deco = bubble.Deco();
  deco.SetTitle(XALUnicodeString("Pièces"));
  const XALListValXALBaseUnknown_var& r = deco.GetResults();

  XALListValXALBaseUnknown_var groups;
  // Three objects with two shown make the "(1 more)" line; the next group has one object, for the
  // singular "object", and the last an empty title, for "(untitled)".
  AddGroup(deco, groups, "Version: A", Slice(r, 1, 3), 2);
  AddGroup(deco, groups, "Version: B", Slice(r, 4, 4), 1);
  AddGroup(deco, groups, "", Slice(r, 5, 6), 2);
  deco.SetGroups(groups);

  EXPECT_EQ(lumref::RenderBubble(&deco),
            "Bubble: Pièces\n"
            "[Version: A] (3 objects)\n"
            "  P-1\n"
            "  P-2\n"
            "  ... (1 more)\n"
            "[Version: B] (1 object)\n"
            "  (null)\n"
            "[(untitled)] (2 objects)\n"
            "  (no attributes)\n"
            "  (unnamed)\n");
  // Drawing reads no attribute through the interface.
  EXPECT_EQ(lumotest::ResultReads(), 0);
}

TEST(RenderBubble, UngroupedBubbleWithItsOverflowGroup) {
  lumotest::BubbleScope bubble;
  bubble.AddNumbered(40);
  bubble.Commit();
  lumotest::RecordingDeco& deco = bubble.Deco();
  const XALListValXALBaseUnknown_var& r = deco.GetResults();
  const byte overflowFlag = 0;
  XALVar<XALILUMBubbleGroup> overflow;
  ASSERT_EQ(deco.CreateGroup(overflow.Put(), 40, &overflowFlag), S_OK);
  overflow->SetObjects(r);
  // Positions 16 to 18 do not overlap the decoration's own 1 to 3, so the names tell which list
  // each section was drawn from.
  overflow->SetShownObjects(Slice(r, 16, 18));
  deco.SetShownObjects(Slice(r, 1, 3));

  EXPECT_EQ(lumref::RenderBubble(&deco),
            "Bubble: (no caption)\n"
            "Results: 3 of 40 shown\n"
            "  R01\n"
            "  R02\n"
            "  R03\n"
            "Overflow: 40 objects, 3 shown\n"
            "  R16\n"
            "  R17\n"
            "  R18\n");
}

TEST(RenderBubble, CountsTheFetchersResultsAndKeepsEachNameOnOneLine) {
  lumotest::BubbleScope bubble;
  lumotest::RecordingFetcher& fetcher = bubble.UseFetcher();
  bubble.AddResult({{"PLM_ExternalID", "two\nlines"}});
  bubble.AddNumbered(4);
  bubble.Commit();
  XALListValXALBaseUnknown_var shown;
  // Position 1 is the result whose name has a line break, which the text must show as a space.
  shown.Append(fetcher.Results()[1]);
  bubble.Deco().SetShownObjects(shown);

  // The total of 5 is the one result added by name plus four numbered ones.
  EXPECT_EQ(lumref::RenderBubble(&bubble.Deco()),
            "Bubble: (no caption)\n"
            "Results: 1 of 5 shown\n"
            "  two lines\n");
  EXPECT_TRUE(fetcher.Calls().empty());  // drawing asked the fetcher nothing
}

TEST(RenderBubble, ForeignDecorationGivesItsCaptionOnly) {
  // A strict mock fails the test on any call without an expectation, so asking for more than the
  // title would show up here.
  auto mock = lumotest::MakeStrictMock<lumotest::MockQueryDeco>();
  ASSERT_TRUE(mock);
  EXPECT_CALL(*mock, GetTitle(testing::_)).WillOnce([](XALUnicodeString& title) {
    title = XALUnicodeString("Mocked");
    return S_OK;
  });
  EXPECT_EQ(lumref::RenderBubble(mock.get()), "Bubble: Mocked\n");
  EXPECT_EQ(lumref::RenderBubble(nullptr), "Bubble: (none)\n");
}

}  // namespace
