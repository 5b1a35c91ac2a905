// Bytes decoded into a bubble (result objects with names, values, lock users
// and dates; null handles; objects without attributes; a parent chain; a
// shown-object limit; a result fetcher or not) and a catalog (name ranges,
// date labels), then a sequence of groupings and resets on it. After each
// step the groups must be those worked out from the results alone
// (fuzz/GroupingChecks.h), else the run aborts:
// - a grouping that succeeds puts every non-null result in exactly one group,
//   the groups one after another in ascending order of the values, each
//   value group titled with its value, each chunk exactly its run of the
//   sorted results, and stays within its bound of groups; the groups are
//   real, complete and showing their first objects;
// - a grouping that fails leaves the bubble exactly as it was, and fails
//   only when there was nothing to group (a bubble of null handles only may
//   still get groups of them: null handles are filed with the empty value);
// - the lock grouping puts exactly the unlocked objects first, under the
//   "North_Lock_No" text; the date grouping gives exactly the buckets of the
//   results' ages at any clock, each with its own label; the name grouping
//   gives exactly the ranges' scan of the sorted names, and everything no
//   range took in the "Other" group.
// Most inputs hold up to 160 results; a few hold thousands, made from a
// short recipe so that the bytes go to the interesting values.
// The catalog may name a collation locale (or an empty or unknown one); then
// the order checked is that locale's collator's, and range bounds are compared
// by its primary weights.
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
#include "fuzz/GroupingChecks.h"
#include "grouping/ElementKeys.h"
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

// The title texts of the catalog below.
const lumfuzz::TitleTexts kVersionTitles{"Version", true, "Versions ", " to ", "(empty)"};
const lumfuzz::TitleTexts kLockTitles{"Lock", true, "Locks ", " to ", "(empty)"};
const lumfuzz::TitleTexts kNameTitles{"Name", true, "Names ", " to ", "(empty)"};

constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 86400;

// Texts for names, values and lock users: case pairs, full case mappings that
// change the length, accents, characters outside the BMP, U+0000 and other
// edge code points, the catalog's marker words, placeholders, spaces at the
// ends.
// clang-format off
const std::string_view kTexts[] = {
    "",        "a",          "A",       "b",          "B",          "abc",
    "ABC",     "Abc",        "z",       "Z",          "Dora",       "alpha",
    "ALPHA",   "Beta",       "Cz",      "delta",      "Xylo",       "Zeta",
    "stra\u00dfe",            "STRASSE", "\xc3\xa9",   "\xc3\x89",   "\xc3\xbf",
    "\xef\xac\x81",          "\xc4\xb0", "\xc4\xb1",  "\xf0\x9d\x94\xb8", "\xef\xbf\xbf",
    "{1}",     "Empty",      "xEmpty",  "EmptyString", " lead",     "trail ",
    "0",       "9",          "~",       "[",          "a\xcc\x81",  "\xc3\x84",
    "\xc3\x9c", "Zz",        "M",       "N",
    {"\0", 1}, {"a\0", 2},    {"A\0b", 3}, {"\0z", 2},   "\xf4\x8f\xbf\xbf", "\xee\x80\x80",
    "\xef\xbb\xbf", "\xef\xbf\xbd", "\xe1\xba\x9e", "\xed\xa0\x80", "\x7f", "\x01",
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
  bool byCount = false;        // GroupByValue.Order = count
  std::string others;          // GroupByValue.Others as written ("" also when missing)
  std::string futureOwn;       // West_DateModified0 ("" also when missing)
  std::string futureGeneric;   // CreatedDateModified0 with "{1}"
  int ranges = 0;  // usable ranges (0: the grouping must fail)
  std::vector<std::string> starts, ends;
  std::string labels[6];  // date labels 1..5 as written ("" also when missing)
  int asked = 0;   // the size as written, when it is a number
  bool badSize = false;  // a size text that is not a whole number from 0 up
  std::string collation;  // the collation locale as written ("" also when missing)
  bool collated = false;  // whether its collator orders the text
};

// The most name ranges read from the catalog; a larger size reads only
// these, with one diagnostic.
constexpr int kRangeCap = 1000;
// Near the cap, the first ranges take the input's limits and the others up
// to the cap this one, which no name of the tables falls in.
constexpr int kPickedRanges = 8;
constexpr const char* kNoNameLimit = "~~~";

// Sizes that are no number of ranges: they give none.
const char* const kBadSizes[] = {"three", "99999999999", "-2147483649", "", "0x10", "+"};

// Collation locales: known ones, a language tag, and one whose language no
// locale data knows (the text keeps its upper-cased order).
struct CollationLocale {
  const char* name;
  bool known;
};
const CollationLocale kCollations[] = {
    {"fr", true}, {"de", true}, {"de-u-co-phonebk", true}, {"xx", false}, {"en", true}};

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
  // Mostly a handful of ranges; sometimes many, most of them with missing
  // limits (a range with an empty end takes every name left).
  // Around the cap and far past it, the ranges up to the cap take no name
  // (so that what the first ranges leave reaches the cap) and the ones just
  // past it would take every name left, were they read.
  static const int kManyRanges[] = {7, 13, 64, 500, 3000};
  static const int kCapSizes[] = {kRangeCap - 1, kRangeCap, kRangeCap + 1, kRangeCap + 2, INT32_MAX};
  int size = 0;
  bool nearCap = false;
  switch (p.ConsumeIntegralInRange<int>(0, 15)) {
    case 0:
      size = Pick(p, kManyRanges);
      break;
    case 1:
      size = Pick(p, kCapSizes);
      nearCap = true;
      break;
    default:
      size = p.ConsumeIntegralInRange<int>(-1, 6);
  }
  switch (p.ConsumeIntegralInRange<int>(0, 7)) {
    case 0:
      break;  // no size at all
    case 1:
      line("GroupByName.Size", "three");
      catalog.badSize = true;
      break;
    case 2: {
      const std::string bad = Pick(p, kBadSizes);
      line("GroupByName.Size", bad);
      catalog.badSize = !bad.empty();  // an empty text is no size
      break;
    }
    default:
      line("GroupByName.Size", std::to_string(size));
      catalog.ranges = std::clamp(size, 0, kRangeCap);
      catalog.asked = size;
      catalog.badSize = size < 0;
  }
  switch (p.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
      break;  // no collation
    case 1:
      line("GroupByName.Collation", "");
      break;
    default: {
      const CollationLocale& locale = Pick(p, kCollations);
      catalog.collation = locale.name;
      catalog.collated = locale.known;
      line("GroupByName.Collation", catalog.collation);
    }
  }
  // The lines of the ranges read and of two past the cap; none past those
  // (absent limits are empty ones).
  const int written = std::clamp(size, 0, kRangeCap + 2);
  for (int i = 1; i <= written; ++i) {
    if (nearCap && i > kPickedRanges) {
      const bool past = i > kRangeCap;
      const std::string start = past ? Pick(p, kLimits) : kNoNameLimit;
      const std::string end = past ? "" : kNoNameLimit;
      line("GroupByName.Limit_Start_" + std::to_string(i), start);
      line("GroupByName.Limit_End_" + std::to_string(i), end);
      if (!past) {
        catalog.starts.push_back(start);
        catalog.ends.push_back(end);
      }
      continue;
    }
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
      return std::string(Pick(p, kTexts));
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

  static Shown Of(lumotest::RecordingDeco& deco) {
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
  Run(lumotest::RecordingDeco& deco, const XALListValXALBaseUnknown_var& results, const Catalog& catalog,
      std::int64_t now, bool flaggedAncestor, const lumfuzz::QuietDiagnostics& diagnostics)
      : _diagnostics(diagnostics),
        _deco(deco),
        _results(results),
        _catalog(catalog),
        _order(catalog.collated ? lumfuzz::TextOrder(catalog.collation) : lumfuzz::TextOrder()),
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
        auto entry = Entry(XALLUMCodeLock, kLock, XALLUMValueText);
        r = GroupByLockStatus(*entry, kLock, "North_LockMes", "North_LockStatus");
        break;
      }
      case Step::Date:
      case Step::CustomDate: {
        auto entry = Entry(XALLUMCodeModified, kDate, XALLUMValueDate);
        r = step == Step::Date ? GroupByDate(*entry, kDate, "West_Modified", "West_DateModified")
                               : GroupByDate(*entry, kDate, "", "Review");
        break;
      }
      case Step::Name: {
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
    CheckCaption(step, before);
    if (step == Step::Reset) {
      CheckReset();
      return;
    }
    CheckGroups();
    const std::vector<lumfuzz::SeenGroup> groups = lumfuzz::GroupsOf(_deco);
    const std::vector<XALBaseUnknown*> results = lumfuzz::Handles(_results);
    std::string fault;
    switch (step) {
      case Step::ValueMerged:
      case Step::ValueUnmerged:
      case Step::ValueChunks: {
        const lumfuzz::ValueFiling filing = step == Step::ValueMerged ? lumfuzz::ValueFiling::MergedRecords
                                            : step == Step::ValueUnmerged ? lumfuzz::ValueFiling::Records
                                                                          : lumfuzz::ValueFiling::Chunks;
        if (_catalog.byCount && step != Step::ValueChunks) {
          lumfuzz::CountOrder order;
          order.merge = step == Step::ValueMerged;
          order.others = _catalog.others;
          fault = lumfuzz::CheckCountGroups(groups, results, kValue, kVersionTitles, order, _order);
          break;
        }
        fault = lumfuzz::CheckValueGroups(groups, results, kValue, filing, kVersionTitles, 0, 13,
                                          _order);
        break;
      }
      case Step::Lock: {
        CheckLock();
        if (_catalog.byCount) {
          lumfuzz::CountOrder order;
          order.reservedEmpty = true;
          order.unlockedTitle = kUnlockedTitle;
          order.others = _catalog.others;
          fault = lumfuzz::CheckCountGroups(groups, results, kLock, kLockTitles, order, _order);
          break;
        }
        const int unlockedGroups = IsUnlockedGroup(GroupAt(1)) ? 1 : 0;
        fault = lumfuzz::CheckValueGroups(groups, results, kLock,
                                          lumfuzz::ValueFiling::MergedRecords, kLockTitles,
                                          unlockedGroups, unlockedGroups ? 13 : 12, _order);
        break;
      }
      case Step::Date:
      case Step::CustomDate: {
        std::string titles[6];
        bool catalogLabels = false;
        for (int row = 1; row <= 5; ++row) catalogLabels = catalogLabels || !_catalog.labels[row].empty();
        for (int row = 1; row <= 5; ++row)
          titles[row] = step == Step::Date && catalogLabels
                            ? _catalog.labels[row]
                            : std::string(step == Step::Date ? "West_DateModified" : "Review") +
                                  " age " + std::to_string(row);
        // Without a label a group keeps the title its making gave it.
        for (std::string& title : titles)
          if (title.empty()) title = step == Step::Date ? "Date modified: (empty)" : "Review: ";
        // Dates after now get the label of the labels in use, when it is there.
        const std::string attribute = step == Step::Date ? "West_DateModified" : "Review";
        std::string future;
        if (step == Step::Date && catalogLabels)
          future = _catalog.futureOwn;
        else if (!_catalog.futureGeneric.empty())
          future = attribute + " future";
        fault = lumfuzz::CheckDateGroups(groups, results, kDate, _now, titles, kOtherTitle, future);
        break;
      }
      case Step::Name:
        if (_flaggedAncestor) {
          fault = lumfuzz::CheckValueGroups(groups, results, kName, lumfuzz::ValueFiling::Chunks,
                                            kNameTitles, 0, 13, _order);
        } else {
          Check(lumfuzz::Utf8(_deco.Title()) == kNameCaption,
                "the caption is '" + lumfuzz::Utf8(_deco.Title()) + "'");
          Check(_deco.GroupedByNameRange() == 1, "the bubble is not flagged as grouped by name");
          CheckCapReport();
          const auto ranges = static_cast<std::size_t>(_catalog.ranges);
          fault = lumfuzz::CheckNameGroups(
              groups, results, kName,
              std::vector<std::string>(_catalog.starts.begin(), _catalog.starts.begin() + ranges),
              std::vector<std::string>(_catalog.ends.begin(), _catalog.ends.begin() + ranges),
              kNamePrefix, kOtherTitle, _order);
        }
        break;
      case Step::Reset:
        break;
    }
    Check(fault.empty(), fault);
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


  // What every grouping's groups are: real groups of the bubble, each made
  // for its objects and showing the first of them. Which objects and in what
  // order is the grouping's own check.
  void CheckGroups() {
    Check(_deco.Groups().Size() > 0, "a grouping succeeded with no group");
    Check(_deco.CreatedGroupCount() == _deco.Groups().Size() + (_deco.LastOverflowGroup() ? 1 : 0),
          "groups made and not handed over are still alive");
    for (int g = 1; g <= _deco.Groups().Size(); ++g) {
      lumref::BubbleGroup& group = GroupAt(g);
      const XALListValXALBaseUnknown_var& objects = group.Objects();
      Check(group.Count() == objects.Size(), "a group made for another number of objects");
      Check(group.Flag() == 1, "a grouping's group made with the overflow flag");
      const int shown = std::max(0, std::min(_limit, objects.Size()));
      Check(group.ShownObjects().Size() == shown, "a group shows the wrong number of objects");
      for (int i = 1; i <= shown; ++i)
        Check(group.ShownObjects()[i] == objects[i], "a group shows other than its first objects");
    }
  }

  // A size past the cap is reported with the size and the cap, a size that
  // is not a whole number from 0 up as such; any other is not reported.
  void CheckCapReport() const {
    bool reported = false;
    for (const std::string& line : _diagnostics.Lines())
      if (line.find("GroupByName.Size") != std::string::npos) {
        if (_catalog.badSize) {
          reported = line.find("not a whole number") != std::string::npos;
          continue;
        }
        Check(_catalog.asked > kRangeCap, "a size within the cap is reported: " + line);
        reported = reported || (line.find(std::to_string(_catalog.asked)) != std::string::npos &&
                                line.find(std::to_string(kRangeCap)) != std::string::npos);
      }
    Check(reported || _catalog.asked <= kRangeCap,
          "the size " + std::to_string(_catalog.asked) + " past the cap is not reported");
    Check(reported || !_catalog.badSize, "a size that is not a number is not reported");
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

  // The group of unlocked objects is the one with an unlocked object or a
  // null handle (whose value is empty too) in it: the first, when there is
  // one.
  bool IsUnlockedGroup(lumref::BubbleGroup& group) const {
    for (int i = 1; i <= group.Objects().Size(); ++i)
      if (!group.Objects()[i] ||
          lumfuzz::AttributeText(group.Objects()[i].get(), kLock).empty())
        return true;
    return false;
  }

  // The name ranges write their caption and flag 1; the next grouping of
  // any other kind, or a reset, gives back the caption and flag from before
  // them. Nothing else touches either.
  void CheckCaption(Step step, const Shown& before) {
    const std::u16string title = _deco.Title().Std();
    const byte flag = _deco.GroupedByNameRange();
    if (step == Step::Name && !_flaggedAncestor) {
      if (!_nameShowing) {
        _nameShowing = true;
        _captionBefore = before.title;
        _flagBefore = before.groupedByName;
      }
      return;  // the caption and flag are checked with the name groups
    }
    if (_nameShowing) {
      Check(title == _captionBefore, "the caption from before the name ranges is not back: '" +
                                         lumfuzz::Utf8(_deco.Title()) + "'");
      Check(flag == _flagBefore, "the name-range flag from before the name ranges is not back");
      _nameShowing = false;
      return;
    }
    Check(title == before.title, "the step changed the bubble's caption");
    Check(flag == before.groupedByName, "the step changed the name-range flag");
  }

  void CheckLock() {
    std::map<XALBaseUnknown*, bool> unlocked;
    for (int i = 1; i <= _results.Size(); ++i)
      if (_results[i] && lumfuzz::AttributeText(_results[i].get(), kLock).empty())
        unlocked[_results[i].get()] = true;
    auto isUnlockedGroup = [this](lumref::BubbleGroup& group) { return IsUnlockedGroup(group); };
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

  const lumfuzz::QuietDiagnostics& _diagnostics;
  lumotest::RecordingDeco& _deco;
  const XALListValXALBaseUnknown_var& _results;
  const Catalog& _catalog;
  const lumfuzz::TextOrder _order;  // the catalog's collation, or upper-cased text
  std::int64_t _now;
  bool _flaggedAncestor;
  // While the name ranges show: the caption and flag from before them.
  bool _nameShowing = false;
  std::u16string _captionBefore;
  byte _flagBefore = 0;
  int _nonNull = 0;
  int _limit = 15;
  const char* _step = "";
};

// The catalog's options, from one byte of the input.
constexpr std::uint8_t kByCount = 1;
constexpr std::uint8_t kOthersText = 2;
constexpr std::uint8_t kFutureOwn = 4;
constexpr std::uint8_t kFutureGeneric = 8;
constexpr std::uint8_t kMixedKeys = 16;  // bulk values of supplementary and U+E000-U+FFFF

std::string OptionLines(std::uint8_t options, Catalog& catalog) {
  std::string text;
  if (options & kByCount) {
    catalog.byCount = true;
    text += lumfuzz::CatalogLine("GroupByValue.Order", "count");
  }
  if (options & kOthersText) {
    catalog.others = "OTHERS {1}";
    text += lumfuzz::CatalogLine("GroupByValue.Others", catalog.others, /*placeholders=*/true);
  }
  if (options & kFutureOwn) {
    catalog.futureOwn = "FUTURE";
    text += lumfuzz::CatalogLine("West_DateModified0", catalog.futureOwn);
  }
  if (options & kFutureGeneric) {
    catalog.futureGeneric = "{1} future";
    text += lumfuzz::CatalogLine("CreatedDateModified0", catalog.futureGeneric, true);
  }
  return text;
}

// A text of code points above U+FFFF and from U+E000 to U+FFFF, which sort
// in one order by code point and in another by UTF-16 unit: `number` written
// in base 6 with these as digits, after `stem`.
XALUnicodeString MixedText(const XALUnicodeString& stem, std::size_t number) {
  static const char16_t* const kDigits[] = {u"\uE000", u"\uF8FF", u"\uFFFD",
                                            u"\U00010000", u"\U0001D538", u"\U0010FFFF"};
  std::u16string text = stem.Std();
  do {
    text += kDigits[number % 6];
    number /= 6;
  } while (number != 0);
  return XALUnicodeString(std::move(text));
}

/// Appends hundreds to thousands of results made from a short recipe: each
/// takes its name, value and lock user from small pools picked by the input
/// (so that values repeat in runs or not at all) and a date stepping back
/// from now; a few are null or without attributes.
/// With `mixedKeys` the values and lock users take their index in the pool
/// in supplementary and U+E000-U+FFFF characters, so that hundreds of them
/// are distinct and their keys are kept per result.
void AppendBulk(FuzzedDataProvider& p, XALListValXALBaseUnknown_var& results,
                const Catalog& catalog, std::int64_t now, bool mixedKeys) {
  static const int kCounts[] = {300, 1000, 2500};
  const int count = Pick(p, kCounts);
  std::vector<XALUnicodeString> pools[3];
  for (auto& pool : pools) {
    const int size = p.ConsumeIntegralInRange<int>(1, 40);
    for (int i = 0; i < size; ++i) pool.push_back(lumfuzz::FromUtf8(PickText(p, catalog)));
  }
  const int stride = p.ConsumeIntegralInRange<int>(1, 97);
  const int run = p.ConsumeIntegralInRange<int>(1, 50);
  const std::int64_t step = p.ConsumeIntegralInRange<std::int64_t>(1, 3 * kDay);
  const int holes = p.ConsumeIntegralInRange<int>(0, 50);  // one in `holes` is a null handle
  for (int i = 0; i < count; ++i) {
    if (holes && i % (holes + 7) == holes) {
      results.Append(i % 2 ? XALBaseUnknown_var() : XALBaseUnknown_var::Adopt(lumref::OpaqueObject::Create()));
      continue;
    }
    auto object = XALVar<lumref::ResultObject>::Adopt(lumref::ResultObject::Create());
    LUMFUZZ_CHECK(object, "a result object could not be allocated");
    const std::size_t k = static_cast<std::size_t>(i / run) * static_cast<std::size_t>(stride);
    object->SetAttribute(kName, pools[0][k % pools[0].size()]);
    const XALUnicodeString& value = pools[1][(k / 3) % pools[1].size()];
    const XALUnicodeString& lock = pools[2][(k / 5) % pools[2].size()];
    object->SetAttribute(kValue, mixedKeys ? MixedText(value, k / 3) : value);
    object->SetAttribute(kLock, mixedKeys ? MixedText(lock, k / 5) : lock);
    object->SetAttribute(kDate, std::to_string(now - step * static_cast<std::int64_t>(k % 1000)).c_str());
    results.Append(XALBaseUnknown_var(object));
  }
}

void RunInput(FuzzedDataProvider& p, const lumfuzz::QuietDiagnostics& diagnostics,
              std::uint8_t options) {
  static const std::int64_t kNows[] = {1717243200, INT32_MAX, std::int64_t{INT32_MAX} + 40 * kDay,
                                       4102444800, 10 * kDay, 31536000 + 20 * kDay,
                                       0};
  const std::int64_t now = p.ConsumeBool() ? Pick(p, kNows)
                                           : p.ConsumeIntegralInRange<std::int64_t>(
                                                 -(std::int64_t{1} << 34), std::int64_t{1} << 34);
  xalhost::SetClock(now);

  Catalog catalog;
  lumfuzz::WriteCatalog(kGroupingCatalog, MakeCatalog(p, catalog) + OptionLines(options, catalog));

  lumfuzz::Bubble bubble;
  // A chain of parents above the decoration that holds the results; a
  // flagged one sends the name grouping to its fallback.
  const int depth = p.ConsumeIntegralInRange<int>(0, 2);
  const int flagged = p.ConsumeIntegralInRange<int>(0, 2);  // 0: none
  std::vector<XALVar<lumotest::RecordingDeco>> chain;
  for (int level = depth; level >= 1; --level) {
    auto parent = XALVar<lumotest::RecordingDeco>::Adopt(lumotest::RecordingDeco::Create());
    LUMFUZZ_CHECK(parent, "a decoration could not be allocated");
    if (level == flagged) parent->SetGroupedByNameRange(1);
    if (!chain.empty()) parent->SetParentDeco(chain.back().get());
    chain.push_back(parent);
  }
  lumotest::RecordingDeco& deco = bubble.Deco();
  if (!chain.empty()) deco.SetParentDeco(chain.back().get());
  const bool flaggedAncestor = flagged >= 1 && flagged <= depth;
  if (p.ConsumeBool()) deco.SetGroupedByNameRange(1);  // its own flag does not count

  static const int kLimitsShown[] = {-1, 0, 1, 2, 15, 15, 1000};
  deco.SetShownObjectLimit(Pick(p, kLimitsShown));
  deco.SetTitle(XALUnicodeString("Search"));

  const bool fetcher = p.ConsumeBool();
  const bool bulk = p.ConsumeIntegralInRange<int>(0, 15) == 0;
  const int count = p.ConsumeIntegralInRange<int>(0, bulk ? 8 : 160);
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
    if (present & 1) object->SetAttribute(kName, lumfuzz::FromUtf8(PickText(p, catalog)));
    if (present & 2) object->SetAttribute(kValue, lumfuzz::FromUtf8(PickText(p, catalog)));
    if (present & 4) object->SetAttribute(kLock, lumfuzz::FromUtf8(PickText(p, catalog)));
    if (present & 8) object->SetAttribute(kDate, PickDate(p, now).c_str());
    results.Append(XALBaseUnknown_var(object));
  }
  if (bulk) AppendBulk(p, results, catalog, now, (options & kMixedKeys) != 0);
  if (fetcher) {
    auto made = XALVar<lumotest::RecordingFetcher>::Adopt(lumotest::RecordingFetcher::Create());
    LUMFUZZ_CHECK(made, "a result fetcher could not be allocated");
    made->SetResults(results);
    deco.SetResultFetcher(made.get());
  } else {
    deco.SetResults(results);
  }

  Run run(deco, results, catalog, now, flaggedAncestor, diagnostics);
  // Thousands of results take one or two steps only, so that they do not
  // eat the time of the many small inputs.
  const int steps = bulk ? 2 : 8;
  for (int step = 0; step < steps && p.remaining_bytes() > 0; ++step)
    run.Do(static_cast<Step>(p.ConsumeIntegralInRange<int>(0, kStepCount - 1)));
  if (p.remaining_bytes() == 0 && bulk) {
    run.Do(static_cast<Step>(results.Size() % kStepCount));
  } else if (p.remaining_bytes() == 0) {
    // Short inputs still run every grouping once.
    for (int step = 0; step < kStepCount; ++step) run.Do(static_cast<Step>(step));
  }

  deco.SetResultFetcher(nullptr);
  deco.SetParentDeco(nullptr);
  // What the catalogs hold is read again by the next input: memory taken
  // during a run and kept would make the fuzzer run each input twice to look
  // for a leak.
  xalhost::ClearCatalogCache();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    // The sort keeps the keys of few distinct values once each, and of many
    // per result; a few thousand results rarely pass the limits between the
    // two, so an input may set them low (from its last byte, which the
    // provider reads as well: the input means what it meant before). The
    // groups must not depend on them. The byte before it picks the catalog's
    // options (the count order, the future bucket) in the same way. The
    // same last byte lets a collation make its own keys from its collator's
    // elements for every few results, as it does for many: the groups must
    // not depend on which keys order them.
    struct Limits {
      std::size_t few;
      std::size_t most;
    };
    static const Limits kLimits[] = {{4096, 65536}, {0, 0}, {1, 65536}, {3, 65536}, {16, 40}};
    const Limits limits = size == 0 ? kLimits[0] : kLimits[data[size - 1] % 5];
    lumgroup::DistinctLimitsScope distinctLimits(limits.few, limits.most);
    const bool ownKeys = size > 0 && (data[size - 1] / 5) % 2 == 1;
    lumgroup::ElementKeysFromScope elementKeys(ownKeys ? 0 : lumgroup::ElementKeysFrom());
    lumfuzz::QuietDiagnostics diagnostics;
    FuzzedDataProvider provider(data, size);
    RunInput(provider, diagnostics, size < 2 ? 0 : data[size - 2]);
  }
  xalhost::UseSystemClock();
  lumfuzz::CheckNoLiveComponents();
  return 0;
}
