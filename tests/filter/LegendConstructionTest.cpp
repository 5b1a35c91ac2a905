// The legend of each compass mode: the extension's entries first, then the
// built-in entries labelled from the catalogs, with their active flags.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "filter/LegendConstruction.h"
#include "reference/host/XALHostControl.h"
#include "tests/legend/LegendTestSupport.h"
#include "tests/support/BubbleFixture.h"
#include "tests/support/CatalogFixture.h"
#include "tests/support/recorders/ComponentFailures.h"

namespace {

using lumotest::BubbleScope;
using lumotest::LegendLine;
using Lines = std::vector<LegendLine>;

// Labels come from two catalogs: All_Name is looked up in the second, the other built-in keys in
// the first. Tests can therefore take away one and keep the other.
constexpr const char* kLegendCatalog = "XALLUMBubbleCompassLegendBubble";
constexpr const char* kNameCatalog = "XALOrvexSearchCompassLegendBubble";
constexpr const char* kExtension = "LumoTestLegendExtension";

const std::string kLegendTexts =
    "North_Lock = Lock\n"
    "North_User = User\n"
    "North_Organization = Organization\n"
    "South_Version = Version\n"
    "South_Maturity = Maturity\n"
    "South_Type = Type\n"
    "West_DateModified = Modified\n"
    "West_DateCreated = Created\n"
    "NoInformation = No information\n";
const std::string kNameTexts = "All_Name = Name\n";

// The expected lines hold label, code, active flag and custom key, in that order. Built-in entries
// have no custom key and are written here as inactive; Active() gives the selected variant.
const LegendLine kLock{"Lock", 40, 0, ""};
const LegendLine kUser{"User", 41, 0, ""};
const LegendLine kOrganization{"Organization", 42, 0, ""};
const LegendLine kName{"Name", 0, 0, ""};
const LegendLine kVersion{"Version", 30, 0, ""};
const LegendLine kMaturity{"Maturity", 32, 0, ""};
const LegendLine kType{"Type", 31, 0, ""};
const LegendLine kModified{"Modified", 1, 0, ""};
const LegendLine kCreated{"Created", 2, 0, ""};
// Active from the start, unlike the other constants: this line carries the flag whatever code the
// decoration holds.
const LegendLine kNoInformation{"No information", -1, 1, ""};

// Works on a copy, so the shared constants stay inactive for the other cases.
LegendLine Active(LegendLine line) {
  line.active = 1;
  return line;
}

/// The legend of `mode` through the filter bubble, with its result.
struct Legend {
  HRESULT result;
  Lines lines;
};

// Makes a new filter bubble for each call and reads the legend through the five-list form. Along
// the way it checks what must hold for every mode: the handle and name lists stay empty, and each
// entry points back to the filter bubble that made it. State is therefore passed between calls
// only through the decoration, the catalogs and the extension.
Legend LegendOf(int mode) {
  auto filter = lumotest::MakeFilterBubble();
  XALListValXALBaseUnknown_var handles, legend;
  XALListValXALString names;
  const HRESULT result =
      filter->GetLegend(XALPLMCompassMode(mode, 0), XALBaseUnknown_var(), handles, names, legend);
  EXPECT_EQ(handles.Size(), 0);
  EXPECT_EQ(names.Size(), 0);
  // These lists count from 1, so the last valid index is Size() itself.
  for (int i = 1; i <= legend.Size(); ++i) {
    XALLUMBubbleCompassLegendBubble* entry = lumotest::EntryOf(legend[i]);
    if (entry) {
      EXPECT_EQ(entry->GetFilterBubble(), filter.get());
    }
  }
  return {result, lumotest::ReadLegend(legend)};
}

class LegendConstruction : public testing::Test {
 protected:
  // Both catalogs are complete before a test body runs; tests that need other texts write their
  // own on top.
  LegendConstruction() {
    _catalogs.Write(kLegendCatalog, kLegendTexts);
    _catalogs.Write(kNameCatalog, kNameTexts);
  }

  lumotest::TempCatalog _catalogs;
  BubbleScope _bubble;
};

// An entry is active when its code equals the decoration's current code. With mode 2, code 0
// selects Name, while -1 selects nothing. Mode 4 with code 50 also selects nothing, since its
// entries have codes 1 and 2. Modes outside 1 to 4 fail with an empty legend, even when the code
// belongs to an entry of another mode.
TEST_F(LegendConstruction, EachModeHasItsBuiltInEntriesWithTheCurrentOneActive) {
  const struct {
    int mode;
    int currentCode;
    HRESULT result;
    Lines lines;
  } cases[] = {
      {1, -1, S_OK, {kLock, kUser, kOrganization}},
      {1, 40, S_OK, {Active(kLock), kUser, kOrganization}},
      {1, 42, S_OK, {kLock, kUser, Active(kOrganization)}},
      {2, 30, S_OK, {kName, Active(kVersion), kMaturity, kType}},
      {2, 32, S_OK, {kName, kVersion, Active(kMaturity), kType}},
      {2, 31, S_OK, {kName, kVersion, kMaturity, Active(kType)}},
      {2, 0, S_OK, {Active(kName), kVersion, kMaturity, kType}},
      {2, -1, S_OK, {kName, kVersion, kMaturity, kType}},
      {3, -1, S_OK, {kNoInformation}},
      {3, 30, S_OK, {kNoInformation}},
      {4, 2, S_OK, {kModified, Active(kCreated)}},
      {4, 1, S_OK, {Active(kModified), kCreated}},
      {4, 50, S_OK, {kModified, kCreated}},
      {0, -1, E_FAIL, {}},
      {7, 30, E_FAIL, {}},
      {-1, 30, E_FAIL, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", current code " << c.currentCode);
    // The decoration is shared by all cases, so each one sets its code anew, including -1 for no
    // selection.
    _bubble.Deco().SetCurrentAttributeCode(c.currentCode);
    const Legend legend = LegendOf(c.mode);
    EXPECT_EQ(legend.result, c.result);
    EXPECT_EQ(legend.lines, c.lines);
  }
}

// Each key stands alone: a missing key or an empty text leaves out its entry,
// a missing catalog its whole legend.
TEST_F(LegendConstruction, MissingCatalogsKeysAndTextsLeaveEntriesOut) {
  const struct {
    const char* what;
    const char* legendTexts;  // null: no such catalog
    // Null again means that no catalog is written, whereas an empty text writes one without keys.
    const char* nameTexts;
    int mode;
    Lines lines;
  } cases[] = {
      {"no legend catalog, South", nullptr, "All_Name = Name\n", 2, {}},
      {"no legend catalog, North", nullptr, "All_Name = Name\n", 1, {}},
      {"no legend catalog, mode 3", nullptr, "All_Name = Name\n", 3, {}},
      {"no name catalog", kLegendTexts.c_str(), nullptr, 2, {kVersion, kMaturity, kType}},
      {"name catalog without its key",
       kLegendTexts.c_str(),
       "Other = x\n",
       2,
       {kVersion, kMaturity, kType}},
      {"missing key",
       "North_Lock = Lock\nNorth_Organization = Organization\n",
       "",
       1,
       {kLock, kOrganization}},
      {"empty text",
       "North_Lock =\nNorth_User = User\nNorth_Organization = \"\"\n",
       "",
       1,
       {kUser}},
      {"NoInformation missing", "North_Lock = Lock\n", "", 3, {}},
      {"NoInformation empty", "NoInformation =\n", "", 3, {}},
      {"spaces are characters", "West_DateModified = \" \"\n", "", 4, {{" ", 1, 0, ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture's full catalogs still exist here. The cases expect this inner set to replace
    // them completely: without a legend catalog the legend is empty, and no label is picked up
    // from the fixture's texts.
    lumotest::TempCatalog catalogs;
    if (c.legendTexts) catalogs.Write(kLegendCatalog, c.legendTexts);
    if (c.nameTexts) catalogs.Write(kNameCatalog, c.nameTexts);
    const Legend legend = LegendOf(c.mode);
    // The result follows the mode and not the number of entries: a legend left empty by missing
    // texts still succeeds.
    EXPECT_EQ(legend.result, S_OK);
    EXPECT_EQ(legend.lines, c.lines);
  }
}

// Extension entries go before the built-in ones, in the order of their attributes. They get code
// 50 and are told apart by their key, so the active one is found by comparing keys: "Supplier"
// marks that entry and leaves Unlabelled, with the same code, inactive.
TEST_F(LegendConstruction, ExtensionEntriesComeFirstInTheirQuadrant) {
  // Each attribute has a key, a label, a kind and the mode it belongs to. Kind 0 turns it into an
  // inert line with code -1 and the catalog's NoInformation text, so "Ignored label" must not
  // appear. An empty label does not drop an extension entry, as Unlabelled shows. Far belongs to
  // mode 7 and is listed there although the result is E_FAIL; Nowhere, with 0, is not listed even
  // in mode 0.
  const std::vector<lumref::CustomAttribute> attributes = {
      {"NoInfo", XALUnicodeString("Ignored label"), 0, 1},
      {"Supplier", XALUnicodeString("Supplier"), 28, 1},
      {"Cost", XALUnicodeString("Cost"), 5, 2},
      {"Unlabelled", XALUnicodeString(""), 28, 1},
      {"Far", XALUnicodeString("Far away"), 5, 7},
      {"Nowhere", XALUnicodeString("Nowhere"), 5, 0},
  };
  const struct {
    const char* what;
    int mode;
    const char* activeKey;
    HRESULT result;
    Lines lines;
  } cases[] = {
      {"North",
       1,
       "",
       S_OK,
       {{"No information", -1, 1, "NoInfo"},
        {"Supplier", 50, 0, "Supplier"},
        {"", 50, 0, "Unlabelled"},
        kLock,
        kUser,
        kOrganization}},
      {"North with an active custom key",
       1,
       "Supplier",
       S_OK,
       {{"No information", -1, 1, "NoInfo"},
        {"Supplier", 50, 1, "Supplier"},
        {"", 50, 0, "Unlabelled"},
        kLock,
        kUser,
        kOrganization}},
      {"an inert attribute stays active whatever the key",
       1,
       "NoInfo",
       S_OK,
       {{"No information", -1, 1, "NoInfo"},
        {"Supplier", 50, 0, "Supplier"},
        {"", 50, 0, "Unlabelled"},
        kLock,
        kUser,
        kOrganization}},
      {"South", 2, "Cost", S_OK, {{"Cost", 50, 1, "Cost"}, kName, kVersion, kMaturity, kType}},
      {"West has none", 4, "", S_OK, {kModified, kCreated}},
      {"mode 7: only its own attributes", 7, "", E_FAIL, {{"Far away", 50, 0, "Far"}}},
      {"mode 0: nothing", 0, "", E_FAIL, {}},
  };
  lumref::RegisterLegendExtension(kExtension, attributes);
  // The decoration holds only the class name; the extension is made from it when a legend is
  // built, so the name must be registered before LegendOf is called.
  _bubble.Deco().SetExtensionClassName(XALString(kExtension));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    _bubble.Deco().SetActiveCustomKey(XALString(c.activeKey));
    const Legend legend = LegendOf(c.mode);
    EXPECT_EQ(legend.result, c.result);
    EXPECT_EQ(legend.lines, c.lines);
  }
}

// The same missing or empty NoInformation text that leaves out the built-in line of mode 3 keeps
// this entry, with an empty label. The attribute's own "Label" is not used as a substitute. In the
// "key missing" case the K line is therefore followed by User, the one North text in that catalog.
TEST_F(LegendConstruction, AnAttributeWithoutInformationTakesTheCatalogsTextEvenEmpty) {
  const struct {
    const char* what;
    const char* legendTexts;  // null: no such catalog
    Lines lines;
  } cases[] = {
      {"text present", "NoInformation = Nothing known\n", {{"Nothing known", -1, 1, "K"}}},
      {"empty text", "NoInformation =\n", {{"", -1, 1, "K"}}},
      {"key missing", "North_User = User\n", {{"", -1, 1, "K"}, kUser}},
      {"no catalog", nullptr, {{"", -1, 1, "K"}}},
  };
  lumref::RegisterLegendExtension(kExtension, {{"K", XALUnicodeString("Label"), 0, 1}});
  _bubble.Deco().SetExtensionClassName(XALString(kExtension));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    lumotest::TempCatalog catalogs;
    if (c.legendTexts) catalogs.Write(kLegendCatalog, c.legendTexts);
    EXPECT_EQ(LegendOf(1).lines, c.lines);
  }
}

// An extension class that cannot be made is not an error for the caller: the result stays S_OK and
// the built-in entries are complete.
TEST_F(LegendConstruction, AnExtensionThatCannotBeMadeAddsNothing) {
  for (const char* className : {"", "NoSuchLegendExtension", "../XALHost"}) {
    SCOPED_TRACE(testing::Message() << "extension \"" << className << "\"");
    _bubble.Deco().SetExtensionClassName(XALString(className));
    const Legend legend = LegendOf(1);
    EXPECT_EQ(legend.result, S_OK);
    EXPECT_EQ(legend.lines, (Lines{kLock, kUser, kOrganization}));
  }
}

// The walk covers only the positions present in all four collections.
TEST_F(LegendConstruction, CollectionsOfUnequalLengthAreReadUpToTheShortest) {
  using Collections = lumotest::UnevenLegendExtension::Collections;
  const struct {
    const char* what;
    // Keys, labels, kinds and modes, in that order. With one key and two of everything else, only
    // position 1 is read: "a" appears and "b" does not.
    Collections collections;
    Lines lines;
  } cases[] = {
      {"equal",
       {{"A", "B"}, {"a", "b"}, {5, 5}, {4, 4}},
       {{"a", 50, 0, "A"}, {"b", 50, 0, "B"}, kModified, kCreated}},
      {"short keys", {{"A"}, {"a", "b"}, {5, 5}, {4, 4}}, {{"a", 50, 0, "A"}, kModified, kCreated}},
      {"short labels",
       {{"A", "B"}, {"a"}, {5, 5}, {4, 4}},
       {{"a", 50, 0, "A"}, kModified, kCreated}},
      {"short kinds",
       {{"A", "B"}, {"a", "b"}, {5}, {4, 4}},
       {{"a", 50, 0, "A"}, kModified, kCreated}},
      {"short quadrants",
       {{"A", "B"}, {"a", "b"}, {5, 5}, {4}},
       {{"a", 50, 0, "A"}, kModified, kCreated}},
      {"no quadrants", {{"A", "B"}, {"a", "b"}, {5, 5}, {}}, {kModified, kCreated}},
      {"all empty", {}, {kModified, kCreated}},
  };
  _bubble.Deco().SetExtensionClassName(XALString(lumotest::UnevenLegendExtension::kClassName));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The collections are set on the class and not on an object, because the extension is made by
    // name inside GetLegend. This must come before LegendOf.
    lumotest::UnevenLegendExtension::Configure(c.collections);
    EXPECT_EQ(LegendOf(4).lines, c.lines);
  }
}

TEST(LegendConstructionWithoutDecoration, NothingIsActiveButTheInertLine) {
  lumotest::TempCatalog catalogs;
  catalogs.Write(kLegendCatalog, kLegendTexts);
  catalogs.Write(kNameCatalog, kNameTexts);
  for (bool viewPresent : {false, true}) {
    SCOPED_TRACE(viewPresent ? "a view without a decoration" : "no bubble view");
    // Optional, so that the pass without a view never creates a bubble at all, while the other
    // pass creates one and then takes its decoration away.
    std::optional<BubbleScope> bubble;
    std::optional<lumotest::NoBubbleView> noView;
    if (viewPresent) {
      bubble.emplace();
      // Code 30 would make Version active if the decoration were still consulted after
      // ClearCurrent().
      bubble->Deco().SetCurrentAttributeCode(30);
      bubble->ClearCurrent();
    } else {
      noView.emplace();
    }
    EXPECT_EQ(LegendOf(2).lines, (Lines{kName, kVersion, kMaturity, kType}));
    EXPECT_EQ(LegendOf(3).lines, (Lines{kNoInformation}));
  }
}

}  // namespace

namespace {

// An entry or extension that cannot be allocated is left out; the rest of
// the legend is built and nothing leaks.
TEST_F(LegendConstruction, SurvivesEachFailedAllocation) {
  // A is an ordinary attribute and B an inert one, both for mode 1. With Lock, User and
  // Organization this makes the five lines of the full legend.
  lumref::RegisterLegendExtension(
      kExtension, {{"A", XALUnicodeString("A"), 28, 1}, {"B", XALUnicodeString("B"), 0, 1}});
  _bubble.Deco().SetExtensionClassName(XALString(kExtension));
  const Lines full = LegendOf(1).lines;
  ASSERT_EQ(full.size(), 5u);
  // Made once before the loop, so its own allocation is neither counted nor made to fail.
  auto filter = lumotest::MakeFilterBubble();
  ASSERT_TRUE(filter);
  // Fails the first allocation, then the second, and so on, until a run ends before reaching the
  // chosen one. One extension and five entries make six allocations, so run 7 is the first without
  // a failure and leaves the loop through the break.
  for (long failing = 1;; ++failing) {
    SCOPED_TRACE(testing::Message() << "allocation " << failing << " fails");
    const long liveBefore = xalhost::LiveComponentCount();
    const long allocationsBefore = lumotest::ComponentAllocationCount();
    Lines lines;
    {
      XALListValXALBaseUnknown_var handles, legend;
      XALListValXALString names;
      // Armed just for GetLegend and switched off with 0 right after it, so that reading the
      // legend back is not affected.
      lumotest::FailComponentAllocationAt(failing);
      EXPECT_EQ(
          filter->GetLegend(XALPLMCompassMode(1, 0), XALBaseUnknown_var(), handles, names, legend),
          S_OK);
      lumotest::FailComponentAllocationAt(0);
      lines = lumotest::ReadLegend(legend);
    }
    // Compared after the inner block has closed: the lists have then released their entries, and a
    // component still alive was leaked by the failed build.
    EXPECT_EQ(xalhost::LiveComponentCount(), liveBefore);
    // Fewer allocations than the chosen number means that the failure never happened. The failed
    // attempt has to be counted too: in run 6 the count is 6, which is not below 6, so that run is
    // still treated as a failure.
    if (lumotest::ComponentAllocationCount() - allocationsBefore < failing) {
      EXPECT_EQ(lines, full);
      // The extension and each of the five entries were made in turn.
      EXPECT_EQ(failing, 7);
      break;
    }
    // What is left is the full legend with the failed part taken out.
    EXPECT_LT(lines.size(), full.size());
    // Checks that the lines are a subsequence of the full legend. The search resumes behind the
    // previous match, so a swapped or repeated line is not found. When the extension itself fails,
    // the first search skips A and the inert line and stops at Lock.
    auto next = full.begin();
    for (const LegendLine& line : lines) {
      next = std::find(next, full.end(), line);
      ASSERT_NE(next, full.end()) << "unexpected or misplaced line";
      ++next;
    }
  }
}

}  // namespace
