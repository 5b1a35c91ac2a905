// Activating a legend entry: the grouping each attribute code and custom kind
// runs, the reset of an active entry, and the legend state recorded in the
// decoration.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "grouping/Groupings.h"
#include "reference/host/XALHostControl.h"
#include "tests/legend/LegendTestSupport.h"
#include "tests/support/BubbleFixture.h"
#include "tests/support/CatalogFixture.h"
#include "tests/support/recorders/ComponentFailures.h"

namespace {

using lumotest::BubbleScope;
using lumotest::MakeFilterBubble;
using lumotest::MakeLegendEntry;

// The fixture's clock stands at this time and the result dates are counted back from it, so the
// date groups do not depend on the day the test runs.
constexpr std::int64_t kNow = 1'700'000'000;
// One result for each initial from A to Z. It is also more than the largest divisor used in
// FillResults, 17, so every remainder occurs.
constexpr int kResults = 26;
constexpr const char* kExtension = "LumoTestActivationExtension";

/// Every key a grouping may title with, each with a text of its own; the span
/// keys and the generic date labels take their parameter.
std::string ActivationCatalog() {
  // The two name ranges end at T, which leaves the initials U to Z outside both of them.
  std::string text =
      "EmptyString = (empty)\n"
      "Group = Grouped by {1}\n"
      "GroupByName_NameMs = Names \n"
      "GroupByName.Size = 2\n"
      "GroupByName.Limit_Start_1 = A\n"
      "GroupByName.Limit_End_1 = L\n"
      "GroupByName.Limit_Start_2 = M\n"
      "GroupByName.Limit_End_2 = T\n"
      "GroupByName.Limit_Other = Others\n"
      "North_Lock_No = Unlocked\n";
  // Each text contains its own key, so a grouping started with the wrong key gives a different
  // title and fails the comparison.
  for (const char* key : {"All_Name", "West_Modified", "West_DateModified", "West_Created",
                          "West_DateCreated", "South_Version", "South_Discipline", "South_Maturity",
                          "North_LockStatus", "North_User", "North_Organization"})
    text += std::string(key) + " = text of " + key + "\n";
  for (const char* key : {"All_NameMs", "South_VersionMs", "South_DisciplineMs", "South_MaturityMs",
                          "North_LockMes", "North_UserMes", "North_OrganizationMs"})
    text += std::string(key) + " = span of " + key + " from {1} to \n";
  // The bucket number is part of the text, and modified and created dates have separate texts, so
  // a mix-up of the two or of neighbouring buckets shows in the titles.
  for (int i = 1; i <= 5; ++i) {
    const std::string n = std::to_string(i);
    text += "West_DateModified" + n + " = modified bucket " + n + "\n";
    text += "West_DateCreated" + n + " = created bucket " + n + "\n";
    text += "CreatedDateModified" + n + " = {1}, bucket " + n + "\n";
  }
  return text;
}

/// 26 results whose attributes all differ, so that each grouping, and each
/// attribute a grouping reads, gives groups of its own. Each value attribute
/// has more than twelve values, so that the span keys title the merged groups.
void FillResults(BubbleScope& bubble) {
  for (int i = 1; i <= kResults; ++i) {
    const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
    // Result 1 is "Aname01" and result 26 is "Zname26", so the names are in alphabetical order as
    // they are added.
    const std::string name = std::string(1, static_cast<char>('A' + i - 1)) + "name" + n;
    // Each attribute has a divisor of its own, so grouping by the wrong one puts different results
    // together. The remainders give 14 versions, 15 disciplines, 13 maturities, 17 users and 16
    // organizations.
    const std::string version = "V" + std::to_string(i % 14);
    const std::string discipline = "D" + std::to_string(i % 15);
    const std::string maturity = "M" + std::to_string(i % 13);
    // Every third result has no lock user, 8 of the 26. The other 18 still cover all 14
    // remainders, so there are both unlocked results and more than twelve lock users.
    const std::string lock = i % 3 == 0 ? "" : "lock" + std::to_string(i % 14);
    const std::string user = "U" + std::to_string(i % 17);
    const std::string organization = "O" + std::to_string(i % 16);
    // The age grows with the cube of i, from 700 seconds for the first result to about 142 days
    // for the last, which spreads the results over short and long ages. The multiplication starts
    // in 64 bits.
    const std::string modified = std::to_string(kNow - std::int64_t{i} * i * i * 700);
    // Steps of 25 hours reach back only about 27 days, so grouping by creation differs from
    // grouping by modification.
    const std::string created = std::to_string(kNow - std::int64_t{i} * 90'000);
    // Six values stay below the twelve past which groups are merged, and the custom text groupings
    // are given an empty span key.
    const std::string text = "T" + std::to_string(i % 6);
    bubble.AddResult({{"PLM_ExternalID", name.c_str()},
                      {"V_version", version.c_str()},
                      {"V_discipline", discipline.c_str()},
                      {"V_maturity", maturity.c_str()},
                      {"LOCKUSER", lock.c_str()},
                      {"V_user", user.c_str()},
                      {"V_organization", organization.c_str()},
                      {"C_modified", modified.c_str()},
                      {"C_created", created.c_str()},
                      {"CustomName", name.c_str()},
                      {"CustomText", text.c_str()},
                      {"CustomDate", created.c_str()},
                      {"CustomLock", lock.c_str()}});
  }
  bubble.Commit();
}

/// What the bubble shows.
struct Shown {
  std::string title;
  std::vector<std::string> groupTitles;
  std::vector<std::vector<std::string>> members;
  std::vector<std::string> shown;
  int groupedByNameRange;

  // Compares every field, so one check covers the title, the groups, their members, the ungrouped
  // results and the name range flag.
  friend bool operator==(const Shown&, const Shown&) = default;
};

Shown Read(BubbleScope& bubble) {
  return {lumotest::Utf8(bubble.Deco().Title()), bubble.GroupTitles(), bubble.GroupMembers(),
          bubble.ShownMembers(), bubble.Deco().IsGroupedByNameRange()};
}

/// The results in the current decoration; with `underNameRanges` that
/// decoration derives from one grouped by name ranges.
void Prepare(BubbleScope& bubble, bool underNameRanges) {
  // Must come before the results are filled in, because they go to the decoration that is current
  // at that moment, here the child.
  if (underNameRanges) {
    bubble.Root().SetGroupedByNameRange(1);
    bubble.PushChild();
  }
  FillResults(bubble);
}

using Grouping = std::function<HRESULT(XALLUMBubbleCompassLegendBubble&)>;

/// What the bubble shows after `grouping` runs directly on the same results,
/// with the entry prepared as the activation prepares it.
Shown ExpectedAfter(const Grouping& grouping, const char* attributeName, short valueKind,
                    bool underNameRanges) {
  // A bubble of its own, which is gone before the caller sets up the one for the activation. The
  // expected state comes from running the grouping directly, so the test checks which grouping is
  // chosen and with what arguments, not whether the grouping itself is right.
  BubbleScope bubble;
  Prepare(bubble, underNameRanges);
  auto entry = MakeLegendEntry(nullptr, XALLUMCodeName, 0);
  // The activation sets both of these on the entry, so a direct call has to set them by hand to
  // start from the same state.
  entry->SetAttributeName(XALString(attributeName));
  entry->SetValueKind(valueKind);
  // Not an ASSERT, which cannot be used in a function that returns a value. A failed grouping is
  // still reported, and Read then gives whatever the bubble shows.
  EXPECT_EQ(grouping(*entry), S_OK);
  return Read(bubble);
}

// `table` is passed for both of the last two arguments. The cases use 1 for the built-in
// attributes and for custom kind 28, and 0 for custom kind 5. The captured pointers are string
// literals, so they outlive the lambda.
Grouping ByValue(const char* name, const char* span, const char* key, byte table) {
  return [=](XALLUMBubbleCompassLegendBubble& e) {
    return GroupByValue(e, XALString(name), XALString(span), XALString(key), table, table);
  };
}
Grouping ByName(const char* name, const char* span, const char* key) {
  return [=](XALLUMBubbleCompassLegendBubble& e) {
    return GroupByNameRange(e, XALString(name), XALString(span), XALString(key));
  };
}
Grouping ByDate(const char* name, const char* keyA, const char* keyB) {
  return [=](XALLUMBubbleCompassLegendBubble& e) {
    return GroupByDate(e, XALString(name), XALString(keyA), XALString(keyB));
  };
}
Grouping ByLock(const char* name, const char* span, const char* key) {
  return [=](XALLUMBubbleCompassLegendBubble& e) {
    return GroupByLockStatus(e, XALString(name), XALString(span), XALString(key));
  };
}

class LegendActivation : public testing::Test {
 protected:
  // Writes the catalog before a test body runs, so that expected and activated bubbles take their
  // titles from the same texts.
  LegendActivation() : _clock(kNow) {
    _catalogs.Write("XALLUMBubbleCompassLegendBubble", ActivationCatalog());
  }

  lumotest::TempCatalog _catalogs;
  // Holds the time still for the whole test; otherwise a result near the edge of a date bucket
  // could change groups between the two runs that are compared.
  lumotest::FixedClock _clock;
};

struct GroupingCase {
  const char* what;
  int code;
  const char* key;  // the entry's key; for code 50 the custom attribute's
  int customKind;   // code 50 only
  // The attribute name the entry must hold after the activation, and also what ExpectedAfter sets
  // beforehand.
  const char* attributeName;
  // 2 for the groupings by date and 1 for all the others in the table.
  short valueKind;
  Grouping expected;
  // Set for the two name groupings that run in a decoration derived from one already grouped by
  // name ranges.
  bool underNameRanges = false;
};

// Activating an inactive entry runs its grouping with its arguments, turns the
// entry active and records it; activating it again resets the bubble.
TEST_F(LegendActivation, RunsTheGroupingOfEachCodeAndKindThenResets) {
  // For code 50 the label of the custom attribute takes the place of the catalog key, and the span
  // key is empty. Kind 76 is the exception: it uses the same two keys as the built-in lock entry.
  const GroupingCase cases[] = {
      {"name", 0, "", 0, "PLM_ExternalID", 1, ByName("PLM_ExternalID", "All_NameMs", "All_Name")},
      {"name under name ranges", 0, "", 0, "PLM_ExternalID", 1,
       ByName("PLM_ExternalID", "All_NameMs", "All_Name"), true},
      {"modified", 1, "", 0, "C_modified", 2,
       ByDate("C_modified", "West_Modified", "West_DateModified")},
      {"created", 2, "", 0, "C_created", 2,
       ByDate("C_created", "West_Created", "West_DateCreated")},
      {"version", 30, "", 0, "V_version", 1,
       ByValue("V_version", "South_VersionMs", "South_Version", 1)},
      {"discipline", 31, "", 0, "V_discipline", 1,
       ByValue("V_discipline", "South_DisciplineMs", "South_Discipline", 1)},
      {"maturity", 32, "", 0, "V_maturity", 1,
       ByValue("V_maturity", "South_MaturityMs", "South_Maturity", 1)},
      {"lock", 40, "", 0, "LOCKUSER", 1, ByLock("LOCKUSER", "North_LockMes", "North_LockStatus")},
      {"user", 41, "", 0, "V_user", 1, ByValue("V_user", "North_UserMes", "North_User", 1)},
      {"organization", 42, "", 0, "V_organization", 1,
       ByValue("V_organization", "North_OrganizationMs", "North_Organization", 1)},
      {"custom kind 1", 50, "CustomName", 1, "CustomName", 1,
       ByName("CustomName", "", "Custom label")},
      {"custom kind 1 under name ranges", 50, "CustomName", 1, "CustomName", 1,
       ByName("CustomName", "", "Custom label"), true},
      {"custom kind 5", 50, "CustomText", 5, "CustomText", 1,
       ByValue("CustomText", "", "Custom label", 0)},
      {"custom kind 17", 50, "CustomDate", 17, "CustomDate", 2,
       ByDate("CustomDate", "", "Custom label")},
      {"custom kind 28", 50, "CustomText", 28, "CustomText", 1,
       ByValue("CustomText", "", "Custom label", 1)},
      {"custom kind 76", 50, "CustomLock", 76, "CustomLock", 1,
       ByLock("CustomLock", "North_LockMes", "North_LockStatus")},
  };
  for (const GroupingCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Shown expected =
        ExpectedAfter(c.expected, c.attributeName, c.valueKind, c.underNameRanges);
    // Without this, a grouping that does nothing in both runs would compare as equal and pass.
    ASSERT_FALSE(expected.groupTitles.empty());  // the grouping made groups

    // The attribute that matches comes second, behind one with another key, label and kind, so
    // taking the first one without comparing keys would fail. Each pass registers under the same
    // name and relies on the new list replacing the last one.
    lumref::RegisterLegendExtension(kExtension,
                                    {{"Other", XALUnicodeString("Other label"), 28, 2},
                                     {c.key, XALUnicodeString("Custom label"), c.customKind, 2}});
    BubbleScope bubble;
    Prepare(bubble, c.underNameRanges);
    bubble.Deco().SetExtensionClassName(XALString(kExtension));
    auto filter = MakeFilterBubble();
    auto entry = MakeLegendEntry(filter.get(), c.code, 0, c.key);
    ASSERT_TRUE(entry);
    // Taken after the setup, so that only the fetches of the activation are counted.
    const int fetches = bubble.Deco().PrepareCount();

    entry->Activate();

    EXPECT_EQ(Read(bubble), expected);
    // One fetch of the results serves the extension's name and the grouping.
    EXPECT_EQ(bubble.Deco().PrepareCount(), fetches + 1);
    EXPECT_EQ(lumotest::Utf8(entry->GetAttributeName()), c.attributeName);
    EXPECT_EQ(entry->GetValueKind(), c.valueKind);
    EXPECT_EQ(entry->IsActive(), 1);
    EXPECT_EQ(bubble.Deco().CurrentAttributeCode(), c.code);
    // Also holds for the built-in codes, whose key is empty: the custom key recorded is the
    // entry's own key.
    EXPECT_EQ(lumotest::Utf8(bubble.Deco().ActiveCustomKey()), c.key);
    // An activation counts as two changes even when the key stays empty, and the reset below adds
    // two more.
    EXPECT_EQ(bubble.Deco().LegendStateChangeCount(), 2);

    entry->Activate();

    EXPECT_EQ(bubble.Deco().PrepareCount(), fetches + 2);
    EXPECT_EQ(entry->IsActive(), 0);
    EXPECT_TRUE(bubble.GroupTitles().empty());
    // The reset shows the first 15 of the 26 results, as the fixture's decoration leaves the
    // preset limit alone.
    EXPECT_EQ(bubble.ShownMembers().size(), 15u);
    // -1 stands for no active attribute.
    EXPECT_EQ(bubble.Deco().CurrentAttributeCode(), -1);
    EXPECT_EQ(lumotest::Utf8(bubble.Deco().ActiveCustomKey()), "");
    EXPECT_EQ(bubble.Deco().LegendStateChangeCount(), 4);
  }
}

// Codes without a grouping, and the inert code, change nothing.
TEST_F(LegendActivation, CodesWithoutAGroupingDoNothing) {
  // The values lie just outside the codes that do have a grouping, which are 0 to 2, 30 to 32, 40
  // to 42 and 50, and at both ends of int. Code -1 is tried active as well: it must not even
  // reset, so its flag stays 1.
  const struct {
    int code;
    byte active;
  } cases[] = {{-1, 1}, {-1, 0}, {3, 0},  {17, 0}, {29, 0},   {33, 0},      {39, 0},
               {43, 0}, {49, 0}, {51, 0}, {-2, 0}, {1000, 0}, {INT_MIN, 0}, {INT_MAX, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << ", active " << int{c.active});
    BubbleScope bubble;
    FillResults(bubble);
    auto filter = MakeFilterBubble();
    auto entry = MakeLegendEntry(filter.get(), c.code, c.active);
    ASSERT_TRUE(entry);

    entry->Activate();

    EXPECT_EQ(entry->IsActive(), c.active);
    EXPECT_EQ(lumotest::Utf8(entry->GetAttributeName()), "");
    EXPECT_EQ(bubble.Deco().UpdateCount(), 0);
    EXPECT_EQ(bubble.Deco().CreatedGroupCount(), 0);
    EXPECT_EQ(lumotest::RefreshCount(), 0);
    EXPECT_EQ(bubble.Deco().LegendStateChangeCount(), 0);
  }
}

TEST_F(LegendActivation, AnActiveEntryResetsInsteadOfGrouping) {
  // One built-in value, one name range and one custom entry. No extension is set for code 50, so
  // the reset has to work without looking up the custom attribute.
  for (int code : {40, 0, 50}) {
    SCOPED_TRACE(testing::Message() << "code " << code);
    BubbleScope bubble;
    FillResults(bubble);
    // Puts the decoration in the state an earlier activation would have left, so that the reset
    // has a record to clear.
    bubble.Deco().SetCurrentAttributeCode(code);
    bubble.Deco().SetActiveCustomKey(XALString(code == 50 ? "CustomText" : ""));
    auto filter = MakeFilterBubble();
    auto entry = MakeLegendEntry(filter.get(), code, 1, code == 50 ? "CustomText" : "");
    ASSERT_TRUE(entry);

    entry->Activate();

    EXPECT_EQ(entry->IsActive(), 0);
    EXPECT_EQ(lumotest::Utf8(entry->GetAttributeName()), "");  // no grouping ran
    EXPECT_TRUE(bubble.GroupTitles().empty());
    EXPECT_EQ(bubble.ShownMembers().size(), 15u);
    ASSERT_TRUE(bubble.Deco().LastOverflowGroup());
    // The overflow group holds all 26 results, not just the 11 beyond the first 15.
    EXPECT_EQ(bubble.Deco().LastOverflowGroup()->Objects().Size(), kResults);
    EXPECT_EQ(bubble.Deco().CurrentAttributeCode(), -1);
    EXPECT_EQ(lumotest::Utf8(bubble.Deco().ActiveCustomKey()), "");
  }
}

// A failed or empty activation leaves the flag and the decoration's legend
// state as they were, custom entries included.
TEST_F(LegendActivation, AFailedActivationChangesNothing) {
  // The cases fail at different points: too few results to group or reset, a custom kind without a
  // grouping, or a key that is not found. Where the key occurs twice, the first attribute has the
  // unusable kind 99 and the second a usable one, and the search must not go on to the second.
  const struct {
    const char* what;
    int code;
    byte active;
    const char* key;
    int results;
    std::vector<lumref::CustomAttribute> attributes;
  } cases[] = {
      {"grouping of one result", 41, 0, "", 1, {}},
      {"name ranges of one result", 0, 0, "", 1, {}},
      {"reset of one result", 40, 1, "", 1, {}},
      {"custom kind 0",
       50,
       0,
       "CustomText",
       kResults,
       {{"CustomText", XALUnicodeString("Custom label"), 0, 2}}},
      {"custom kind 2",
       50,
       0,
       "CustomText",
       kResults,
       {{"CustomText", XALUnicodeString("Custom label"), 2, 2}}},
      {"custom kind 99",
       50,
       0,
       "CustomText",
       kResults,
       {{"CustomText", XALUnicodeString("Custom label"), 99, 2}}},
      {"no attribute has the key",
       50,
       0,
       "Missing",
       kResults,
       {{"CustomText", XALUnicodeString("Custom label"), 28, 2}}},
      {"only the first attribute with the key counts",
       50,
       0,
       "CustomText",
       kResults,
       {{"CustomText", XALUnicodeString("Custom label"), 99, 2},
        {"CustomText", XALUnicodeString("Custom label"), 28, 2}}},
      {"custom kind 28 over one result",
       50,
       0,
       "CustomText",
       1,
       {{"CustomText", XALUnicodeString("Custom label"), 28, 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    lumref::RegisterLegendExtension(kExtension, c.attributes);
    BubbleScope bubble;
    // Both the groupings and the reset need at least two results, so a single one makes the
    // activation fail although its arguments are valid.
    if (c.results == 1) {
      bubble.AddResult({{"PLM_ExternalID", "Alone"}, {"CustomText", "T"}, {"V_user", "U"}});
      bubble.Commit();
    } else {
      FillResults(bubble);
    }
    bubble.Deco().SetExtensionClassName(XALString(kExtension));
    // For an inactive entry, 7 is neither the code of a case nor the -1 of a reset, so a record or
    // a reset made by mistake would show. An active entry starts with its own code, as it would
    // after a real activation.
    bubble.Deco().SetCurrentAttributeCode(c.active ? c.code : 7);
    bubble.Deco().SetActiveCustomKey(XALString("before"));
    auto filter = MakeFilterBubble();
    auto entry = MakeLegendEntry(filter.get(), c.code, c.active, c.key);
    ASSERT_TRUE(entry);

    entry->Activate();

    EXPECT_EQ(entry->IsActive(), c.active);
    EXPECT_TRUE(bubble.GroupTitles().empty());
    EXPECT_EQ(bubble.Deco().CurrentAttributeCode(), c.active ? c.code : 7);
    EXPECT_EQ(lumotest::Utf8(bubble.Deco().ActiveCustomKey()), "before");
    // Setting the code and the key directly, as done above, does not count as a change, so the
    // count still starts at zero here.
    EXPECT_EQ(bubble.Deco().LegendStateChangeCount(), 0);
  }
}

TEST_F(LegendActivation, ACustomEntryDoesNothingWithoutItsExtension) {
  for (const char* className : {"", "NoSuchLegendExtension"}) {
    SCOPED_TRACE(testing::Message() << "extension \"" << className << "\"");
    BubbleScope bubble;
    // With a full set of results the missing extension is the one reason left for nothing to
    // happen.
    FillResults(bubble);
    bubble.Deco().SetExtensionClassName(XALString(className));
    auto filter = MakeFilterBubble();
    auto entry = MakeLegendEntry(filter.get(), 50, 0, "CustomText");
    ASSERT_TRUE(entry);

    entry->Activate();

    EXPECT_EQ(entry->IsActive(), 0);
    EXPECT_EQ(bubble.Deco().UpdateCount(), 0);
    EXPECT_EQ(bubble.Deco().LegendStateChangeCount(), 0);
  }
}

// Only the positions present in all four collections are attributes: a key
// beyond the shortest collection is not found.
TEST_F(LegendActivation, ReadsOnlyPositionsPresentInAllFourCollections) {
  using Collections = lumotest::UnevenLegendExtension::Collections;
  // The collections are, in order, the keys, labels, kinds and quadrants. "CustomText" is mostly
  // at the second position, so one collection of length one is enough to hide it. In "short keys"
  // it comes first, where the kind is 28, and the surplus kind 99 is ignored.
  const struct {
    const char* what;
    Collections collections;
    bool groups;
  } cases[] = {
      {"equal lengths", {{"X", "CustomText"}, {"x", "text"}, {28, 28}, {2, 2}}, true},
      {"short labels", {{"X", "CustomText"}, {"x"}, {28, 28}, {2, 2}}, false},
      {"short kinds", {{"X", "CustomText"}, {"x", "text"}, {28}, {2, 2}}, false},
      {"short quadrants", {{"X", "CustomText"}, {"x", "text"}, {28, 28}, {2}}, false},
      {"short keys", {{"CustomText"}, {"text", "x"}, {28, 99}, {2, 2}}, true},
      {"no keys", {{}, {"text"}, {28}, {2}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The configuration belongs to the class and not to an object, so it has to be in place before
    // the activation creates the extension by its class name.
    lumotest::UnevenLegendExtension::Configure(c.collections);
    BubbleScope bubble;
    FillResults(bubble);
    bubble.Deco().SetExtensionClassName(XALString(lumotest::UnevenLegendExtension::kClassName));
    auto filter = MakeFilterBubble();
    auto entry = MakeLegendEntry(filter.get(), 50, 0, "CustomText");
    ASSERT_TRUE(entry);

    entry->Activate();

    EXPECT_EQ(entry->IsActive(), c.groups ? 1 : 0);
    // Ties the flag to the grouping: the entry turns active exactly in the cases that made groups.
    EXPECT_EQ(bubble.GroupTitles().empty(), !c.groups);
  }
}

TEST_F(LegendActivation, WithoutAFilterBubbleTheFlagFlipsButTheDecorationIsNotTold) {
  BubbleScope bubble;
  FillResults(bubble);
  // With no filter bubble the entry still groups and resets the bubble, but has nobody to pass its
  // state on to.
  auto entry = MakeLegendEntry(nullptr, 41, 0);
  ASSERT_TRUE(entry);

  entry->Activate();
  EXPECT_EQ(entry->IsActive(), 1);
  EXPECT_FALSE(bubble.GroupTitles().empty());
  entry->Activate();
  EXPECT_EQ(entry->IsActive(), 0);
  // The value the decoration started with, as neither activation recorded anything.
  EXPECT_EQ(bubble.Deco().CurrentAttributeCode(), -1);
  EXPECT_EQ(bubble.Deco().LegendStateChangeCount(), 0);
}

TEST_F(LegendActivation, NothingHappensWithoutABubbleView) {
  lumotest::NoBubbleView noView;
  auto filter = MakeFilterBubble();
  // One code for each sort of grouping: name ranges, dates, values, lock status and custom.
  for (int code : {0, 1, 30, 40, 50}) {
    SCOPED_TRACE(testing::Message() << "code " << code);
    auto entry = MakeLegendEntry(filter.get(), code, 0, "CustomText");
    ASSERT_TRUE(entry);
    entry->Activate();
    EXPECT_EQ(entry->IsActive(), 0);
  }
}

}  // namespace

namespace {

// Every component allocation of an activation may fail: the activation either
// succeeds and records the entry, or leaves the flag and the legend state as
// they were, and nothing outlives the bubble.
TEST_F(LegendActivation, SurvivesEachFailedAllocation) {
  const struct {
    const char* what;
    int code;
    byte active;
    const char* key;
  } cases[] = {
      {"version", 30, 0, ""}, {"name ranges", 0, 0, ""},
      {"dates", 1, 0, ""},    {"custom attribute", 50, 0, "CustomText"},
      {"reset", 40, 1, ""},
  };
  // Registered once, ahead of the first live count, so that the extension's own data does not look
  // like a leak.
  lumref::RegisterLegendExtension(kExtension,
                                  {{"CustomText", XALUnicodeString("Custom label"), 28, 2}});
  for (const auto& c : cases) {
    // Fails the first allocation, then the second, and so on until the activation finishes without
    // reaching the failing one. An activation with five allocations takes six passes: five with a
    // failure and a last one without.
    for (long failing = 1;; ++failing) {
      SCOPED_TRACE(testing::Message() << c.what << ", allocation " << failing << " fails");
      // Counted before the fixture exists and compared after the inner block has destroyed the
      // bubble, the filter and the entry, so that anything left over was leaked by the activation.
      const long liveBefore = xalhost::LiveComponentCount();
      bool hookFired = false;
      {
        BubbleScope bubble;
        FillResults(bubble);
        bubble.Deco().SetExtensionClassName(XALString(kExtension));
        bubble.Deco().SetCurrentAttributeCode(c.active ? c.code : 7);
        auto filter = MakeFilterBubble();
        auto entry = MakeLegendEntry(filter.get(), c.code, c.active, c.key);
        ASSERT_TRUE(entry);

        // The setup allocates components too, so the count is taken after it. The comparison below
        // treats the failing allocation as numbered from here.
        const long allocationsBefore = lumotest::ComponentAllocationCount();
        lumotest::FailComponentAllocationAt(failing);
        entry->Activate();
        hookFired = lumotest::ComponentAllocationCount() - allocationsBefore >= failing;
        // Turned off before the checks, so that a later allocation, in the checks or in the
        // teardown, cannot fail in place of one in the activation.
        lumotest::FailComponentAllocationAt(0);

        // Both outcomes are allowed after a failure, since some parts can be missing without
        // stopping the activation, such as the overflow group of a reset. What must hold is that
        // the flag and the recorded state agree.
        if (entry->IsActive() != c.active) {
          // A successful reset records -1, a successful grouping the code of its entry.
          EXPECT_EQ(bubble.Deco().CurrentAttributeCode(), c.active ? -1 : c.code);
          EXPECT_EQ(bubble.Deco().LegendStateChangeCount(), 2);
        } else {
          EXPECT_EQ(bubble.Deco().CurrentAttributeCode(), c.active ? c.code : 7);
          EXPECT_EQ(bubble.Deco().LegendStateChangeCount(), 0);
        }
        if (!hookFired) {
          // Every allocation succeeded: the activation went through.
          EXPECT_NE(entry->IsActive(), c.active);
        }
      }
      EXPECT_EQ(xalhost::LiveComponentCount(), liveBefore);
      if (!hookFired) {
        // Had the very first pass run without a failure, the loop would have ended without testing
        // anything.
        EXPECT_GT(failing, 1);  // the activation makes components of its own
        break;
      }
    }
  }
}

}  // namespace
