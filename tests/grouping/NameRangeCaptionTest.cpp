// The caption and name-range flag of a name-range grouping last as long as
// that grouping shows: the next grouping or reset gives back what the
// decoration had before, and a decoration below still cuts chunks meanwhile.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "grouping/Groupings.h"
#include "legend/BubbleResults.h"
#include "tests/grouping/GroupingFixture.h"

namespace {

using Strings = std::vector<std::string>;

constexpr const char* kName = "PLM_ExternalID";
constexpr std::int64_t kNow = 1717243200;

class NameRangeCaptionTest : public lumotest::GroupingTest {
 protected:
  // Six results with a name, a version, a modification date and a lock user,
  // in `scope`'s current decoration.
  static void Fill(lumotest::BubbleScope& scope) {
    const char* names[] = {"alpha", "Beta", "delta", "Xylo", "Zeta", "omega"};
    int i = 0;
    for (const char* name : names) {
      const std::string modified = std::to_string(kNow - 1000 * 1000 * i);
      scope.AddResult({{kName, name},
                       {"V_version", i % 2 ? "A" : "B"},
                       {"C_modified", modified.c_str()},
                       {"LOCKUSER", i % 3 ? "" : "smith"}});
      ++i;
    }
    scope.Commit();
  }
  static HRESULT ByName() {
    auto entry = lumotest::MakeEntry(kName, XALLUMValueText);
    return GroupByNameRange(*entry, kName, "All_NameMs", "All_Name");
  }

  lumotest::FixedClock clock{kNow};
};

TEST_F(NameRangeCaptionTest, TheNextGroupingOrResetGivesBackTheCaptionAndFlagFromBefore) {
  auto entry = [](const char* attr, short kind) { return lumotest::MakeEntry(attr, kind); };
  struct Case {
    const char* name;
    byte flagBefore;  // the host's flag before the name-range grouping
    std::function<HRESULT()> next;
    const char* caption;  // afterwards
    byte flag;
  };
  const Case cases[] = {
      {"by value", 0,
       [&] {
         byte one = 1;
         return GroupByValue(*entry("V_version", XALLUMValueText), "V_version", "South_VersionMs",
                             "South_Version", one, one);
       },
       "Search", 0},
      {"by date", 0,
       [&] {
         return GroupByDate(*entry("C_modified", XALLUMValueDate), "C_modified", "West_Modified",
                            "West_DateModified");
       },
       "Search", 0},
      {"by lock", 0,
       [&] {
         return GroupByLockStatus(*entry("LOCKUSER", XALLUMValueText), "LOCKUSER",
                                  "North_LockMes", "North_LockStatus");
       },
       "Search", 0},
      {"reset", 0, [&] { return ResetGrouping(*entry(kName, XALLUMValueText)); }, "Search", 0},
      {"by name again, then reset", 0,
       [&] {
         EXPECT_EQ(ByName(), S_OK);
         EXPECT_EQ(lumotest::Utf8(bubble.Deco().Title()), "Grouped by Name");
         return ResetGrouping(*entry(kName, XALLUMValueText));
       },
       "Search", 0},
      {"reset of a decoration the host had flagged", 1,
       [&] { return ResetGrouping(*entry(kName, XALLUMValueText)); }, "Search", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bubble.Deco().SetTitle(XALUnicodeString("Search"));
    bubble.Deco().SetGroupedByNameRange(c.flagBefore);
    Fill(bubble);
    ASSERT_EQ(ByName(), S_OK);
    EXPECT_EQ(lumotest::Utf8(bubble.Deco().Title()), "Grouped by Name");
    EXPECT_EQ(bubble.Deco().IsGroupedByNameRange(), 1);
    ASSERT_EQ(c.next(), S_OK);
    EXPECT_EQ(lumotest::Utf8(bubble.Deco().Title()), c.caption);
    EXPECT_EQ(bubble.Deco().IsGroupedByNameRange(), c.flag);
  }
}

TEST_F(NameRangeCaptionTest, OnlyWhatTheNameRangesWroteIsUndone) {
  Fill(bubble);
  bubble.Deco().SetTitle(XALUnicodeString("Search"));
  ASSERT_EQ(ByName(), S_OK);

  // A grouping that fails hands nothing over: the name ranges still show.
  bubble.Deco().SetRefuseGroups(true);
  byte one = 1;
  EXPECT_EQ(GroupByValue(*lumotest::MakeEntry("V_version", XALLUMValueText), "V_version",
                         "South_VersionMs", "South_Version", one, one),
            E_FAIL);
  bubble.Deco().SetRefuseGroups(false);
  EXPECT_EQ(lumotest::Utf8(bubble.Deco().Title()), "Grouped by Name");
  EXPECT_EQ(bubble.Deco().IsGroupedByNameRange(), 1);

  // A caption the host wrote since stays, and so does the flag.
  bubble.Deco().SetTitle(XALUnicodeString("Renamed by the host"));
  ASSERT_EQ(ResetGrouping(*lumotest::MakeEntry(kName, XALLUMValueText)), S_OK);
  EXPECT_EQ(lumotest::Utf8(bubble.Deco().Title()), "Renamed by the host");
  EXPECT_EQ(bubble.Deco().IsGroupedByNameRange(), 1);

  // Nothing is kept once it was given back or dropped: a second reset
  // changes nothing.
  bubble.Deco().SetTitle(XALUnicodeString("Grouped by Name"));
  ASSERT_EQ(ResetGrouping(*lumotest::MakeEntry(kName, XALLUMValueText)), S_OK);
  EXPECT_EQ(lumotest::Utf8(bubble.Deco().Title()), "Grouped by Name");
  EXPECT_EQ(bubble.Deco().IsGroupedByNameRange(), 1);

  // A caption longer than is kept (256 UTF-16 units) is not given back; one
  // of exactly that length is.
  for (const std::size_t length : {std::size_t{256}, std::size_t{257}}) {
    SCOPED_TRACE(length);
    const std::string longCaption(length, 'x');
    bubble.Deco().SetTitle(XALUnicodeString(longCaption.c_str()));
    bubble.Deco().SetGroupedByNameRange(0);
    ASSERT_EQ(ByName(), S_OK);
    ASSERT_EQ(ResetGrouping(*lumotest::MakeEntry(kName, XALLUMValueText)), S_OK);
    EXPECT_EQ(lumotest::Utf8(bubble.Deco().Title()),
              length <= 256 ? longCaption : std::string("Grouped by Name"));
    EXPECT_EQ(bubble.Deco().IsGroupedByNameRange(), length <= 256 ? 0 : 1);
  }
}

TEST_F(NameRangeCaptionTest, BelowNameRangesChunksAreCutOnlyWhileTheyShow) {
  Fill(bubble);
  bubble.Root().SetTitle(XALUnicodeString("Search"));
  ASSERT_EQ(ByName(), S_OK);
  const Strings ranges = bubble.GroupTitles();
  ASSERT_EQ(ranges, (Strings{"Name (A - C)", "Name (D - F)", "Other"}));

  lumref::QueryDeco& child = bubble.PushChild();
  Fill(bubble);
  ASSERT_EQ(ByName(), S_OK);
  EXPECT_NE(bubble.GroupTitles(), ranges);  // chunks of the sorted names
  EXPECT_EQ(bubble.GroupTitles().front(), "Names alpha to Beta");

  // The parent ungrouped: its caption comes back, and below it the name
  // ranges are cut again.
  bubble.View().SetCurrentQueryDeco(&bubble.Root());
  ASSERT_EQ(ResetGrouping(*lumotest::MakeEntry(kName, XALLUMValueText)), S_OK);
  EXPECT_EQ(lumotest::Utf8(bubble.Root().Title()), "Search");
  EXPECT_EQ(bubble.Root().IsGroupedByNameRange(), 0);
  bubble.View().SetCurrentQueryDeco(&child);
  ASSERT_EQ(ByName(), S_OK);
  EXPECT_EQ(bubble.GroupTitles(), ranges);
}

TEST_F(NameRangeCaptionTest, ManyDecorationsShowingNameRangesEachGetTheirOwnCaptionBack) {
  // More decorations than are remembered at once: the latest 16 get their own
  // caption back, and the older ones keep the name ranges' caption.
  Fill(bubble);
  const XALListValXALBaseUnknown_var results = bubble.Deco().GetResults();
  constexpr int kDecos = 20;
  constexpr int kRemembered = 16;
  std::vector<XALVar<lumref::QueryDeco>> decos;
  for (int i = 0; i < kDecos; ++i) {
    decos.push_back(XALVar<lumref::QueryDeco>::Adopt(lumref::QueryDeco::Create()));
    ASSERT_TRUE(decos.back());
    decos.back()->SetResults(results);
    decos.back()->SetTitle(XALUnicodeString(("Search " + std::to_string(i)).c_str()));
    bubble.View().SetCurrentQueryDeco(decos.back().get());
    ASSERT_EQ(ByName(), S_OK);
  }
  for (int i = kDecos - 1; i >= 0; --i) {
    SCOPED_TRACE(i);
    bubble.View().SetCurrentQueryDeco(decos[static_cast<std::size_t>(i)].get());
    ASSERT_EQ(ResetGrouping(*lumotest::MakeEntry(kName, XALLUMValueText)), S_OK);
    const bool remembered = i >= kDecos - kRemembered;
    EXPECT_EQ(lumotest::Utf8(decos[static_cast<std::size_t>(i)]->Title()),
              remembered ? "Search " + std::to_string(i) : std::string("Grouped by Name"));
    EXPECT_EQ(decos[static_cast<std::size_t>(i)]->IsGroupedByNameRange(), remembered ? 0 : 1);
  }
  bubble.View().SetCurrentQueryDeco(&bubble.Deco());
}

}  // namespace
