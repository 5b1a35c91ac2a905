// The four groupings, the activation of a legend extension's attribute (one
// fetch of the results serves the extension's name and the grouping by
// value) and the result sort at 10^3 to 10^6 results, beside two floors of
// the same kind. The key-sort floor reads each value once, turns it into its
// key (the upper-cased text, or the date), std::sorts the keys and splits the
// runs in one pass. The read-once floor reads each value once and does
// nothing else. The contract bound of each grouping ("bound-value" ...) is
// the work the host's contract makes any grouping do and nothing more: the
// fetch's copy of the list, with a reference per object; one read of each
// value; the grouping's own groups, worked out before the timing from one
// run of the grouping, made and handed to the bubble with a reference per
// object in their order; and the release of the copy. No key, no sort. At the
// end the program prints the table of targets: each grouping within 1.0x its
// key-sort floor at 10^5 and 10^6 results, within 1.5x its contract bound at
// 10^6, and at most 160 bytes of peak memory per result beyond the results
// themselves at 10^6; the read-once floor and time(10^6) / time(10^5) are
// printed beside them (the bound itself grows faster than the count: its
// references touch every object in the groups' order). The value, lock and name groupings
// and the sort also run with the French catalogs, whose collation orders the
// text ("value-fr" ...), held against a key-sort floor that makes each value's
// ICU sort key instead of upper-casing it ("floor-fr").
//
//   build/bench/bench_grouping                        # everything, 3 rounds
//   build/bench/bench_grouping --rounds=5             # 5 rounds
//   build/bench/bench_grouping --benchmark_filter=/1000/   # one size
//
// Every benchmark of one shape and size runs once per round, the rounds one
// after the other, so that what other programs on the machine cost falls on
// all of them alike; the table takes the median of the rounds.
//
// Peak memory counts the bytes that the global operator new hands out (as
// malloc_usable_size gives them), from right before one grouping call to its
// end, the bubble's previous groups cleared first. Components come from
// malloc through XALBaseUnknown::operator new and are not counted; a grouping
// makes at most thirteen of them.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <numeric>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/support/Rounds.h"
#include "grouping/Collation.h"
#include "grouping/Groupings.h"
#include "grouping/ResultSort.h"
#include "host/LUMOrvexBubble.h"
#include "legend/LegendActivation.h"
#include "legend/XALLUMBubbleCompassLegendBubble.h"
#include "reference/bubble/LUMBubbleReference.h"
#include "reference/host/XALHostControl.h"
#include "tests/support/recorders/BubbleRecorders.h"

// ---------------------------------------------------------------------------
// Counting allocator.

namespace {

// Two counts of the bytes the global operator new hands out: as requested,
// and as malloc gives them (its rounding included, the header in front of
// each block not).
struct ByteCount {
  std::atomic<std::int64_t> live{0};
  std::atomic<std::int64_t> peak{0};
  void Add(std::int64_t bytes) {
    const std::int64_t now = live.fetch_add(bytes) + bytes;
    std::int64_t high = peak.load(std::memory_order_relaxed);
    while (now > high && !peak.compare_exchange_weak(high, now)) {
    }
  }
};
ByteCount g_requested;
ByteCount g_usable;

// Each block starts with a header that holds its requested size.
constexpr std::size_t kHeader = 16;

void* Counted(void* block, std::size_t size) {
  if (!block) return nullptr;
  *static_cast<std::size_t*>(block) = size;
  g_requested.Add(static_cast<std::int64_t>(size));
  g_usable.Add(static_cast<std::int64_t>(malloc_usable_size(block) - kHeader));
  return static_cast<char*>(block) + kHeader;
}

void Uncounted(void* p) {
  if (!p) return;
  void* block = static_cast<char*>(p) - kHeader;
  g_requested.Add(-static_cast<std::int64_t>(*static_cast<std::size_t*>(block)));
  g_usable.Add(-static_cast<std::int64_t>(malloc_usable_size(block) - kHeader));
  std::free(block);
}

void* TryAllocate(std::size_t size) { return Counted(std::malloc(size + kHeader), size); }

void* Allocate(std::size_t size) {
  void* p = TryAllocate(size);
  if (!p) throw std::bad_alloc();
  return p;
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
  // The header keeps alignments up to 16; larger ones are not used here.
  if (static_cast<std::size_t>(alignment) > kHeader) throw std::bad_alloc();
  return Allocate(size);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return TryAllocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return TryAllocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return AllocateAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return AllocateAligned(size, a); }
void operator delete(void* p) noexcept { Uncounted(p); }
void operator delete[](void* p) noexcept { Uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { Uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { Uncounted(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Uncounted(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Uncounted(p); }
void operator delete(void* p, std::align_val_t) noexcept { Uncounted(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Uncounted(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Uncounted(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Uncounted(p); }

namespace {

// Runs `work` once and sets the peaks of counted bytes beyond those live
// before it, per result, as counters.
template <class Work>
void MeasurePeak(benchmark::State& state, int n, Work&& work) {
  const std::int64_t requested = g_requested.live.load();
  const std::int64_t usable = g_usable.live.load();
  g_requested.peak.store(requested);
  g_usable.peak.store(usable);
  work();
  state.counters["bytes_per_result"] =
      static_cast<double>(g_usable.peak.load() - usable) / static_cast<double>(n);
  state.counters["requested_per_result"] =
      static_cast<double>(g_requested.peak.load() - requested) / static_cast<double>(n);
}

// ---------------------------------------------------------------------------
// Result sets.

constexpr std::int64_t kNow = 2000000000;
// The legend extension whose attribute the custom activation groups by.
constexpr const char* kExtension = "BenchLegendExtension";
constexpr std::int64_t kSixtyDays = 60 * 86400;

enum class Shape { Names1000, Distinct20, AllEqual, AllDistinct, Sorted, Reversed };
const Shape kShapes[] = {Shape::Names1000,   Shape::Distinct20, Shape::AllEqual,
                         Shape::AllDistinct, Shape::Sorted,     Shape::Reversed};
const int kSizes[] = {1000, 10000, 100000, 1000000};

const char* ShapeName(Shape shape) {
  switch (shape) {
    case Shape::Names1000:
      return "names1000";
    case Shape::Distinct20:
      return "distinct20";
    case Shape::AllEqual:
      return "allequal";
    case Shape::AllDistinct:
      return "alldistinct";
    case Shape::Sorted:
      return "sorted";
    case Shape::Reversed:
      return "reversed";
  }
  return "";
}

// About a thousand names, mixed case, some accented, in ascending order of
// their upper-cased text (so that "sorted" is sorted).
const std::vector<std::string>& Words() {
  static const std::vector<std::string> words = [] {
    static const char* const starts[] = {
        "al", "Be", "ca", "DO", "e",  "Fr", "gu",        "Ha",        "i",           "Jo",
        "ka", "Li", "mo", "Ne", "o",  "Pa", "qu",        "Ro",        "sa",          "Te",
        "u",  "Vi", "wa", "Xe", "yo", "Ze", "\xc3\x89l", "\xc3\x96s", "stra\xc3\x9f"};
    static const char* const middles[] = {"n", "R", "st", "l", "M", "tt", "v", "Ch", "d"};
    static const char* const ends[] = {"a", "er", "o", "IN", "us", "\xc3\xa9"};
    std::vector<std::string> all;
    for (const char* s : starts)
      for (const char* m : middles)
        for (const char* e : ends) all.push_back(std::string(s) + m + e);
    std::mt19937 random(42);
    std::shuffle(all.begin(), all.end(), random);
    all.resize(1000);
    // Ascending by upper-cased text; one word per upper-cased text.
    std::vector<std::pair<XALUnicodeString, std::string>> keyed;
    for (const std::string& w : all) {
      XALUnicodeString key(w.c_str());
      key.ToUpper();
      keyed.emplace_back(key, w);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
      return lumgroup::CompareTextKeys(a.first.Std(), b.first.Std()) < 0;
    });
    keyed.erase(std::unique(keyed.begin(), keyed.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                keyed.end());
    std::vector<std::string> sorted;
    for (const auto& k : keyed) sorted.push_back(k.second);
    return sorted;
  }();
  return words;
}

// The value index of each position, and how many distinct values there are.
std::vector<int> ValueIndices(Shape shape, int n, int& distinct) {
  std::vector<int> v(static_cast<std::size_t>(n));
  std::mt19937 random(static_cast<unsigned>(n) * 31u + static_cast<unsigned>(shape));
  const int words = static_cast<int>(Words().size());
  switch (shape) {
    case Shape::Names1000:
      distinct = words;
      for (int& x : v) x = std::uniform_int_distribution<int>(0, words - 1)(random);
      break;
    case Shape::Distinct20:
      distinct = 20;
      for (int& x : v) x = std::uniform_int_distribution<int>(0, 19)(random);
      break;
    case Shape::AllEqual:
      distinct = 1;
      std::fill(v.begin(), v.end(), 0);
      break;
    case Shape::AllDistinct:
      distinct = n;
      std::iota(v.begin(), v.end(), 0);
      std::shuffle(v.begin(), v.end(), random);
      break;
    case Shape::Sorted:
      distinct = n;
      std::iota(v.begin(), v.end(), 0);
      break;
    case Shape::Reversed:
      distinct = n;
      for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = n - 1 - i;
      break;
  }
  return v;
}

// The text of value `x` of `distinct`: a word, or for many distinct values a
// word followed by a number, ascending with x.
std::string Text(int x, int distinct) {
  const std::vector<std::string>& words = Words();
  const int count = static_cast<int>(words.size());
  if (distinct <= count) {
    const int step = distinct <= 1 ? 0 : count / distinct;
    return words[static_cast<std::size_t>(x * step)];
  }
  char number[16];
  std::snprintf(number, sizeof number, "-%07d", x);
  return words[static_cast<std::size_t>(static_cast<std::int64_t>(x) * count / distinct)] + number;
}

class DataSet {
 public:
  DataSet(Shape shape, int n) : shape(shape), n(n) {
    int distinct = 1;
    const std::vector<int> indices = ValueIndices(shape, n, distinct);
    const std::int64_t spacing = kSixtyDays / std::max(distinct, 1);
    XALListValXALBaseUnknown_var results;
    results.Reserve(n);
    for (int x : indices) {
      auto object = XALVar<lumref::ResultObject>::Adopt(lumotest::CountedResultObject::Create());
      const XALUnicodeString text(Text(x, distinct).c_str());
      object->SetAttribute("PLM_ExternalID", text);
      object->SetAttribute("V_version", text);
      // All values equal: every object unlocked.
      object->SetAttribute("LOCKUSER", shape == Shape::AllEqual ? XALUnicodeString() : text);
      object->SetAttribute("C_modified",
                           XALUnicodeString(std::to_string(kNow - 100 - x * spacing).c_str()));
      results.Append(XALBaseUnknown_var(object));
    }
    deco = XALVar<lumref::QueryDeco>::Adopt(lumref::QueryDeco::Create());
    deco->SetResults(results);
    deco->SetExtensionClassName(kExtension);
    view = std::make_unique<XALLUMBubbleView>();
    view->SetCurrentQueryDeco(deco.get());
  }
  ~DataSet() {
    if (_pGlobalBubbleView == view.get()) _pGlobalBubbleView = nullptr;
  }
  void Install() {
    _pGlobalBubbleView = view.get();
    xalhost::SetClock(kNow);
  }

  Shape shape;
  int n;
  XALVar<lumref::QueryDeco> deco;
  std::unique_ptr<XALLUMBubbleView> view;
};

// One result set at a time: the benchmarks of a shape and size run one after
// the other.
std::unique_ptr<DataSet> g_data;

DataSet& Data(Shape shape, int n) {
  if (!g_data || g_data->shape != shape || g_data->n != n) {
    g_data.reset();
    g_data = std::make_unique<DataSet>(shape, n);
  }
  g_data->Install();
  return *g_data;
}

XALVar<XALLUMBubbleCompassLegendBubble> Entry(const char* attr, short kind, int code = 0) {
  auto entry = Make<XALLUMBubbleCompassLegendBubble>(nullptr, XALUnicodeString("bench"), code, 0,
                                                     XALString(attr));
  entry->SetAttributeName(attr);
  entry->SetValueKind(kind);
  return entry;
}

// ---------------------------------------------------------------------------
// The benchmarks.

// The subjects ending in -fr run with the French catalogs, which name the
// French collation: their text sorts by ICU sort keys, and they are held
// against a floor that makes those keys.
enum class Subject {
  Value,
  Chunks,
  Lock,
  Date,
  Name,
  Custom,
  Sort,
  FloorText,
  FloorDate,
  ReadText,
  ReadDate,
  ValueFr,
  LockFr,
  NameFr,
  SortFr,
  FloorFr,
  BoundValue,
  BoundChunks,
  BoundLock,
  BoundDate,
  BoundName,
  BoundCustom,
  BoundValueFr,
  BoundLockFr,
  BoundNameFr
};

struct SubjectInfo {
  Subject subject;
  const char* name;
  const char* floor;     // the key-sort floor it is held against, or null
  const char* readOnce;  // the read-once floor it is held against, or null
  const char* bound;     // its contract bound, or null
};
// Each grouping's contract bound runs right after it, in the same round.
const SubjectInfo kSubjects[] = {
    {Subject::Value, "value", "floor-text", "read-text", "bound-value"},
    {Subject::BoundValue, "bound-value", nullptr, nullptr, nullptr},
    {Subject::Chunks, "chunks", "floor-text", "read-text", "bound-chunks"},
    {Subject::BoundChunks, "bound-chunks", nullptr, nullptr, nullptr},
    {Subject::Lock, "lock", "floor-text", "read-text", "bound-lock"},
    {Subject::BoundLock, "bound-lock", nullptr, nullptr, nullptr},
    {Subject::Date, "date", "floor-date", "read-date", "bound-date"},
    {Subject::BoundDate, "bound-date", nullptr, nullptr, nullptr},
    {Subject::Name, "name", "floor-text", "read-text", "bound-name"},
    {Subject::BoundName, "bound-name", nullptr, nullptr, nullptr},
    {Subject::Custom, "custom", "floor-text", "read-text", "bound-custom"},
    {Subject::BoundCustom, "bound-custom", nullptr, nullptr, nullptr},
    {Subject::Sort, "sort", nullptr, nullptr, nullptr},
    {Subject::FloorText, "floor-text", nullptr, nullptr, nullptr},
    {Subject::FloorDate, "floor-date", nullptr, nullptr, nullptr},
    {Subject::ReadText, "read-text", nullptr, nullptr, nullptr},
    {Subject::ReadDate, "read-date", nullptr, nullptr, nullptr},
    {Subject::ValueFr, "value-fr", "floor-fr", "read-text", "bound-value-fr"},
    {Subject::BoundValueFr, "bound-value-fr", nullptr, nullptr, nullptr},
    {Subject::LockFr, "lock-fr", "floor-fr", "read-text", "bound-lock-fr"},
    {Subject::BoundLockFr, "bound-lock-fr", nullptr, nullptr, nullptr},
    {Subject::NameFr, "name-fr", "floor-fr", "read-text", "bound-name-fr"},
    {Subject::BoundNameFr, "bound-name-fr", nullptr, nullptr, nullptr},
    {Subject::SortFr, "sort-fr", nullptr, nullptr, nullptr},
    {Subject::FloorFr, "floor-fr", nullptr, nullptr, nullptr},
};

// The grouping whose contract bound `subject` is, or the subject itself.
Subject Bounded(Subject subject) {
  switch (subject) {
    case Subject::BoundValue:
      return Subject::Value;
    case Subject::BoundChunks:
      return Subject::Chunks;
    case Subject::BoundLock:
      return Subject::Lock;
    case Subject::BoundDate:
      return Subject::Date;
    case Subject::BoundName:
      return Subject::Name;
    case Subject::BoundCustom:
      return Subject::Custom;
    case Subject::BoundValueFr:
      return Subject::ValueFr;
    case Subject::BoundLockFr:
      return Subject::LockFr;
    case Subject::BoundNameFr:
      return Subject::NameFr;
    default:
      return subject;
  }
}

bool Collated(Subject subject) {
  return subject == Subject::ValueFr || subject == Subject::LockFr || subject == Subject::NameFr ||
         subject == Subject::SortFr;
}

// The grouping a collated subject runs.
Subject Uncollated(Subject subject) {
  switch (subject) {
    case Subject::ValueFr:
      return Subject::Value;
    case Subject::LockFr:
      return Subject::Lock;
    case Subject::NameFr:
      return Subject::Name;
    case Subject::SortFr:
      return Subject::Sort;
    default:
      return subject;
  }
}

// The host's catalog language for its lifetime.
class LanguageScope {
 public:
  explicit LanguageScope(const char* language) : _previous(xalhost::GetLanguage()) {
    xalhost::SetLanguage(language);
  }
  ~LanguageScope() { xalhost::SetLanguage(_previous); }
  LanguageScope(const LanguageScope&) = delete;
  LanguageScope& operator=(const LanguageScope&) = delete;

 private:
  std::string _previous;
};

HRESULT RunGrouping(Subject subject, XALLUMBubbleCompassLegendBubble& entry) {
  switch (subject) {
    case Subject::Value:
      return GroupByValue(entry, "V_version", "South_VersionMs", "South_Version", 1, 1);
    case Subject::Chunks:
      return GroupByValue(entry, "V_version", "South_VersionMs", "South_Version", 0, 1);
    case Subject::Lock:
      return GroupByLockStatus(entry, "LOCKUSER", "North_LockMes", "North_LockStatus");
    case Subject::Date:
      return GroupByDate(entry, "C_modified", "West_Modified", "West_DateModified");
    case Subject::Name:
      return GroupByNameRange(entry, "PLM_ExternalID", "All_NameMs", "All_Name");
    case Subject::Custom:
      // A legend extension's attribute of kind 28: by distinct values.
      return ActivateCustomAttribute(entry);
    default:
      return E_FAIL;
  }
}

// The value of `attr` that `object` gives, read as every floor reads it.
XALUnicodeString ReadValue(const XALBaseUnknown_var& object, const XALString& attr) {
  XALUnicodeString value;
  if (auto attributes = XALVar<XALILUMBubbleResultAttributes>::Query(object.get()))
    attributes->GetAttributeValue(attr, value);
  return value;
}

// The read-once floor: each value read once, and only its length kept.
std::size_t ReadOnce(const XALListValXALBaseUnknown_var& results, const XALString& attr) {
  std::size_t units = 0;
  for (int i = 1; i <= results.Size(); ++i) units += ReadValue(results[i], attr).Std().size();
  return units;
}
std::size_t ReadText(const XALListValXALBaseUnknown_var& results) {
  return ReadOnce(results, XALString("V_version"));
}
std::size_t ReadDate(const XALListValXALBaseUnknown_var& results) {
  return ReadOnce(results, XALString("C_modified"));
}

// The key-sort floor: each value read once and keyed, the keys sorted with
// std::sort, the runs of equal keys counted in one pass.
std::size_t FloorText(const XALListValXALBaseUnknown_var& results) {
  const XALString attr("V_version");
  std::vector<std::u16string> keys;
  keys.reserve(static_cast<std::size_t>(results.Size()));
  for (int i = 1; i <= results.Size(); ++i) {
    XALUnicodeString value = ReadValue(results[i], attr);
    value.ToUpper();
    keys.push_back(value.Std());
  }
  std::sort(keys.begin(), keys.end());
  std::size_t runs = keys.empty() ? 0 : 1;
  for (std::size_t i = 1; i < keys.size(); ++i) runs += keys[i] != keys[i - 1];
  return runs;
}

// The collation floor: each value read once and made into its French ICU
// sort key, the keys sorted with std::sort, the runs counted in one pass.
std::size_t FloorFr(const XALListValXALBaseUnknown_var& results) {
  const XALString attr("V_version");
  UErrorCode status = U_ZERO_ERROR;
  UCollator* collator = ucol_open("fr", &status);
  std::vector<std::string> keys;
  keys.reserve(static_cast<std::size_t>(results.Size()));
  std::vector<std::uint8_t> buffer(256);
  for (int i = 1; i <= results.Size(); ++i) {
    XALUnicodeString value;
    if (auto attributes = XALVar<XALILUMBubbleResultAttributes>::Query(results[i].get()))
      attributes->GetAttributeValue(attr, value);
    const auto* units = reinterpret_cast<const UChar*>(value.Std().data());
    const auto length = static_cast<int32_t>(value.Std().size());
    int32_t needed = ucol_getSortKey(collator, units, length, buffer.data(),
                                     static_cast<int32_t>(buffer.size()));
    if (needed > static_cast<int32_t>(buffer.size())) {
      buffer.resize(static_cast<std::size_t>(needed));
      needed = ucol_getSortKey(collator, units, length, buffer.data(), needed);
    }
    keys.emplace_back(reinterpret_cast<const char*>(buffer.data()),
                      static_cast<std::size_t>(needed));
  }
  ucol_close(collator);
  std::sort(keys.begin(), keys.end());
  std::size_t runs = keys.empty() ? 0 : 1;
  for (std::size_t i = 1; i < keys.size(); ++i) runs += keys[i] != keys[i - 1];
  return runs;
}

std::size_t FloorDate(const XALListValXALBaseUnknown_var& results) {
  const XALString attr("C_modified");
  std::vector<std::int64_t> keys;
  keys.reserve(static_cast<std::size_t>(results.Size()));
  for (int i = 1; i <= results.Size(); ++i) {
    std::int64_t seconds = 0;
    ReadValue(results[i], attr).ConvertToNum(&seconds, "%ld");
    keys.push_back(seconds);
  }
  std::sort(keys.begin(), keys.end(), std::greater<>());
  std::size_t runs = keys.empty() ? 0 : 1;
  for (std::size_t i = 1; i < keys.size(); ++i) runs += keys[i] != keys[i - 1];
  return runs;
}

// The groups one run of a grouping handed over, as positions in the result
// list: what the contract bound makes and hands over again.
struct PlannedGroup {
  int count;
  byte flag;
  XALUnicodeString title;
  std::vector<int> objects;  // 1-based positions, in the group's order
  std::vector<int> shown;
};
struct Plan {
  std::vector<PlannedGroup> groups;
  // Each result is in one group at most: its fetched handle can be lent to
  // that group instead of copied.
  bool lend = true;
};

Plan PlanGroups(const XALListValXALBaseUnknown_var& results,
                const XALListValXALBaseUnknown_var& groups) {
  std::unordered_map<const XALBaseUnknown*, int> position;
  position.reserve(static_cast<std::size_t>(results.Size()));
  for (int i = 1; i <= results.Size(); ++i) position.emplace(results[i].get(), i);
  auto positions = [&](const XALListValXALBaseUnknown_var& objects) {
    std::vector<int> out;
    out.reserve(static_cast<std::size_t>(objects.Size()));
    for (int i = 1; i <= objects.Size(); ++i) out.push_back(position.at(objects[i].get()));
    return out;
  };
  Plan plan;
  std::vector<bool> used(static_cast<std::size_t>(results.Size()) + 1, false);
  for (int g = 1; g <= groups.Size(); ++g) {
    const auto* group = dynamic_cast<const lumref::BubbleGroup*>(groups[g].get());
    if (!group) continue;
    plan.groups.push_back({group->Count(), group->Flag(), group->Title(),
                           positions(group->Objects()), positions(group->ShownObjects())});
    for (const int p : plan.groups.back().objects) {
      plan.lend = plan.lend && !used[static_cast<std::size_t>(p)];
      used[static_cast<std::size_t>(p)] = true;
    }
  }
  return plan;
}

// The contract bound: the fetch's copy of the results (a reference per
// object); one read of each value, into one buffer; the planned groups made
// and handed to the bubble, each given its objects in the group's order (the
// fetched handles lent to it, as the groupings do, and released right after
// the bubble took its own references); the rest of the copy released.
std::size_t ContractBound(const Plan& plan, const XALString& attr) {
  XALVar<XALILUMBubbleQueryDeco> deco;
  _pGlobalBubbleView->GetCurrentQueryDeco(deco.Put());
  deco->PrepareResults();
  XALListValXALBaseUnknown_var results = deco->GetResults();
  std::size_t units = 0;
  const XALUnicodeString empty;
  XALUnicodeString value;
  for (int i = 1; i <= results.Size(); ++i) {
    value = empty;
    if (auto attributes = XALVar<XALILUMBubbleResultAttributes>::Query(results[i].get()))
      attributes->GetAttributeValue(attr, value);
    units += value.Std().size();
  }
  XALListValXALBaseUnknown_var groups;
  groups.Reserve(static_cast<int>(plan.groups.size()));
  const XALBaseUnknown_var* handles = results.Data();
  for (const PlannedGroup& planned : plan.groups) {
    XALVar<XALILUMBubbleGroup> group;
    deco->CreateGroup(group.Put(), planned.count, &planned.flag);
    XALListValXALBaseUnknown_var objects;
    const std::size_t count = planned.objects.size();
    objects.Reserve(static_cast<int>(count));
    for (std::size_t k = 0; k < count; ++k) {
      if (k + 16 < count) __builtin_prefetch(handles + planned.objects[k + 16] - 1);
      XALBaseUnknown_var& handle = results[planned.objects[k]];
      if (plan.lend)
        objects.Append(std::move(handle));
      else
        objects.Append(handle);
    }
    group->SetObjects(objects);
    XALListValXALBaseUnknown_var shown;
    shown.Reserve(static_cast<int>(planned.shown.size()));
    // The shown objects are the group's first ones.
    for (std::size_t k = 0; k < planned.shown.size(); ++k)
      shown.Append(k < count && planned.objects[k] == planned.shown[k]
                       ? objects[static_cast<int>(k) + 1]
                       : results[planned.shown[k]]);
    group->SetShownObjects(shown);
    group->SetTitle(planned.title);
    groups.Append(XALBaseUnknown_var::Query(group.get()));
  }
  deco->ClearGroups();
  deco->SetGroups(groups);
  deco->SetModified(1);
  deco->UpdateContents();
  XALLUMBubbleView::RefreshQueryDecoBubble(deco.get());
  XALLUMBubbleView::BringToFront(deco.get());
  return units;
}

void Bench(benchmark::State& state, Subject subject, Shape shape, int n) {
  DataSet& data = Data(shape, n);
  const XALListValXALBaseUnknown_var& results = data.deco->GetResults();
  const double count = static_cast<double>(n);

  if (subject == Subject::FloorText || subject == Subject::FloorDate ||
      subject == Subject::ReadText || subject == Subject::ReadDate ||
      subject == Subject::FloorFr) {
    const auto floor = subject == Subject::FloorText   ? FloorText
                       : subject == Subject::FloorDate ? FloorDate
                       : subject == Subject::ReadText  ? ReadText
                       : subject == Subject::ReadDate  ? ReadDate
                                                       : FloorFr;
    MeasurePeak(state, n, [&] { benchmark::DoNotOptimize(floor(results)); });
    for (auto _ : state) benchmark::DoNotOptimize(floor(results));
    return;
  }

  // A contract bound hands over the groups of its grouping.
  const bool bound = Bounded(subject) != subject;
  subject = Bounded(subject);

  // The collated subjects run under the French catalogs.
  std::unique_ptr<LanguageScope> language;
  if (Collated(subject)) language = std::make_unique<LanguageScope>("fr");
  const lumgroup::Collation collation =
      Collated(subject) ? lumgroup::Collation::Open("fr") : lumgroup::Collation();
  subject = Uncollated(subject);

  if (subject == Subject::Sort) {
    const XALString attribute("V_version");
    std::int64_t reads = 0;
    MeasurePeak(state, n, [&] {
      XALListValXALBaseUnknown_var list = results;
      lumgroup::SortResults(list, attribute, XALLUMValueText, nullptr, false, &collation);
    });
    for (auto _ : state) {
      state.PauseTiming();
      XALListValXALBaseUnknown_var list = results;
      const std::int64_t before = lumotest::ResultReads();
      state.ResumeTiming();
      lumgroup::SortResults(list, attribute, XALLUMValueText, nullptr, false, &collation);
      state.PauseTiming();
      reads += lumotest::ResultReads() - before;
      list = XALListValXALBaseUnknown_var();
      state.ResumeTiming();
    }
    state.counters["reads_per_result"] =
        static_cast<double>(reads) / count / static_cast<double>(state.iterations());
    return;
  }

  const bool date = subject == Subject::Date;
  const char* attr = subject == Subject::Lock   ? "LOCKUSER"
                     : subject == Subject::Name ? "PLM_ExternalID"
                     : date                     ? "C_modified"
                                                : "V_version";
  auto entry = Entry(attr, date ? XALLUMValueDate : XALLUMValueText,
                     subject == Subject::Custom ? XALLUMCodeCustom : 0);
  data.deco->ClearGroups();
  HRESULT result = S_OK;
  MeasurePeak(state, n, [&] { result = RunGrouping(subject, *entry); });
  if (result != S_OK) state.SkipWithError("the grouping failed");
  state.counters["groups"] = data.deco->Groups().Size();
  if (bound) {
    // The groups are worked out before the timing, from the run above.
    const Plan plan = PlanGroups(results, data.deco->Groups());
    const XALString attribute(attr);
    data.deco->ClearGroups();
    MeasurePeak(state, n, [&] { benchmark::DoNotOptimize(ContractBound(plan, attribute)); });
    for (auto _ : state) {
      state.PauseTiming();
      data.deco->ClearGroups();
      state.ResumeTiming();
      benchmark::DoNotOptimize(ContractBound(plan, attribute));
    }
    data.deco->ClearGroups();
    return;
  }
  // Each run groups an ungrouped bubble: the previous run's groups go
  // outside the timing.
  for (auto _ : state) {
    state.PauseTiming();
    data.deco->ClearGroups();
    state.ResumeTiming();
    benchmark::DoNotOptimize(RunGrouping(subject, *entry));
  }
  data.deco->ClearGroups();
}

// ---------------------------------------------------------------------------
// The table of targets.

struct Measure {
  std::vector<double> seconds;  // one per round (and repetition)
  double bytesPerResult = 0;    // as malloc gives them
  double requestedPerResult = 0;
  double readsPerResult = 0;
  double Median() const {
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t half = sorted.size() / 2;
    return sorted.size() % 2 ? sorted[half] : (sorted[half - 1] + sorted[half]) / 2;
  }
};

// The name of a benchmark without its round and repetition.
std::string BaseName(std::string name) {
  for (const char* suffix : {"/repeats:", "/round:"})
    if (const auto cut = name.find(suffix); cut != std::string::npos) name.resize(cut);
  return name;
}

class TargetReporter : public benchmark::ConsoleReporter {
 public:
  TargetReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations == 0 || run.run_type != Run::RT_Iteration) continue;
      Measure& m = measures[BaseName(run.benchmark_name())];
      m.seconds.push_back(run.real_accumulated_time / static_cast<double>(run.iterations));
      auto counter = [&run](const char* key) {
        auto found = run.counters.find(key);
        return found == run.counters.end() ? 0.0 : found->second.value;
      };
      m.bytesPerResult = counter("bytes_per_result");
      m.requestedPerResult = counter("requested_per_result");
      m.readsPerResult = counter("reads_per_result");
    }
  }

  // Prints the targets as Markdown tables; gives false when one is missed.
  bool PrintTargets() const {
    bool met = true;
    int rows = 0;
    std::printf(
        "\n| grouping | shape | ms at 10^5 | ms at 10^6 | bound ms at 10^6 |"
        " x contract bound at 10^6 | x key-sort floor at 10^5 | x key-sort floor at 10^6 |"
        " x read-once floor at 10^6 | t(10^6) / t(10^5) | bytes per result at 10^6 (requested) |"
        " targets |\n"
        "|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const SubjectInfo& s : kSubjects) {
      if (!s.floor) continue;
      for (Shape shape : kShapes) {
        const Measure* small = At(s.name, shape, 100000);
        const Measure* large = At(s.name, shape, 1000000);
        const Measure* floorSmall = At(s.floor, shape, 100000);
        const Measure* floorLarge = At(s.floor, shape, 1000000);
        const Measure* readLarge = At(s.readOnce, shape, 1000000);
        const Measure* boundLarge = At(s.bound, shape, 1000000);
        if (!small || !large || !floorSmall || !floorLarge || !readLarge || !boundLarge) continue;
        const double rs = small->Median() / floorSmall->Median();
        const double rl = large->Median() / floorLarge->Median();
        const double rr = large->Median() / readLarge->Median();
        const double rb = large->Median() / boundLarge->Median();
        const double scale = large->Median() / small->Median();
        std::string missed;
        auto check = [&missed](bool ok, const char* what) {
          if (!ok) missed += (missed.empty() ? "MISSED: " : ", ") + std::string(what);
        };
        check(rb <= 1.5, "bound");
        check(rs <= 1.0 && rl <= 1.0, "key-sort");
        check(large->bytesPerResult <= 160.0, "memory");
        met = met && missed.empty();
        ++rows;
        std::printf(
            "| %s | %s | %.1f | %.1f | %.1f | %.2f | %.2f | %.2f | %.2f | %.2f | %.0f (%.0f) |"
            " %s |\n",
            s.name, ShapeName(shape), small->Median() * 1e3, large->Median() * 1e3,
            boundLarge->Median() * 1e3, rb, rs, rl, rr, scale, large->bytesPerResult,
            large->requestedPerResult, missed.empty() ? "met" : missed.c_str());
      }
    }
    std::printf(
        "\n| sort alone | ms at 10^5 | ms at 10^6 | x text floor at 10^6 | reads per result |"
        "\n|---|---|---|---|---|\n");
    for (const char* sort : {"sort", "sort-fr"}) {
      for (Shape shape : kShapes) {
        const Measure* small = At(sort, shape, 100000);
        const Measure* large = At(sort, shape, 1000000);
        const Measure* floorLarge = At("floor-text", shape, 1000000);
        if (!small || !large || !floorLarge) continue;
        std::printf("| %s %s | %.1f | %.1f | %.2f | %.2f |\n", sort, ShapeName(shape),
                    small->Median() * 1e3, large->Median() * 1e3,
                    large->Median() / floorLarge->Median(), large->readsPerResult);
      }
    }
    if (rows == 0)
      std::printf("\nNo target checked: they need the 10^5 and 10^6 runs.\n");
    else
      std::printf("\n%s\n", met ? "All targets met." : "Some targets missed.");
    return met;
  }

 private:
  const Measure* At(const char* name, Shape shape, int n) const {
    auto found =
        measures.find(std::string(name) + "/" + ShapeName(shape) + "/" + std::to_string(n));
    return found == measures.end() ? nullptr : &found->second;
  }
  std::map<std::string, Measure> measures;
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = lumobench::TakeRounds(argc, argv, 3);
  lumref::RegisterLegendExtension(kExtension, {{"V_version", XALUnicodeString("Version"), 28, 2}});
  for (Shape shape : kShapes) {
    for (int n : kSizes) {
      for (int round = 1; round <= rounds; ++round) {
        for (const SubjectInfo& s : kSubjects) {
          const std::string name = std::string(s.name) + "/" + ShapeName(shape) + "/" +
                                   std::to_string(n) + "/round:" + std::to_string(round);
          benchmark::RegisterBenchmark(name.c_str(), Bench, s.subject, shape, n)
              ->Unit(benchmark::kMillisecond);
        }
      }
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TargetReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintTargets();
  g_data.reset();
  benchmark::Shutdown();
  xalhost::UseSystemClock();
  return 0;
}
