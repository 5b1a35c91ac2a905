// Seeded random result sets through every grouping: each result that is not
// a null handle lands in exactly one group, groups hold their objects in
// sorted order and only objects that belong there, and the group count stays
// within bounds; in the order of upper-cased text and in a collation's.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "grouping/Collation.h"
#include "grouping/Groupings.h"
#include "grouping/ResultSort.h"
#include "reference/host/XALHostControl.h"
#include "tests/grouping/GroupingFixture.h"

namespace {

using Strings = std::vector<std::string>;

// Feeds seeded random results to each grouping and checks the groups against general rules instead
// of fixed expected output. CheckEveryGrouping writes the catalog, then for each subject and seed
// fills and commits a bubble from RandomResults, calls RunGrouping and walks the resulting groups.
// During the walk it counts where each object landed, compares neighbours under a sort context it
// installs itself, and lets CheckMember test members against the group's title. The clock is
// pinned for each seed, so date limits do not move during a run.
constexpr std::int64_t kDay = 86400;
// 365 days in seconds. CheckMember accepts only dates before this one under the title Other.
constexpr std::int64_t kFirstOf1971 = 31536000;

// Ranges with gaps between them and an open end: A-C, E-F, H-HZ, M-; the
// collation of `locale` when it is not empty.
std::string PropertyCatalog(const std::string& locale = "") {
  // The old range keys are removed first so that each key occurs once. `GroupByName.Limit_Other`
  // stays, and CheckMember looks for its text.
  return lumotest::EditedCatalogText(
      {"GroupByName.Size", "GroupByName.Limit_Start_1", "GroupByName.Limit_End_1",
       "GroupByName.Limit_Start_2", "GroupByName.Limit_End_2"},
      "GroupByName.Size = 4\n"
      "GroupByName.Limit_Start_1 = A\nGroupByName.Limit_End_1 = C\n"
      "GroupByName.Limit_Start_2 = E\nGroupByName.Limit_End_2 = F\n"
      "GroupByName.Limit_Start_3 = H\nGroupByName.Limit_End_3 = HZ\n"
      "GroupByName.Limit_Start_4 = M\nGroupByName.Limit_End_4 =\n" +
          (locale.empty() ? std::string() : "GroupByName.Collation = " + locale + "\n"));
}

struct RangeLimit {
  std::u16string start;
  std::u16string end;
  const char* title;
};
// Mirrors the limits in PropertyCatalog, with titles as the grouping composes them; a change to
// one needs the same change in the other.
const std::vector<RangeLimit>& PropertyRanges() {
  static const std::vector<RangeLimit> ranges = {{u"A", u"C", "Name (A - C)"},
                                                 {u"E", u"F", "Name (E - F)"},
                                                 {u"H", u"HZ", "Name (H - HZ)"},
                                                 {u"M", u"", "Name (M - )"}};
  return ranges;
}

enum class Kind { Value, Chunks, Lock, Date, Name };

struct Subject {
  const char* name;
  Kind kind;
  const char* attr;
  std::size_t maxGroups;
};

// The bound of 13 is twelve groups plus one that merges the remaining values; chunks have no such
// extra group. Five for names is the four ranges plus Other.
const Subject kSubjects[] = {
    {"by value", Kind::Value, "V_version", 13},
    {"by value in chunks", Kind::Chunks, "V_version", 12},
    {"by lock", Kind::Lock, "LOCKUSER", 13},
    {"by date", Kind::Date, "C_modified", 5},  // at most one per bucket
    {"by name range", Kind::Name, "PLM_ExternalID", 5},
};

class RandomResults {
 public:
  /// With `accented`, names and values also come with accents, ß and
  /// decomposed letters, whose place a collation changes.
  RandomResults(std::uint32_t seed, std::int64_t now, bool accented = false)
      : _random(seed), _now(now), _accented(accented) {}

  // Needs `below` of at least 1 and yields 0 to below - 1. Each draw advances the generator, so
  // adding or moving a call changes all later data of that seed. The distribution's algorithm is
  // left to the standard library, so a seed repeats its data only with the same one.
  int Pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(_random); }

  // A value for the attribute of `kind`.
  std::string Value(Kind kind) {
    // Several words differ only in letter case and must end up in one record. Some literals are
    // split because a hex escape would otherwise swallow a following letter such as `e` or `a`.
    static const Strings words = {"",
                                  "a",
                                  "A",
                                  "abc",
                                  "ABC",
                                  "Abc",
                                  "b",
                                  "zeta",
                                  "Zeta",
                                  "\xc3\xa9t\xc3\xa9",
                                  "\xc3\x89T\xc3\x89",
                                  "stra\xc3\x9f"
                                  "e",
                                  "STRASSE",
                                  "x1",
                                  "x2",
                                  "x3",
                                  "v10",
                                  "V10",
                                  "v9"};
    static const Strings names = {
        "",     "a",   "A", "alpha", "C",  "c", "Cz",   "CZZZ", "D",
        "Dora", "e",   "E", "F",     "Fz", "G", "h",    "H",    "HZ",
        "hzz",  "HZZ", "I", "L",     "m",  "M", "Zulu", "0",    "\xc3\x89mile",
        "~"};
    static const Strings accented = {"\xc3\x89mile",
                                     "\xc3\xa9t\xc3\xa9",
                                     "e\xcc\x81t\xc3\xa9",
                                     "\xc3\x96se",
                                     "\xc3\x84pfel",
                                     "\xc3\x9f",
                                     "\xc3\x87"
                                     "a",
                                     "h\xc3\xa9",
                                     "HZ\xc3\x89",
                                     "\xc5\x92uvre",
                                     "\xce\xb1",
                                     "\xe2\x80\x8b"
                                     "a",
                                     "\xc3\xbf"};
    // The flag is tested first, so without accents no draw is spent here.
    if (_accented && kind != Kind::Date && Pick(3) == 0)
      return accented[static_cast<std::size_t>(Pick(static_cast<int>(accented.size())))];
    if (kind == Kind::Name)
      return names[static_cast<std::size_t>(Pick(static_cast<int>(names.size())))];
    if (kind == Kind::Date) return Date();
    if (kind == Kind::Lock && Pick(3) == 0) return "";
    return words[static_cast<std::size_t>(Pick(static_cast<int>(words.size())))];
  }

  // Dates around every boundary, after now, undated ones and text.
  std::string Date() {
    // Offsets from now at which a date moves to another bucket; CheckMember's table uses the same
    // distances.
    static const std::int64_t boundaries[] = {0, -3600, -kDay, -7 * kDay, -30 * kDay};
    switch (Pick(6)) {
      case 0:
        // The second before the limit, the limit itself and the second after: 31535999, 31536000
        // or 31536001.
        return std::to_string(kFirstOf1971 + Pick(3) - 1);
      case 1: {
        static const char* const odd[] = {"0", "", "-5", "soon", "99999999999"};
        return odd[Pick(5)];
      }
      default:
        // Takes a boundary and moves it by -1, 0 or 1 second. With now at 2000000000 and the hour
        // boundary, 1999996399 belongs to the last day, while 1999996400 and 1999996401 belong to
        // the last hour. One draw in four goes up to 99 whole days further back.
        return std::to_string(_now + boundaries[Pick(5)] + Pick(3) - 1 -
                              (Pick(4) == 0 ? kDay * Pick(100) : 0));
    }
  }

 private:
  std::mt19937 _random;
  std::int64_t _now;
  bool _accented;
};

HRESULT RunGrouping(const Subject& s, XALLUMBubbleCompassLegendBubble& entry) {
  switch (s.kind) {
    case Kind::Value:
      return GroupByValue(entry, s.attr, "South_VersionMs", "South_Version", 1, 1);
    case Kind::Chunks:
      return GroupByValue(entry, s.attr, "South_VersionMs", "South_Version", 0, 1);
    case Kind::Lock:
      return GroupByLockStatus(entry, s.attr, "North_LockMes", "North_LockStatus");
    case Kind::Date:
      return GroupByDate(entry, s.attr, "West_Modified", "West_DateModified");
    case Kind::Name:
      return GroupByNameRange(entry, s.attr, "All_NameMs", "All_Name");
  }
  // Each of the five kinds returns above; this gives the function a result for any other value.
  return E_FAIL;
}

// Whether a name lies in a range: its upper-cased text against the upper-cased
// limits, or with a collation its primary weights against theirs.
bool InRange(const XALBaseUnknown_var& object, const char* attr, const RangeLimit& r,
             const lumgroup::Collation& collation) {
  if (!collation.Active()) {
    const XALUnicodeString key = lumgroup::ReadTextKey(object, attr);
    const std::u16string_view name(key.Std());
    // Only as much of the name as the end limit is long is compared with it, so the end includes
    // everything that begins with it: CZZZ is cut to C and lies in A-C, while D does not. An empty
    // end cuts the name to nothing, which leaves M- open.
    return lumgroup::CompareTextKeys(name, r.start) >= 0 &&
           lumgroup::CompareTextKeys(r.end, name.substr(0, r.end.size())) >= 0;
  }
  // The collation gets the value as stored, not the upper-cased key, since primary weights already
  // disregard case.
  XALUnicodeString value;
  lumgroup::ReadResultValue(object, attr, value);
  const lumgroup::PrimaryWeights name = collation.Primary(value.Std());
  return !lumgroup::PrimaryBefore(name, collation.Primary(r.start)) &&
         lumgroup::PrimaryWithinEnd(name, collation.Primary(r.end));
}

// Checks that a group titled `title` may hold `object` (of key `text` or
// `date`), for the groupings whose titles name what their members share.
void CheckMember(const Subject& s, const std::string& title, const XALBaseUnknown_var& object,
                 std::int64_t now, const lumgroup::Collation& collation) {
  // An object without the attribute interface has no key to hold against a title; the caller still
  // counts it and checks its position.
  if (!XALVar<XALILUMBubbleResultAttributes>::Query(object.get())) return;
  if (s.kind == Kind::Date) {
    const std::int64_t t = lumgroup::ReadDateKey(object, s.attr);
    // Both ends are inclusive and in seconds, so now - 3600 is in the last hour and now - 3601 in
    // the last day. Dates after now count as last hour. Older reaches down to the minimum and
    // therefore overlaps Other.
    const std::map<std::string, std::pair<std::int64_t, std::int64_t>> buckets = {
        {"Last hour", {now - 3600, INT64_MAX}},
        {"Last day", {now - kDay, now - 3601}},
        {"Last week", {now - 7 * kDay, now - kDay - 1}},
        {"Last 30 days", {now - 30 * kDay, now - 7 * kDay - 1}},
        {"Other", {INT64_MIN, kFirstOf1971 - 1}},
        {"Older", {INT64_MIN, now - 30 * kDay - 1}}};
    // A title not in the table makes `at` throw, which fails the test.
    const auto& [low, high] = buckets.at(title);
    EXPECT_TRUE(t >= low && t <= high) << t << " in " << title;
  } else if (s.kind == Kind::Name) {
    const XALUnicodeString key = lumgroup::ReadTextKey(object, s.attr);
    bool inAny = false;
    // All ranges are tried, not just the titled one, because a member of Other must lie in none of
    // them.
    for (const RangeLimit& r : PropertyRanges()) {
      const bool in = InRange(object, s.attr, r, collation);
      if (title == r.title) {
        EXPECT_TRUE(in) << lumotest::Utf8(key) << " in " << title;
      }
      inAny = inAny || in;
    }
    if (title == "Other") {
      EXPECT_FALSE(inAny) << lumotest::Utf8(key) << " in Other";
    }
  }
}

class GroupingPropertyTest : public testing::Test {
 protected:
  GroupingPropertyTest() { catalogs.Write(lumotest::kGroupingCatalogName, PropertyCatalog()); }
  // Every grouping over `seeds` random result sets, the catalog naming
  // `locale` as its collation (none when empty).
  void CheckEveryGrouping(const std::string& locale, std::uint32_t seeds);
  lumotest::TempCatalog catalogs;
};

TEST_F(GroupingPropertyTest, EveryResultLandsInExactlyOneGroupInOrder) {
  CheckEveryGrouping("", 40);
}

TEST_F(GroupingPropertyTest, WithACollationEveryResultLandsInExactlyOneGroupInItsOrder) {
  for (const char* locale : {"fr", "de"}) {
    SCOPED_TRACE(locale);
    CheckEveryGrouping(locale, 25);
  }
}

void GroupingPropertyTest::CheckEveryGrouping(const std::string& locale, std::uint32_t seeds) {
  catalogs.Write(lumotest::kGroupingCatalogName, PropertyCatalog(locale));
  const lumgroup::Collation collation = lumgroup::Collation::Open(locale);
  // Without this, a locale that could not be opened would silently repeat the upper-cased checks.
  ASSERT_EQ(collation.Active(), !locale.empty());
  const long liveBefore = xalhost::LiveComponentCount();
  for (const Subject& s : kSubjects) {
    for (std::uint32_t seed = 1; seed <= seeds; ++seed) {
      // Even seeds use a time beyond the signed 32-bit range, so the date arithmetic is tried
      // there too.
      const std::int64_t now = seed % 2 ? 2000000000 : 4102444800;
      lumotest::FixedClock clock(now);
      // The multiplier is far larger than the number of kinds, so no two pairs of subject and seed
      // share a generator seed.
      RandomResults random(seed * 7919u + static_cast<std::uint32_t>(s.kind), now,
                           collation.Active());
      // The first four seeds give 0, 1, 2 and 3 results; later ones draw a size from 0 to 2000.
      const int size = seed <= 4 ? static_cast<int>(seed) - 1 : random.Pick(2001);
      SCOPED_TRACE(testing::Message() << s.name << ", seed " << seed << ", " << size << " results");
      lumotest::BubbleScope bubble;
      int nulls = 0;
      for (int i = 0; i < size; ++i) {
        // Of forty rolls, one adds a null handle, one an opaque object and one a result lacking
        // the attribute; the other 37 add a value.
        const int roll = random.Pick(40);
        if (roll == 0) {
          bubble.AddNull();
          ++nulls;
        } else if (roll == 1) {
          bubble.AddOpaque();
        } else if (roll == 2) {
          bubble.AddResult({{"other", "x"}});
        } else {
          const std::string value = random.Value(s.kind);
          bubble.AddResult({{s.attr, value.c_str()}});
        }
      }
      // A copy of the input taken before the commit, against which the groups are checked at the
      // end.
      const XALListValXALBaseUnknown_var results = bubble.Pending();
      bubble.Commit();

      auto entry =
          lumotest::MakeEntry(s.attr, s.kind == Kind::Date ? XALLUMValueDate : XALLUMValueText);
      const HRESULT result = RunGrouping(s, *entry);
      EXPECT_EQ(lumgroup::SortContext(), nullptr);
      // The size includes null handles: it is the length of the list that decides whether grouping
      // fails.
      if (size < 2) {
        EXPECT_EQ(result, E_FAIL);
        EXPECT_EQ(bubble.Deco().Groups().Size(), 0);
        continue;
      }
      ASSERT_EQ(result, S_OK);

      const XALListValXALBaseUnknown_var& groups = bubble.Deco().Groups();
      EXPECT_GE(groups.Size(), 1);
      EXPECT_LE(static_cast<std::size_t>(groups.Size()), s.maxGroups);
      std::map<XALBaseUnknown*, int> seen;
      int groupedNulls = 0;
      const Strings titles = bubble.GroupTitles();
      // The comparison below takes its attribute and collation from this context. It is installed
      // only after the check that the grouping left none behind.
      lumgroup::SortContextScope context(*entry, &collation);
      for (int g = 1; g <= groups.Size(); ++g) {
        lumref::BubbleGroup* group = bubble.Group(g);
        ASSERT_NE(group, nullptr);
        const XALListValXALBaseUnknown_var& objects = group->Objects();
        EXPECT_GT(objects.Size(), 0);
        // The thirteenth group gathers the values left after twelve records, so its members must
        // be sorted but need not be equal.
        const bool merged = s.kind != Kind::Chunks && g == 13;
        for (int i = 1; i <= objects.Size(); ++i) {
          if (!objects[i]) {
            ++groupedNulls;
          } else {
            ++seen[objects[i].get()];
          }
          if (i > 1) {
            // The comparison takes pointers to handles, so both neighbours are copied into locals
            // whose addresses can be passed.
            XALBaseUnknown_var previous = objects[i - 1];
            XALBaseUnknown_var current = objects[i];
            const int order = CompareResultsByAttribute(&previous, &current);
            EXPECT_LE(order, 0) << "group " << g << ", position " << i;
            // A record's objects share their value up to letter case (or
            // what the collation ignores).
            if ((s.kind == Kind::Value || s.kind == Kind::Lock) && !merged) {
              EXPECT_EQ(order, 0) << "group " << g << ", position " << i;
            }
          }
          CheckMember(s, titles[static_cast<std::size_t>(g - 1)], objects[i], now, collation);
        }
      }
      for (int i = 1; i <= results.Size(); ++i) {
        if (!results[i]) continue;
        // A result found in no group reads as 0 here, and one found in two groups as 2.
        EXPECT_EQ(seen[results[i].get()], 1) << "result " << i;
      }
      // The lookups above also enter results that were absent, so a larger size means a group
      // holds an object that was never in the input. Ten results with one null must give nine.
      EXPECT_EQ(seen.size(), static_cast<std::size_t>(results.Size() - nulls));
      // Null handles may be dropped, but not multiplied.
      EXPECT_LE(groupedNulls, nulls);
    }
  }
  // Bubbles, entries and groups of all rounds are gone by now, so a higher count means a component
  // was leaked.
  EXPECT_EQ(xalhost::LiveComponentCount(), liveBefore);
}

}  // namespace
