// Grouping by date on the reference bubble: the five buckets to the second,
// undated objects, and dates past 2038.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "grouping/DateBuckets.h"
#include "grouping/Groupings.h"
#include "grouping/ResultSort.h"
#include "tests/grouping/GroupingFixture.h"

namespace {

using Strings = std::vector<std::string>;
using Members = std::vector<Strings>;

constexpr const char* kAttr = "C_modified";
constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 86400;
// 2033-05-18, and 2100-01-01: well past the end of 32-bit seconds.
constexpr std::int64_t kNow = 2000000000;
// Above 2147483647, the largest signed 32-bit value, so a date or boundary narrowed to that type
// on the way would land in the wrong bucket.
constexpr std::int64_t kNowPast2038 = 4102444800;

// A date given as an offset from now, or as a text of its own.
struct Date {
  // Both constructors are implicit so that a table can mix numbers and texts in one list. A
  // literal 0 fits either of them, as a number or as a null pointer, and does not compile; the
  // tables write std::int64_t{0} for exactly now.
  Date(std::int64_t offset) : text(), offset(offset) {}  // NOLINT: the tables read better
  // Copies the characters, so a row may pass the c_str() of a temporary string. An empty text
  // would count as no text at all, and Commit would then use the offset.
  Date(const char* text) : text(text), offset(0) {}      // NOLINT
  std::string text;
  std::int64_t offset;
};

// Runs GroupByDate over committed results with the clock held at kNow. A test commits its dates
// first, then calls Group, then reads titles and members back from the bubble scope.
class GroupByDateTest : public lumotest::GroupingTest {
 protected:
  // The defaults are the keys of the standard modified date. Tests for a custom attribute pass an
  // empty keyA and the attribute's title as keyB.
  HRESULT Group(const char* attr = kAttr, const char* keyA = "West_Modified",
                const char* keyB = "West_DateModified") {
    auto entry = lumotest::MakeEntry(attr, XALLUMValueDate);
    const HRESULT result = GroupByDate(*entry, attr, keyA, keyB);
    // Checked whether the grouping succeeded or failed: no sort context may outlive the call. It
    // is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(lumgroup::SortContext(), nullptr);
    return result;
  }
  // Results named D1, D2, ... in the order given, in `scope` (the fixture's
  // bubble when not given).
  void Commit(lumotest::BubbleScope& scope, const std::vector<Date>& dates,
              std::int64_t now = kNow, const char* attr = kAttr) {
    int i = 0;
    for (const Date& date : dates) {
      // A text goes in verbatim, which is how undated values such as "0" or "not a date" get
      // there. An offset becomes absolute seconds: -10 from kNow gives "1999999990".
      const std::string value = date.text.empty() ? std::to_string(now + date.offset) : date.text;
      const std::string name = "D" + std::to_string(++i);
      scope.AddResult({{attr, value.c_str()}, {"PLM_ExternalID", name.c_str()}});
    }
    scope.Commit();
  }
  // `now` only shapes the values written, it does not move the clock. A test that passes another
  // one must also call clock.Set, or the offsets no longer match the buckets.
  void Commit(const std::vector<Date>& dates, std::int64_t now = kNow, const char* attr = kAttr) {
    Commit(bubble, dates, now, attr);
  }

  lumotest::FixedClock clock{kNow};
};

// Each limit is tried on its last second inside and the first one outside: 3600 seconds ago is
// still the last hour, 3601 is already the last day.
TEST_F(GroupByDateTest, EveryBoundaryHoldsToTheSecond) {
  struct Case {
    std::int64_t offset;
    const char* title;
  };
  const Case cases[] = {
      {100, "Last hour"},  // after now: the newest of all
      {0, "Last hour"},
      {-kHour, "Last hour"},
      {-kHour - 1, "Last day"},
      {-kDay, "Last day"},
      {-kDay - 1, "Last week"},
      {-7 * kDay, "Last week"},
      {-7 * kDay - 1, "Last 30 days"},
      {-30 * kDay, "Last 30 days"},
      {-30 * kDay - 1, "Older"},
  };
  for (std::int64_t now : {kNow, kNowPast2038}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "now " << now << ", offset " << c.offset);
      lumotest::BubbleScope scope;
      // Must precede Group, since the buckets are counted back from the clock's time and the
      // values below from the same `now`.
      clock.Set(now);
      const std::string value = std::to_string(now + c.offset);
      scope.AddResult({{kAttr, value.c_str()}});
      // A second result with the same date, because a single result is not grouped at all and
      // Group would return E_FAIL.
      scope.AddResult({{kAttr, value.c_str()}});
      scope.Commit();
      ASSERT_EQ(Group(), S_OK);
      EXPECT_EQ(scope.GroupTitles(), (Strings{c.title}));
      // An ASSERT, since the next line indexes the first group. These results have no
      // PLM_ExternalID, so the members are read by the date attribute.
      ASSERT_EQ(scope.GroupMembers(kAttr).size(), 1u);
      EXPECT_EQ(scope.GroupMembers(kAttr)[0].size(), 2u);
    }
  }
}

TEST_F(GroupByDateTest, BucketsComeInOrderAndEveryObjectFindsOne) {
  // 365 days of 86400 seconds, the first second of 1971 in UTC. The value one below it counts as
  // undated, this one as a real date that falls in the oldest bucket.
  const std::int64_t firstOf1971 = 31536000;
  struct Case {
    const char* name;
    std::vector<Date> dates;
    Strings titles;
    Members members;
  };
  // Titles exist only for buckets with members. When the first four buckets are all filled,
  // undated objects have no empty one to take and end up in the last, under "Older", even if no
  // dated object is that old.
  const Case cases[] = {
      {"all within the hour", {-10, -20, -30}, {"Last hour"}, {{"D1", "D2", "D3"}}},
      {"an empty bucket shifts no label",
       {-10, -2 * kDay},
       {"Last hour", "Last week"},
       {{"D1"}, {"D2"}}},
      {"every age, newest first",
       {-40 * kDay, -10, -3 * kDay, -7200, -10 * kDay},
       {"Last hour", "Last day", "Last week", "Last 30 days", "Older"},
       {{"D2"}, {"D4"}, {"D3"}, {"D5"}, {"D1"}}},
      {"all older than thirty days", {-31 * kDay, -90 * kDay}, {"Older"}, {{"D1", "D2"}}},
      {"after now joins the first bucket",
       {-2 * kDay, 500, -10},
       {"Last hour", "Last week"},
       {{"D2", "D3"}, {"D1"}}},
      {"a single object left for the remainder",
       {-10, -40 * kDay},
       {"Last hour", "Older"},
       {{"D1"}, {"D2"}}},
      // Undated objects take the place of the first empty bucket; the dated
      // ones after it still reach their buckets.
      {"undated before a dated bucket",
       {"0", -2 * kDay, "not a date"},
       {"Other", "Last week"},
       {{"D1", "D3"}, {"D2"}}},
      {"undated and old", {-40 * kDay, "0"}, {"Other", "Older"}, {{"D2"}, {"D1"}}},
      {"undated when every bucket has members",
       {-10, "0", -7200, -3 * kDay, "-5", -10 * kDay},
       {"Last hour", "Last day", "Last week", "Last 30 days", "Older"},
       {{"D1"}, {"D3"}, {"D4"}, {"D6"}, {"D2", "D5"}}},
      {"the last second of 1970 is undated",
       {-10, std::to_string(firstOf1971 - 1).c_str(), std::to_string(firstOf1971).c_str()},
       {"Last hour", "Other", "Older"},
       {{"D1"}, {"D2"}, {"D3"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lumotest::BubbleScope scope;
    Commit(scope, c.dates);
    ASSERT_EQ(Group(), S_OK);
    EXPECT_EQ(scope.GroupTitles(), c.titles);
    EXPECT_EQ(scope.GroupMembers(), c.members);
  }
}

// D3 is undated and takes the empty second bucket as "Other". The opaque and null entries do not
// join it: they are left for the last bucket.
TEST_F(GroupByDateTest, ObjectsWithoutADateGoToTheRemainder) {
  bubble.AddResult({{kAttr, std::to_string(kNow - 10).c_str()}, {"PLM_ExternalID", "D1"}});
  bubble.AddOpaque();
  bubble.AddResult({{"PLM_ExternalID", "D3"}});  // no date attribute: undated
  bubble.AddNull();
  bubble.Commit();
  ASSERT_EQ(Group(), S_OK);
  EXPECT_EQ(bubble.GroupTitles(), (Strings{"Last hour", "Other", "Older"}));
  EXPECT_EQ(bubble.GroupMembers(), (Members{{"D1"}, {"D3"}, {"(opaque)", "(null)"}}));
}

TEST_F(GroupByDateTest, LabelsStayAtTheirBucket) {
  struct Case {
    const char* name;
    std::vector<std::string> removed;
    const char* keyA;
    const char* keyB;
    Strings titles;
  };
  // A missing label must show as a gap in its own place. If the labels closed up instead, the
  // objects from two hours ago would appear under "Last week".
  const Case cases[] = {
      {"own labels",
       {},
       "West_Modified",
       "West_DateModified",
       {"Last hour", "Last day", "Last week"}},
      {"the second label missing",
       {"West_DateModified2"},
       "West_Modified",
       "West_DateModified",
       {"Last hour", "Modified: (empty)", "Last week"}},
      {"a custom date attribute",
       {},
       "",
       "Review",
       {"Review: last hour", "Review: last day", "Review: last week"}},
      {"a custom date attribute, one generic label missing",
       {"CreatedDateModified1"},
       "",
       "Review",
       {"Review: ", "Review: last day", "Review: last week"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew for each case, so that a label removed by one case is back for the next.
    catalogs.Write(lumotest::kGroupingCatalogName, lumotest::EditedCatalogText(c.removed));
    lumotest::BubbleScope scope;
    // One date for each of the first three buckets, so the titles read back are those of labels 1,
    // 2 and 3. The list type is spelled out because -10 is an int and the others are 64-bit, which
    // leaves nothing to deduce.
    for (std::int64_t offset : std::initializer_list<std::int64_t>{-10, -2 * kHour, -3 * kDay}) {
      const std::string value = std::to_string(kNow + offset);
      scope.AddResult({{kAttr, value.c_str()}});
    }
    scope.Commit();
    ASSERT_EQ(Group(kAttr, c.keyA, c.keyB), S_OK);
    EXPECT_EQ(scope.GroupTitles(), c.titles);
  }
}

// Label 0 is optional, and its presence alone decides whether dates after now split off. Exactly
// now is not after now: offset 0 stays in the last hour.
TEST_F(GroupByDateTest, AFutureLabelGivesTheDatesAfterNowABucketOfTheirOwn) {
  const std::string own = "West_DateModified0 = In the future\n";
  const std::string generic = "CreatedDateModified0 = {1}: in the future\n";
  struct Case {
    const char* name;
    std::string added;
    const char* keyB;
    std::vector<Date> dates;
    Strings titles;
    Members members;
  };
  // Within a group the members come newest first, not in the order added: offsets 500, -10 and 1
  // are D2, D3 and D4 and come out as D2, D4, D3.
  const Case cases[] = {
      {"no label: after now joins the first bucket",
       "",
       "West_DateModified",
       {-2 * kDay, 500, -10, 1},
       {"Last hour", "Last week"},
       {{"D2", "D4", "D3"}, {"D1"}}},
      {"own label",
       own,
       "West_DateModified",
       {-2 * kDay, 500, -10, 1, std::int64_t{0}},
       {"In the future", "Last hour", "Last week"},
       {{"D2", "D4"}, {"D5", "D3"}, {"D1"}}},
      {"own label, nothing after now", own, "West_DateModified", {-10, -2 * kDay},
       {"Last hour", "Last week"}, {{"D1"}, {"D2"}}},
      {"own label, only dates after now", own, "West_DateModified", {50 * kDay, 1},
       {"In the future"}, {{"D1", "D2"}}},
      {"own label, the first buckets empty",
       own,
       "West_DateModified",
       {-40 * kDay, 10, "0"},
       {"In the future", "Other", "Older"},
       {{"D2"}, {"D3"}, {"D1"}}},
      {"the generic label is for custom attributes only",
       generic,
       "West_DateModified",
       {5, -10},
       {"Last hour"},
       {{"D1", "D2"}}},
      {"custom attribute, generic label", generic, "Review", {5, -10},
       {"Review: in the future", "Review: last hour"}, {{"D1"}, {"D2"}}},
      {"custom attribute, no generic label", own, "Review", {5, -10}, {"Review: last hour"},
       {{"D1", "D2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    catalogs.Write(lumotest::kGroupingCatalogName, lumotest::EditedCatalogText({}, c.added));
    lumotest::BubbleScope scope;
    Commit(scope, c.dates);
    // Comparing with a std::string compares the characters; two char pointers would compare
    // addresses.
    const bool custom = c.keyB == std::string("Review");
    ASSERT_EQ(Group(kAttr, custom ? "" : "West_Modified", c.keyB), S_OK);
    EXPECT_EQ(scope.GroupTitles(), c.titles);
    EXPECT_EQ(scope.GroupMembers(), c.members);
  }
}

TEST_F(GroupByDateTest, BundledCatalogsPerLanguageForDatesAfterNow) {
  struct Case {
    const char* language;
    Strings titles;
  };
  // One title for English means that its catalog gives no label for the future, so both dates
  // share the last hour; French and German keep them apart.
  const Case cases[] = {
      {"en", {"Modified in the last hour"}},
      {"fr", {"Modifi\xc3\xa9 dans le futur", "Modifi\xc3\xa9 dans la derni\xc3\xa8re heure"}},
      {"de", {"In der Zukunft ge\xc3\xa4ndert", "In der letzten Stunde ge\xc3\xa4ndert"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    lumotest::TempCatalog bundled;
    bundled.CopyBundled(lumotest::kGroupingCatalogName, c.language);
    bundled.SetLanguage(c.language);
    lumotest::BubbleScope scope;
    for (std::int64_t offset : {std::int64_t{3600}, std::int64_t{-10}})
      scope.AddResult({{kAttr, std::to_string(kNow + offset).c_str()}});
    scope.Commit();
    ASSERT_EQ(Group(), S_OK);
    EXPECT_EQ(scope.GroupTitles(), c.titles);
  }
}

// A first grouping succeeds, and the two failures after it must leave its titles and counts
// untouched.
TEST_F(GroupByDateTest, NothingToGroupLeavesTheBubbleAsItWas) {
  Commit({-10, -20});
  ASSERT_EQ(Group(), S_OK);
  const Strings before = bubble.GroupTitles();
  for (bool refuse : {false, true}) {
    SCOPED_TRACE(refuse ? "the decoration makes no group" : "one result");
    // The refusing case gets two dates, enough to group, so that its failure comes from the
    // decoration and not from the number of results.
    Commit(refuse ? std::vector<Date>{-10, -2 * kDay} : std::vector<Date>{-10});
    bubble.Deco().SetRefuseGroups(refuse);
    EXPECT_EQ(Group(), E_FAIL);
    bubble.Deco().SetRefuseGroups(false);
    EXPECT_EQ(bubble.GroupTitles(), before);
    // Still 1, from the successful grouping at the start: a failed one neither marks the
    // decoration modified nor refreshes.
    EXPECT_EQ(bubble.Deco().ModifiedCount(), 1);
    EXPECT_EQ(lumotest::RefreshCount(), 1);
  }
}

// Calls BuildDateBuckets directly and without the fixture, so it needs a catalog and a clock of
// its own, both in place before the call.
TEST(BuildDateBuckets, WritesSixtyFourBitBoundariesAndPositionalLabels) {
  lumotest::TempCatalog catalogs;
  catalogs.Write(lumotest::kGroupingCatalogName,
                 lumotest::EditedCatalogText({"West_DateModified4"}));
  lumotest::FixedClock clock(kNowPast2038);
  XALListValXALUnicodeString starts;
  XALListValXALUnicodeString ends;
  XALListValXALUnicodeString labels;
  BuildDateBuckets("West_DateModified", starts, ends, labels);
  auto texts = [](const XALListValXALUnicodeString& list) {
    // These lists are indexed from 1 up to and including Size().
    Strings result;
    for (int i = 1; i <= list.Size(); ++i) result.push_back(lumotest::Utf8(list[i]));
    return result;
  };
  auto at = [](std::int64_t offset) { return std::to_string(kNowPast2038 + offset); };
  // In the first four buckets the start is the oldest second and the end the newest. The last one
  // runs the other way: it starts at its newest second, and its empty end leaves it open towards
  // the past.
  EXPECT_EQ(texts(starts),
            (Strings{at(-kHour), at(-kDay), at(-7 * kDay), at(-30 * kDay), at(-30 * kDay - 1)}));
  // Each end lies one second before the start of the bucket above it, 4102441199 after 4102441200,
  // so no second is in two buckets or in none.
  EXPECT_EQ(texts(ends), (Strings{at(0), at(-kHour - 1), at(-kDay - 1), at(-7 * kDay - 1), ""}));
  // The removed fourth label leaves an empty text in its place, which keeps "Older" fifth, level
  // with its boundaries.
  EXPECT_EQ(texts(labels), (Strings{"Last hour", "Last day", "Last week", "", "Older"}));
}

}  // namespace
