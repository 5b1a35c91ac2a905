// Bytes decoded into a bubble (result objects with names, values, lock users
// and dates; null handles; objects without attributes; a parent chain; a
// shown-object limit; a result fetcher or not) and a catalog (name ranges,
// date labels), then a sequence of groupings and resets on it. After each
// step the invariants of the groupings must hold, else the run aborts:
// - a grouping that succeeds puts every non-null result in exactly one group,
//   keeps each group in the grouping's sort order, and stays within its
//   bound of groups; the groups are real, complete and showing their first
//   objects;
// - a grouping that fails leaves the bubble exactly as it was, and fails
//   only when there was nothing to group (a bubble of null handles only may
//   still get groups of them: null handles are filed with the empty value);
// - the lock grouping puts exactly the unlocked objects first, under the
//   "North_Lock_No" text; the date grouping never mixes two buckets and
//   titles each bucket with its own label; a name range holds only names
//   that belong to it.
// The catalog may name a collation locale (or an empty or unknown one); then
// the order checked is the collation's and range membership is by primary
// strength.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "grouping/Collation.h"
#include "grouping/Groupings.h"
#include "grouping/ResultSort.h"
#include "legend/BubbleResults.h"
#include "legend/XALLUMBubbleCompassLegendBubble.h"
#include "reference/host/XALHostControl.h"

namespace {

constexpr const char* kGroupingCatalog = "XALLUMBubbleCompassLegendBubble";
constexpr const char* kName = "PLM_ExternalID";
constexpr const char* kValue = "V_version";
constexpr const char* kLock = "LOCKUSER";
constexpr const char* kDate = "C_modified";

// Catalog texts the checks recognise.
constexpr const char* kUnlockedTitle = "NOT-LOCKED";
constexpr const char* kOtherTitle = "OTHER-GROUP";
constexpr const char* kNamePrefix = "Names ";
constexpr const char* kNameCaption = "Grouped by Name";

constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 86400;

// Texts for names, values and lock users: case pairs, full case mappings that
// change the length, accents, a character outside the BMP, the catalog's
// marker words, placeholders, spaces at the ends.
// clang-format off
const char* const kTexts[] = {
    "",        "a",          "A",       "b",          "B",          "abc",
    "ABC",     "Abc",        "z",       "Z",          "Dora",       "alpha",
    "ALPHA",   "Beta",       "Cz",      "delta",      "Xylo",       "Zeta",
    "stra\u00dfe",            "STRASSE", "\xc3\xa9",   "\xc3\x89",   "\xc3\xbf",
    "\xef\xac\x81",          "\xc4\xb0", "\xc4\xb1",  "\xf0\x9d\x94\xb8", "\xef\xbf\xbf",
    "{1}",     "Empty",      "xEmpty",  "EmptyString", " lead",     "trail ",
    "0",       "9",          "~",       "[",          "a\xcc\x81",  "\xc3\x84",
    "\xc3\x9c", "Zz",        "M",       "N",
};
// clang-format on

// Start and end texts of the name ranges.
const char* const kLimits[] = {"A", "C",        "D",        "E",        "F",        "M",  "N",
                               "Z", "",         "a",        "\xc3\x84", "\xc3\x9c", "AB", "ZZZ",
                               "~", "\xc3\x89", "\xc3\x9f", "0",        "9"};

template <class T, std::size_t N>
const T& Pick(FuzzedDataProvider& p, const T (&table)[N]) {
  return table[p.ConsumeIntegralInRange<std::size_t>(0, N - 1)];
}

struct Catalog {
  int ranges = 0;  // usable ranges (0: the grouping must fail)
  std::vector<std::string> starts, ends;
  std::string labels[6];  // date labels 1..5 as written ("" also when missing)
  std::string collation;  // the collation locale as written ("" also when missing)
};

// Collation locales: known ones, a language tag, an unknown one.
const char* const kCollations[] = {"fr", "de", "de-u-co-phonebk", "xx", "en"};

std::string MakeCatalog(FuzzedDataProvider& p, Catalog& catalog) {
  std::string text;
  auto line = [&](const std::string& key, const std::string& value) {
    text += lumfuzz::CatalogLine(key, value);
  };
  auto message = [&](const std::string& key, const std::string& value) {
    text += lumfuzz::CatalogLine(key, value, /*placeholders=*/true);
  };
  line("EmptyString", "(empty)");
  line("South_Version", "Version");
  message("South_VersionMs", "Versions {1} to ");
  line("North_LockStatus", "Lock");
  message("North_LockMes", "Locks {1} to ");
  line("North_Lock_No", kUnlockedTitle);
  line("West_Modified", "Modified");
  line("West_DateModified", "Date modified");
  line("All_Name", "Name");
  message("All_NameMs", "Names {1} to ");
  line("GroupByName_NameMs", kNamePrefix);
  line("GroupByName.Limit_Other", kOtherTitle);
  message("Group", "Grouped by {1}");
  for (int i = 1; i <= 5; ++i) {
    message("CreatedDateModified" + std::to_string(i), "{1} age " + std::to_string(i));
    switch (p.ConsumeIntegralInRange<int>(0, 3)) {
      case 0:
        break;  // missing
      case 1:
        line("West_DateModified" + std::to_string(i), "");
        break;
      default:
        catalog.labels[i] = "Bucket " + std::to_string(i);
        line("West_DateModified" + std::to_string(i), catalog.labels[i]);
    }
  }
  const int size = p.ConsumeIntegralInRange<int>(-1, 6);
  switch (p.ConsumeIntegralInRange<int>(0, 7)) {
    case 0:
      break;  // no size at all
    case 1:
      line("GroupByName.Size", "three");
      break;
    case 2:
      line("GroupByName.Size", "99999999999");
      break;
    default:
      line("GroupByName.Size", std::to_string(size));
      catalog.ranges = std::max(size, 0);
  }
  switch (p.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
      break;  // no collation
    case 1:
      line("GroupByName.Collation", "");
      break;
    default:
      catalog.collation = Pick(p, kCollations);
      line("GroupByName.Collation", catalog.collation);
  }
  for (int i = 1; i <= std::max(size, 0); ++i) {
    std::string start = Pick(p, kLimits);
    std::string end = Pick(p, kLimits);
    if (p.ConsumeBool())
      line("GroupByName.Limit_Start_" + std::to_string(i), start);
    else
      start.clear();
    if (p.ConsumeBool())
      line("GroupByName.Limit_End_" + std::to_string(i), end);
    else
      end.clear();
    catalog.starts.push_back(start);
    catalog.ends.push_back(end);
  }
  return text;
}

std::string PickText(FuzzedDataProvider& p, const Catalog& catalog) {
  switch (p.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
      return p.ConsumeRandomLengthString(10);  // any bytes, UTF-8 or not
    case 1:
      if (!catalog.starts.empty()) {
        const std::size_t i = p.ConsumeIntegralInRange<std::size_t>(0, catalog.starts.size() - 1);
        std::string limit = p.ConsumeBool() ? catalog.starts[i] : catalog.ends[i];
        switch (p.ConsumeIntegralInRange<int>(0, 4)) {
          case 0:
            return limit;
          case 1:
            return limit + "a";
          case 2:
            return limit + "zz\xc3\x9f";
          case 3:
            return limit.empty() ? limit : limit.substr(0, limit.size() - 1);
          default:
            for (char& c : limit)
              if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            return limit;
        }
      }
      [[fallthrough]];
    default:
      return Pick(p, kTexts);
  }
}

std::string PickDate(FuzzedDataProvider& p, std::int64_t now) {
  static const std::int64_t kSpans[] = {0, kHour, kDay, 7 * kDay, 30 * kDay};
  static const char* const kJunk[] = {"",
                                      "abc",
                                      "12abc",
                                      "+5",
                                      " 5",
                                      "-0",
                                      "5 ",
                                      "99999999999999999999",
                                      "9223372036854775807",
                                      "-9223372036854775808",
                                      "0x10",
                                      "1e3"};
  static const std::int64_t kAbsolute[] = {0,
                                           -1,
                                           1,
                                           INT32_MIN,
                                           INT32_MAX,
                                           std::int64_t{INT32_MAX} + 1,
                                           31535999,
                                           31536000,
                                           -31536000,
                                           4102444800,
                                           std::int64_t{1} << 40,
                                           -(std::int64_t{1} << 40)};
  switch (p.ConsumeIntegralInRange<int>(0, 4)) {
    case 0:
    case 1: {
      const std::int64_t boundary = now - Pick(p, kSpans);
      return std::to_string(boundary + p.ConsumeIntegralInRange<int>(-2, 2));
    }
    case 2:
      return std::to_string(Pick(p, kAbsolute));
    case 3:
      return std::to_string(now - p.ConsumeIntegralInRange<std::int64_t>(-kDay, 60 * kDay));
    default:
      return Pick(p, kJunk);
  }
}

/// What a decoration shows, to tell whether a step changed it.
struct Shown {
  std::vector<XALBaseUnknown*> groups;
  std::vector<std::u16string> groupTitles;
  std::vector<XALBaseUnknown*> shown;
  std::u16string title;
  byte groupedByName = 0;
  XALBaseUnknown* overflow = nullptr;
  int created = 0;

  static Shown Of(lumref::QueryDeco& deco) {
    Shown s;
    for (int i = 1; i <= deco.Groups().Size(); ++i) {
      s.groups.push_back(deco.Groups()[i].get());
      auto* group = dynamic_cast<lumref::BubbleGroup*>(deco.Groups()[i].get());
      s.groupTitles.push_back(group ? group->Title().Std() : u"?");
    }
    for (int i = 1; i <= deco.ShownObjects().Size(); ++i)
      s.shown.push_back(deco.ShownObjects()[i].get());
    s.title = deco.Title().Std();
    s.groupedByName = deco.GroupedByNameRange();
    s.overflow = deco.LastOverflowGroup().get();
    s.created = deco.CreatedGroupCount();
    return s;
  }
  bool operator==(const Shown&) const = default;
};

enum class Step { ValueMerged, ValueUnmerged, ValueChunks, Lock, Date, CustomDate, Name, Reset };
constexpr int kStepCount = 8;

// Steps that succeeded and failed, per kind; printed at exit when
// LUMFUZZ_STATS is set, to see that the inputs reach both outcomes.
struct Tally {
  long succeeded[8] = {};
  long failed[8] = {};
  ~Tally() {
    if (!std::getenv("LUMFUZZ_STATS")) return;
    for (int i = 0; i < 8; ++i)
      std::fprintf(stderr, "%-20s %8ld succeeded %8ld failed\n", kStepNames[i], succeeded[i],
                   failed[i]);
  }
  static constexpr const char* kStepNames[8] = {
      "value (merged)", "value (not merged)", "value chunks", "lock",
      "date",           "custom date",        "name ranges",  "reset"};
};
Tally g_tally;

class Run {
 public:
  Run(lumref::QueryDeco& deco, const XALListValXALBaseUnknown_var& results, const Catalog& catalog,
      std::int64_t now, bool flaggedAncestor)
      : _deco(deco),
        _results(results),
        _catalog(catalog),
        _collation(lumgroup::Collation::Open(catalog.collation)),
        _now(now),
        _flaggedAncestor(flaggedAncestor) {
    for (int i = 1; i <= results.Size(); ++i)
      if (results[i]) ++_nonNull;
    const int preset = deco.ShownObjectLimit();
    _limit = preset >= 0 ? preset : 15;
  }

  void Do(Step step) {
    _step = Tally::kStepNames[static_cast<int>(step)];
    const Shown before = Shown::Of(_deco);
    HRESULT r = E_FAIL;
    const char* attribute = kValue;
    short kind = XALLUMValueText;
    switch (step) {
      case Step::ValueMerged:
      case Step::ValueUnmerged:
      case Step::ValueChunks: {
        const byte table = step == Step::ValueChunks ? 0 : 1;
        const byte merge = step == Step::ValueUnmerged ? 0 : 1;
        auto entry = Entry(XALLUMCodeVersion, kValue, XALLUMValueText);
        r = GroupByValue(*entry, kValue, "South_VersionMs", "South_Version", table, merge);
        break;
      }
      case Step::Lock: {
        attribute = kLock;
        auto entry = Entry(XALLUMCodeLock, kLock, XALLUMValueText);
        r = GroupByLockStatus(*entry, kLock, "North_LockMes", "North_LockStatus");
        break;
      }
      case Step::Date:
      case Step::CustomDate: {
        attribute = kDate;
        kind = XALLUMValueDate;
        auto entry = Entry(XALLUMCodeModified, kDate, XALLUMValueDate);
        r = step == Step::Date ? GroupByDate(*entry, kDate, "West_Modified", "West_DateModified")
                               : GroupByDate(*entry, kDate, "", "Review");
        break;
      }
      case Step::Name: {
        attribute = kName;
        auto entry = Entry(XALLUMCodeName, kName, XALLUMValueText);
        r = GroupByNameRange(*entry, kName, "All_NameMs", "All_Name");
        break;
      }
      case Step::Reset: {
        auto entry = Entry(XALLUMCodeVersion, kValue, XALLUMValueText);
        r = ResetGrouping(*entry);
        break;
      }
    }
    Check(lumgroup::SortContext() == nullptr, "the sort context is left set");

    const bool enough = _results.Size() >= 2;
    ++(r < 0 ? g_tally.failed : g_tally.succeeded)[static_cast<int>(step)];
    if (r < 0) {
      Check(Shown::Of(_deco) == before, "a failed step changed the bubble");
      // Failing is right only when there was nothing to group.
      bool mayFail = !enough || _nonNull == 0;
      if (step == Step::Name && !_flaggedAncestor) mayFail = mayFail || _catalog.ranges == 0;
      Check(mayFail, "the step failed although it had results to group");
      return;
    }
    Check(enough, "the step succeeded with fewer than two results");
    if (step == Step::Reset) {
      CheckReset();
      return;
    }
    CheckGroups(attribute, kind);
    const int groups = _deco.Groups().Size();
    switch (step) {
      case Step::ValueMerged:
      case Step::Lock:
        Check(groups <= 13, "more than 13 groups");
        break;
      case Step::ValueChunks:
        Check(groups <= 12, "more than 12 chunks");
        break;
      case Step::Date:
      case Step::CustomDate:
        CheckDates(step == Step::Date);
        break;
      case Step::Name:
        if (_flaggedAncestor)
          Check(groups <= 12, "more than 12 chunks in the name fallback");
        else
          CheckNameRanges();
        break;
      default:
        break;
    }
    if (step == Step::Lock) CheckLock(before);
  }

 private:
  XALVar<XALLUMBubbleCompassLegendBubble> Entry(int code, const char* attribute, short kind) {
    auto entry = Make<XALLUMBubbleCompassLegendBubble>(nullptr, XALUnicodeString("fuzz"), code, 0, XALString(""));
    Check(entry.get() != nullptr, "the legend entry could not be allocated");
    entry->SetAttributeName(attribute);
    entry->SetValueKind(kind);
    return entry;
  }

  void Check(bool ok, const std::string& what) const {
    if (!ok) lumfuzz::Fail(__FILE__, __LINE__, std::string(_step) + ": " + what);
  }

  lumref::BubbleGroup& GroupAt(int i) const {
    auto* group = dynamic_cast<lumref::BubbleGroup*>(_deco.Groups()[i].get());
    Check(group != nullptr, "a group handle is not a group of the bubble");
    return *group;
  }

  XALUnicodeString Value(const XALBaseUnknown_var& object, const char* attribute) const {
    XALUnicodeString value;
    lumgroup::ReadResultValue(object, attribute, value);
    return value;
  }

  void CheckGroups(const char* attribute, short kind) {
    Check(_deco.Groups().Size() > 0, "a grouping succeeded with no group");
    Check(_deco.CreatedGroupCount() == _deco.Groups().Size() + (_deco.LastOverflowGroup() ? 1 : 0),
          "groups made and not handed over are still alive");
    std::map<XALBaseUnknown*, int> count;
    for (int i = 1; i <= _results.Size(); ++i)
      if (_results[i]) ++count[_results[i].get()];
    auto order = Make<XALLUMBubbleCompassLegendBubble>(nullptr, XALUnicodeString("order"), 0, 0, XALString(""));
    Check(order.get() != nullptr, "the legend entry could not be allocated");
    order->SetAttributeName(attribute);
    order->SetValueKind(kind);
    lumgroup::SortContextScope context(*order, &_collation);
    for (int g = 1; g <= _deco.Groups().Size(); ++g) {
      lumref::BubbleGroup& group = GroupAt(g);
      const XALListValXALBaseUnknown_var& objects = group.Objects();
      Check(objects.Size() > 0, "an empty group");
      Check(group.Count() == objects.Size(), "a group made for another number of objects");
      Check(group.Flag() == 1, "a grouping's group made with the overflow flag");
      const int shown = std::max(0, std::min(_limit, objects.Size()));
      Check(group.ShownObjects().Size() == shown, "a group shows the wrong number of objects");
      for (int i = 1; i <= shown; ++i)
        Check(group.ShownObjects()[i] == objects[i], "a group shows other than its first objects");
      for (int i = 1; i <= objects.Size(); ++i) {
        if (objects[i]) {
          auto found = count.find(objects[i].get());
          Check(found != count.end(), "a group holds an object that is not a result");
          Check(--found->second >= 0, "an object is in two groups");
        }
        if (i > 1) {
          XALBaseUnknown_var a = objects[i - 1];
          XALBaseUnknown_var b = objects[i];
          Check(CompareResultsByAttribute(&a, &b) <= 0,
                "a group is out of order at " + std::to_string(i));
        }
      }
    }
    for (const auto& [object, left] : count) Check(left == 0, "a result is in no group");
  }

  void CheckReset() {
    Check(_deco.Groups().Size() == 0, "the reset left groups");
    const int n = _results.Size();
    const int shown = std::max(0, std::min(_limit, n));
    Check(_deco.ShownObjects().Size() == shown, "the reset shows the wrong number of objects");
    for (int i = 1; i <= shown; ++i)
      Check(_deco.ShownObjects()[i] == _results[i], "the reset shows other than the first results");
    XALVar<lumref::BubbleGroup> overflow = _deco.LastOverflowGroup();
    Check(static_cast<bool>(overflow) == (n > _limit), "the overflow group is wrong");
    if (overflow) {
      Check(overflow->Flag() == 0, "the overflow group has the grouping flag");
      Check(overflow->Objects().Size() == n, "the overflow group does not hold every result");
      const int from = std::max(_limit, 0) + 1;
      const int to = std::min(2 * std::max(_limit, 0), n);
      Check(overflow->ShownObjects().Size() == std::max(0, to - from + 1),
            "the overflow group shows the wrong objects");
      for (int i = from; i <= to; ++i)
        Check(overflow->ShownObjects()[i - from + 1] == _results[i],
              "the overflow group shows the wrong objects");
    }
  }

  void CheckLock(const Shown& before) {
    Check(_deco.Title().Std() == before.title, "the lock grouping changed the bubble's caption");
    std::map<XALBaseUnknown*, bool> unlocked;
    for (int i = 1; i <= _results.Size(); ++i)
      if (_results[i] && Value(_results[i], kLock).GetLengthInChar() == 0)
        unlocked[_results[i].get()] = true;
    // The group of unlocked objects is the one with an unlocked object or a
    // null handle (whose value is empty too) in it: the first, when there is
    // one.
    auto isUnlockedGroup = [&](lumref::BubbleGroup& group) {
      for (int i = 1; i <= group.Objects().Size(); ++i)
        if (!group.Objects()[i] || unlocked.count(group.Objects()[i].get())) return true;
      return false;
    };
    lumref::BubbleGroup& first = GroupAt(1);
    const bool firstIsUnlocked = isUnlockedGroup(first);
    Check(firstIsUnlocked || unlocked.empty(), "the unlocked objects do not come first");
    if (firstIsUnlocked) {
      std::size_t members = 0;
      for (int i = 1; i <= first.Objects().Size(); ++i) {
        if (!first.Objects()[i]) continue;
        Check(unlocked.count(first.Objects()[i].get()) != 0,
              "a locked object is in the group of unlocked objects");
        ++members;
      }
      Check(members == unlocked.size(), "an unlocked object is not in the first group");
      Check(lumfuzz::Utf8(first.Title()) == kUnlockedTitle,
            "the group of unlocked objects is not titled as such");
    }
    for (int g = firstIsUnlocked ? 2 : 1; g <= _deco.Groups().Size(); ++g) {
      Check(!isUnlockedGroup(GroupAt(g)), "a second group of unlocked objects");
      Check(lumfuzz::Utf8(GroupAt(g).Title()) != kUnlockedTitle,
            "a group of locked objects is titled as unlocked");
    }
  }

  // The bucket of a date, 1 to 4, or 5 for anything older than thirty days
  // (undated objects and objects without attributes included).
  int Bucket(const XALBaseUnknown_var& object) const {
    if (!XALVar<XALILUMBubbleResultAttributes>::Query(object.get())) return 5;
    std::int64_t t = 0;
    Value(object, kDate).ConvertToNum(&t, "%ld");
    if (t >= _now - kHour) return 1;
    if (t >= _now - kDay) return 2;
    if (t >= _now - 7 * kDay) return 3;
    if (t >= _now - 30 * kDay) return 4;
    return 5;
  }

  void CheckDates(bool catalogLabels) {
    Check(_deco.Groups().Size() <= 6, "more than 6 date groups");
    // Near 1970 an undated object can also be recent: the buckets only stay
    // apart when the thirty days end well after the first day of 1971.
    if (_now < 31536000 + kDay + 30 * kDay + kDay) return;
    bool seen[6] = {};
    for (int g = 1; g <= _deco.Groups().Size(); ++g) {
      lumref::BubbleGroup& group = GroupAt(g);
      int bucket = 0;
      for (int i = 1; i <= group.Objects().Size(); ++i) {
        if (!group.Objects()[i]) continue;
        const int b = Bucket(group.Objects()[i]);
        Check(bucket == 0 || bucket == b, "a date group mixes two buckets");
        bucket = b;
      }
      if (bucket == 0) continue;
      Check(bucket == 5 || !seen[bucket], "a bucket makes two groups");
      seen[bucket] = true;
      const std::string title = lumfuzz::Utf8(group.Title());
      // The catalog's labels, or for a custom date attribute the generic
      // ones made with its display text.
      const std::string label =
          catalogLabels ? _catalog.labels[bucket] : "Review age " + std::to_string(bucket);
      if (label.empty()) continue;
      if (bucket < 5)
        Check(title == label, "bucket " + std::to_string(bucket) + " is titled '" + title + "'");
      else
        Check(title == label || title == kOtherTitle,
              "the oldest objects are titled '" + title + "'");
    }
  }

  void CheckNameRanges() {
    const int groups = _deco.Groups().Size();
    Check(groups <= _catalog.ranges + 1, "more groups than name ranges");
    Check(lumfuzz::Utf8(_deco.Title()) == kNameCaption,
          "the caption is '" + lumfuzz::Utf8(_deco.Title()) + "'");
    Check(_deco.GroupedByNameRange() == 1, "the bubble is not flagged as grouped by name");
    for (int g = 1; g <= groups; ++g) {
      lumref::BubbleGroup& group = GroupAt(g);
      const std::string title = lumfuzz::Utf8(group.Title());
      if (title == kOtherTitle) continue;
      // The range whose label makes the title, when only one does.
      int range = -1;
      for (int i = 0; i < _catalog.ranges; ++i) {
        if (title != std::string(kNamePrefix) + "(" + _catalog.starts[static_cast<std::size_t>(i)] +
                         " - " + _catalog.ends[static_cast<std::size_t>(i)] + ")")
          continue;
        range = range == -1 ? i : -2;
      }
      Check(range != -1, "a name group with an unknown title '" + title + "'");
      if (range < 0) continue;
      XALUnicodeString start(_catalog.starts[static_cast<std::size_t>(range)].c_str());
      XALUnicodeString end(_catalog.ends[static_cast<std::size_t>(range)].c_str());
      if (_collation.Active()) {
        // By primary strength: accents and case ignored, as many weights of
        // the name as the end has.
        const lumgroup::PrimaryWeights startWeights = _collation.Primary(start.Std());
        const lumgroup::PrimaryWeights endWeights = _collation.Primary(end.Std());
        for (int i = 1; i <= group.Objects().Size(); ++i) {
          const XALBaseUnknown_var& object = group.Objects()[i];
          Check(static_cast<bool>(XALVar<XALILUMBubbleResultAttributes>::Query(object.get())),
                "a name range holds an object without a name");
          const lumgroup::PrimaryWeights name = _collation.Primary(Value(object, kName).Std());
          Check(!lumgroup::PrimaryBefore(name, startWeights),
                "a name range holds a name before its start");
          Check(lumgroup::PrimaryWithinEnd(name, endWeights),
                "a name range holds a name after its end");
        }
        continue;
      }
      start.ToUpper();
      end.ToUpper();
      for (int i = 1; i <= group.Objects().Size(); ++i) {
        const XALBaseUnknown_var& object = group.Objects()[i];
        Check(static_cast<bool>(XALVar<XALILUMBubbleResultAttributes>::Query(object.get())),
              "a name range holds an object without a name");
        XALUnicodeString name = Value(object, kName);
        name.ToUpper();
        Check(name.SortCompare(start) >= 0, "a name range holds a name before its start");
        Check(end.SortCompare(name.SubString(0, end.GetLengthInChar())) >= 0,
              "a name range holds a name after its end");
      }
    }
  }

  lumref::QueryDeco& _deco;
  const XALListValXALBaseUnknown_var& _results;
  const Catalog& _catalog;
  const lumgroup::Collation _collation;  // the catalog's; none when unknown
  std::int64_t _now;
  bool _flaggedAncestor;
  int _nonNull = 0;
  int _limit = 15;
  const char* _step = "";
};

void RunInput(FuzzedDataProvider& p) {
  static const std::int64_t kNows[] = {1717243200, INT32_MAX, std::int64_t{INT32_MAX} + 40 * kDay,
                                       4102444800, 10 * kDay, 31536000 + 20 * kDay,
                                       0};
  const std::int64_t now = p.ConsumeBool() ? Pick(p, kNows)
                                           : p.ConsumeIntegralInRange<std::int64_t>(
                                                 -(std::int64_t{1} << 34), std::int64_t{1} << 34);
  xalhost::SetClock(now);

  Catalog catalog;
  lumfuzz::WriteCatalog(kGroupingCatalog, MakeCatalog(p, catalog));

  lumfuzz::Bubble bubble;
  // A chain of parents above the decoration that holds the results; a
  // flagged one sends the name grouping to its fallback.
  const int depth = p.ConsumeIntegralInRange<int>(0, 2);
  const int flagged = p.ConsumeIntegralInRange<int>(0, 2);  // 0: none
  std::vector<XALVar<lumref::QueryDeco>> chain;
  for (int level = depth; level >= 1; --level) {
    auto parent = XALVar<lumref::QueryDeco>::Adopt(lumref::QueryDeco::Create());
    LUMFUZZ_CHECK(parent, "a decoration could not be allocated");
    if (level == flagged) parent->SetGroupedByNameRange(1);
    if (!chain.empty()) parent->SetParentDeco(chain.back().get());
    chain.push_back(parent);
  }
  lumref::QueryDeco& deco = bubble.Deco();
  if (!chain.empty()) deco.SetParentDeco(chain.back().get());
  const bool flaggedAncestor = flagged >= 1 && flagged <= depth;
  if (p.ConsumeBool()) deco.SetGroupedByNameRange(1);  // its own flag does not count

  static const int kLimitsShown[] = {-1, 0, 1, 2, 15, 15, 1000};
  deco.SetShownObjectLimit(Pick(p, kLimitsShown));
  deco.SetTitle(XALUnicodeString("Search"));

  const bool fetcher = p.ConsumeBool();
  const int count = p.ConsumeIntegralInRange<int>(0, 160);
  XALListValXALBaseUnknown_var results;
  for (int i = 0; i < count && p.remaining_bytes() > 0; ++i) {
    const int kind = p.ConsumeIntegralInRange<int>(0, 15);
    if (kind == 0) {
      results.Append(XALBaseUnknown_var());
      continue;
    }
    if (kind == 1) {
      results.Append(XALBaseUnknown_var::Adopt(lumref::OpaqueObject::Create()));
      continue;
    }
    auto object = XALVar<lumref::ResultObject>::Adopt(lumref::ResultObject::Create());
    LUMFUZZ_CHECK(object, "a result object could not be allocated");
    const int present = p.ConsumeIntegral<std::uint8_t>();
    if (present & 1) object->SetAttribute(kName, PickText(p, catalog).c_str());
    if (present & 2) object->SetAttribute(kValue, PickText(p, catalog).c_str());
    if (present & 4) object->SetAttribute(kLock, PickText(p, catalog).c_str());
    if (present & 8) object->SetAttribute(kDate, PickDate(p, now).c_str());
    results.Append(XALBaseUnknown_var(object));
  }
  if (fetcher) {
    auto made = XALVar<lumref::ResultFetcher>::Adopt(lumref::ResultFetcher::Create());
    LUMFUZZ_CHECK(made, "a result fetcher could not be allocated");
    made->SetResults(results);
    deco.SetResultFetcher(made.get());
  } else {
    deco.SetResults(results);
  }

  Run run(deco, results, catalog, now, flaggedAncestor);
  for (int step = 0; step < 8 && p.remaining_bytes() > 0; ++step)
    run.Do(static_cast<Step>(p.ConsumeIntegralInRange<int>(0, kStepCount - 1)));
  if (p.remaining_bytes() == 0) {
    // Short inputs still run every grouping once.
    for (int step = 0; step < kStepCount; ++step) run.Do(static_cast<Step>(step));
  }

  deco.SetResultFetcher(nullptr);
  deco.SetParentDeco(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    lumfuzz::QuietDiagnostics diagnostics;
    FuzzedDataProvider provider(data, size);
    RunInput(provider);
  }
  xalhost::UseSystemClock();
  lumfuzz::CheckNoLiveComponents();
  return 0;
}
