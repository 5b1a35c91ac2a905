// The groupings when the catalog names a collation locale: names in their
// letters' ranges and values in the language's order; without the key, with
// an empty text or an unknown locale, the order of upper-cased code points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grouping/Collation.h"
#include "grouping/ElementKeys.h"
#include "grouping/Groupings.h"
#include "grouping/ResultSort.h"
#include "tests/grouping/GroupingFixture.h"

namespace {

using Strings = std::vector<std::string>;
using Members = std::vector<Strings>;

constexpr const char* kName = "PLM_ExternalID";
constexpr const char* kValue = "V_version";
constexpr const char* kLock = "LOCKUSER";

// How the catalog states the collation.
struct Locale {
  const char* label;
  const char* line;  // the catalog line, or null for no key
  bool reported;     // whether the grouping reports it as unknown
};
const Locale kNoKey = {"no key", nullptr, false};
const Locale kEmpty = {"empty text", "GroupByName.Collation =\n", false};
const Locale kUnknown = {"unknown locale", "GroupByName.Collation = xx\n", true};
const Locale kFrench = {"fr", "GroupByName.Collation = fr\n", false};
const Locale kGerman = {"de", "GroupByName.Collation = de\n", false};
const Locale kNumeric = {"en-u-kn-true", "GroupByName.Collation = en-u-kn-true\n", false};

// The grouping catalog with four ranges, A-C, D-F, M-O and S-U, and the
// collation line of `locale`.
std::string Catalog(const Locale& locale) {
  const std::string ranges =
      "GroupByName.Size = 4\n"
      "GroupByName.Limit_Start_1 = A\nGroupByName.Limit_End_1 = C\n"
      "GroupByName.Limit_Start_2 = D\nGroupByName.Limit_End_2 = F\n"
      "GroupByName.Limit_Start_3 = M\nGroupByName.Limit_End_3 = O\n"
      "GroupByName.Limit_Start_4 = S\nGroupByName.Limit_End_4 = U\n";
  return lumotest::EditedCatalogText(
      {"GroupByName.Size", "GroupByName.Limit_Start_1", "GroupByName.Limit_End_1",
       "GroupByName.Limit_Start_2", "GroupByName.Limit_End_2"},
      ranges + (locale.line ? locale.line : ""));
}

// The groups a grouping made: their titles and the values of their members.
struct Grouped {
  Strings titles;
  Members members;
};

class CollatedGroupingTest : public lumotest::GroupingTest {
 protected:
  // Writes the catalog of `locale`, runs `grouping` on a fresh bubble holding
  // `values` of `attr` (each result named after its value, or P<i> for the
  // other attributes) and gives its groups; checks the diagnostics the
  // locale calls for. The collation's own keys, made for a grouping of any
  // size, must give the same groups as the collator's keys.
  template <class Grouping>
  Grouped Run(const Locale& locale, const char* attr, const Strings& values, Grouping grouping) {
    const Grouped collatorKeys = RunOnce(locale, attr, values, grouping);
    const lumgroup::ElementKeysFromScope ownKeys(0);
    const Grouped own = RunOnce(locale, attr, values, grouping);
    EXPECT_EQ(own.titles, collatorKeys.titles);
    EXPECT_EQ(own.members, collatorKeys.members);
    return collatorKeys;
  }

 private:
  template <class Grouping>
  Grouped RunOnce(const Locale& locale, const char* attr, const Strings& values,
                  Grouping grouping) {
    catalogs.Write(lumotest::kGroupingCatalogName, Catalog(locale));
    lumotest::ErrorCapture errors;
    lumotest::BubbleScope scope;
    int i = 0;
    for (const std::string& v : values) {
      const std::string name = attr == std::string(kName) ? v : "P" + std::to_string(++i);
      if (attr == std::string(kName))
        scope.AddResult({{kName, v.c_str()}});
      else
        scope.AddResult({{attr, v.c_str()}, {kName, name.c_str()}});
    }
    scope.Commit();
    auto entry = lumotest::MakeEntry(attr, XALLUMValueText);
    EXPECT_EQ(grouping(*entry), S_OK);
    EXPECT_EQ(lumgroup::SortContext(), nullptr);
    EXPECT_EQ(errors.Lines().size(), locale.reported ? 1u : 0u);
    return {scope.GroupTitles(), scope.GroupMembers(attr)};
  }
};

HRESULT ByName(XALLUMBubbleCompassLegendBubble& entry) {
  return GroupByNameRange(entry, kName, "All_NameMs", "All_Name");
}
HRESULT ByValue(XALLUMBubbleCompassLegendBubble& entry) {
  return GroupByValue(entry, kValue, "South_VersionMs", "South_Version", 1, 1);
}
HRESULT InChunks(XALLUMBubbleCompassLegendBubble& entry) {
  return GroupByValue(entry, kValue, "South_VersionMs", "South_Version", 0, 1);
}
HRESULT ByLock(XALLUMBubbleCompassLegendBubble& entry) {
  return GroupByLockStatus(entry, kLock, "North_LockMes", "North_LockStatus");
}

// Spelled out once: É, é, Ö, Ä, Ü, ß, Ç.
const std::string kE = "\xc3\x89";
const std::string kLowE = "\xc3\xa9";
const std::string kO = "\xc3\x96";
const std::string kA = "\xc3\x84";
const std::string kU = "\xc3\x9c";
const std::string kSharpS = "\xc3\x9f";
const std::string kC = "\xc3\x87";

TEST_F(CollatedGroupingTest, NamesAcrossRangeBordersPerLocale) {
  const Strings sample = {"Zeta",
                          kE + "trier",
                          "delta",
                          kO + "senblech",
                          "alpha",
                          kE + "crou",
                          "Fz",
                          "Gamma",
                          "Cz",
                          kC + "a",
                          kA + "pfel",
                          "Omega",
                          "stra" + kSharpS + "e",
                          kU + "ber",
                          "Vau"};
  // Today: accented capitals after Z, in the other group.
  const Strings today = {"Name (A - C)", "Name (D - F)", "Name (M - O)", "Name (S - U)", "Other"};
  const Members todayMembers = {{"alpha", "Cz"},
                                {"delta", "Fz"},
                                {"Omega"},
                                {"stra" + kSharpS + "e"},
                                {"Gamma", "Vau", "Zeta", kA + "pfel", kC + "a", kE + "crou",
                                 kE + "trier", kO + "senblech", kU + "ber"}};
  // With a collation: each name in its letter's range.
  const Members collated = {{"alpha", kA + "pfel", kC + "a", "Cz"},
                            {"delta", kE + "crou", kE + "trier", "Fz"},
                            {"Omega", kO + "senblech"},
                            {"stra" + kSharpS + "e", kU + "ber"},
                            {"Gamma", "Vau", "Zeta"}};
  struct Case {
    Locale locale;
    Members members;
  };
  const Case cases[] = {{kNoKey, todayMembers},
                        {kEmpty, todayMembers},
                        {kUnknown, todayMembers},
                        {kFrench, collated},
                        {kGerman, collated}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale.label);
    const Grouped g = Run(c.locale, kName, sample, ByName);
    EXPECT_EQ(g.titles, today);
    EXPECT_EQ(g.members, c.members);
  }
}

TEST_F(CollatedGroupingTest, BordersByPrimaryStrengthPerLocale) {
  // Each name alone with a neighbour: where its range border puts it.
  struct Case {
    Locale locale;
    std::string name;
    const char* title;  // of the name's group
  };
  const Case cases[] = {
      {kFrench, kE + "crou", "Name (D - F)"},
      {kFrench, "f" + kLowE + "e", "Name (D - F)"},  // only the end's letters count
      {kFrench, "\xc5\x92uvre", "Name (M - O)"},     // Œ as OE
      {kFrench, kC + "edille", "Name (A - C)"},
      {kFrench, "Czz", "Name (A - C)"},
      {kFrench, "G" + kLowE + "ant", "Other"},
      {kGerman, kO + "senblech", "Name (M - O)"},
      {kGerman, kSharpS + "x", "Name (S - U)"},  // ß like SS
      {kGerman, kU + "bel", "Name (S - U)"},
      {kGerman, "Pa" + kSharpS, "Other"},
      {kNoKey, kE + "crou", "Other"},
      {kNoKey, kO + "senblech", "Other"},
      {kNoKey, kSharpS + "x", "Name (S - U)"},  // upper-cased to SSX already
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale.label) + ": " + c.name);
    const Grouped g = Run(c.locale, kName, {c.name, "alpha"}, ByName);
    bool found = false;
    for (std::size_t i = 0; i < g.members.size(); ++i) {
      for (const std::string& m : g.members[i]) {
        if (m != c.name) continue;
        found = true;
        EXPECT_EQ(g.titles[i], c.title);
      }
    }
    EXPECT_TRUE(found);
  }
}

TEST_F(CollatedGroupingTest, EachValueGroupingFollowsTheLocaleOrder) {
  const Strings values = {"Zinc", kE + "tude", "abc", "ABC", kLowE + "tude", "Abc", "Bor"};
  struct Case {
    const char* grouping;
    Locale locale;
    Strings titles;
  };
  // Today ties abc, ABC, Abc (input order) and sorts É after Z; a collation
  // puts lower case first and É with E.
  const Strings todayValues = {"Version: abc",
                               "Version: ABC",
                               "Version: Abc",
                               "Version: Bor",
                               "Version: Zinc",
                               "Version: " + kE + "tude",
                               "Version: " + kLowE + "tude"};
  const Strings frenchValues = {"Version: abc",
                                "Version: Abc",
                                "Version: ABC",
                                "Version: Bor",
                                "Version: " + kLowE + "tude",
                                "Version: " + kE + "tude",
                                "Version: Zinc"};
  // Seven results, two per chunk: the chunks' first and last values.
  const Strings todayChunks = {"Versions abc to ABC", "Versions Abc to Bor",
                               "Versions Zinc to " + kE + "tude",
                               "Versions " + kLowE + "tude to " + kLowE + "tude"};
  const Strings frenchChunks = {"Versions abc to Abc", "Versions ABC to Bor",
                                "Versions " + kLowE + "tude to " + kE + "tude",
                                "Versions Zinc to Zinc"};
  const Case cases[] = {
      {"value", kNoKey, todayValues},    {"value", kEmpty, todayValues},
      {"value", kUnknown, todayValues},  {"value", kFrench, frenchValues},
      {"value", kGerman, frenchValues},  {"chunks", kNoKey, todayChunks},
      {"chunks", kFrench, frenchChunks}, {"chunks", kUnknown, todayChunks},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.grouping) + ", " + c.locale.label);
    const Grouped g =
        Run(c.locale, kValue, values, c.grouping == std::string("value") ? ByValue : InChunks);
    EXPECT_EQ(g.titles, c.titles);
  }
}

TEST_F(CollatedGroupingTest, LockHoldersInTheLocaleOrderAfterTheUnlocked) {
  const Strings users = {"zoe", "", kE + "mile", "bob", "", "Bob"};
  struct Case {
    Locale locale;
    Strings titles;
    Members members;
  };
  const Case cases[] = {
      {kNoKey,
       {"Not locked", "Lock: bob", "Lock: Bob", "Lock: zoe", "Lock: " + kE + "mile"},
       {{"", ""}, {"bob"}, {"Bob"}, {"zoe"}, {kE + "mile"}}},
      {kFrench,
       {"Not locked", "Lock: bob", "Lock: Bob", "Lock: " + kE + "mile", "Lock: zoe"},
       {{"", ""}, {"bob"}, {"Bob"}, {kE + "mile"}, {"zoe"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale.label);
    const Grouped g = Run(c.locale, kLock, users, ByLock);
    EXPECT_EQ(g.titles, c.titles);
    EXPECT_EQ(g.members, c.members);
  }
}

TEST_F(CollatedGroupingTest, ValuesTheCollatorTiesStayDistinct) {
  // A decomposed é between two é, a lock user whose name is only an
  // ignorable control character between two unlocked objects: equal to the
  // collator (so they keep their order), yet other values. With 25 results a
  // chunk holds three, so the three make one chunk with equal ends; each
  // value still gets its own group.
  const std::string decomposed = "e\xcc\x81";
  struct Case {
    const char* grouping;
    const char* attr;
    Strings first;   // the values that come first, in this order
    Strings titles;  // of their groups
    Members members;
  };
  const Case cases[] = {
      {"value",
       kValue,
       {kLowE, decomposed, kLowE},
       {"Version: " + kLowE, "Version: " + decomposed},
       {{kLowE, kLowE}, {decomposed}}},
      {"lock", kLock, {"", "\x01", ""}, {"Not locked", "Lock: \x01"}, {{"", ""}, {"\x01"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grouping);
    Strings values = c.first;
    for (int i = 10; i < 32; ++i) values.push_back("z" + std::to_string(i));
    const Grouped g = Run(kFrench, c.attr, values, c.attr == std::string(kLock) ? ByLock : ByValue);
    ASSERT_GE(g.titles.size(), c.titles.size());
    EXPECT_EQ(Strings(g.titles.begin(), g.titles.begin() + 2), c.titles);
    EXPECT_EQ(Members(g.members.begin(), g.members.begin() + 2), c.members);
  }
}

TEST_F(CollatedGroupingTest, NumbersInNaturalOrderWithTheNumericCollation) {
  // "A.9" and "A.09" are the same number to the collator, and stay two
  // values, in the bubble's order.
  const Strings versions = {"A.10", "A.9", "B.2", "A.09", "A.1", "a.9"};
  struct Case {
    Locale locale;
    Strings titles;
    Members members;
  };
  const Case cases[] = {
      {kNoKey,
       {"Version: A.09", "Version: A.1", "Version: A.10", "Version: A.9", "Version: a.9",
        "Version: B.2"},
       {{"A.09"}, {"A.1"}, {"A.10"}, {"A.9"}, {"a.9"}, {"B.2"}}},
      {kNumeric,
       {"Version: A.1", "Version: a.9", "Version: A.9", "Version: A.09", "Version: A.10",
        "Version: B.2"},
       {{"A.1"}, {"a.9"}, {"A.9"}, {"A.09"}, {"A.10"}, {"B.2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale.label);
    const Grouped g = Run(c.locale, kValue, versions, ByValue);
    EXPECT_EQ(g.titles, c.titles);
    EXPECT_EQ(g.members, c.members);
  }

  // Ranges of numbers: by text every name that starts with 1 to 9 is in the
  // first range; in natural order each number is in its own.
  const std::string ranges =
      "GroupByName.Size = 3\n"
      "GroupByName.Limit_Start_1 = 1\nGroupByName.Limit_End_1 = 9\n"
      "GroupByName.Limit_Start_2 = 10\nGroupByName.Limit_End_2 = 99\n"
      "GroupByName.Limit_Start_3 = 100\nGroupByName.Limit_End_3 = 999\n";
  const Strings names = {"42", "7", "100", "5000", "9", "10", "99"};
  struct RangeCase {
    Locale locale;
    Strings titles;
    Members members;
  };
  const RangeCase rangeCases[] = {
      {kNoKey, {"Name (1 - 9)"}, {{"10", "100", "42", "5000", "7", "9", "99"}}},
      {kNumeric,
       {"Name (1 - 9)", "Name (10 - 99)", "Name (100 - 999)", "Other"},
       {{"7", "9"}, {"10", "42", "99"}, {"100"}, {"5000"}}},
  };
  for (const RangeCase& c : rangeCases) {
    SCOPED_TRACE(std::string("ranges, ") + c.locale.label);
    catalogs.Write(lumotest::kGroupingCatalogName,
                   lumotest::EditedCatalogText(
                       {"GroupByName.Size", "GroupByName.Limit_Start_1", "GroupByName.Limit_End_1",
                        "GroupByName.Limit_Start_2", "GroupByName.Limit_End_2"},
                       ranges + (c.locale.line ? c.locale.line : "")));
    lumotest::BubbleScope scope;
    for (const std::string& name : names) scope.AddResult({{kName, name.c_str()}});
    scope.Commit();
    auto entry = lumotest::MakeEntry(kName, XALLUMValueText);
    ASSERT_EQ(ByName(*entry), S_OK);
    EXPECT_EQ(scope.GroupTitles(), c.titles);
    EXPECT_EQ(scope.GroupMembers(kName), c.members);
  }
}

TEST_F(CollatedGroupingTest, BundledFrenchAndGermanCatalogsNameTheirCollation) {
  struct Case {
    const char* language;
    const char* locale;
  };
  const Case cases[] = {{"fr", "fr"}, {"de", "de"}, {"en", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    lumotest::TempCatalog bundled;
    bundled.CopyBundled(lumotest::kGroupingCatalogName, c.language);
    bundled.SetLanguage(c.language);
    lumotest::ErrorCapture errors;
    const lumgroup::Collation collation = lumgroup::Collation::FromCatalog();
    EXPECT_EQ(collation.Locale(), c.locale);
    EXPECT_EQ(collation.Active(), c.locale[0] != '\0');
    EXPECT_TRUE(errors.Lines().empty());
  }
}

}  // namespace
