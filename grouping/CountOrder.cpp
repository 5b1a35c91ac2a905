// The groups of a value grouping by count: the values with the most objects
// first, the rest in one group.
#include "grouping/CountOrder.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "grouping/BubbleGroupMaking.h"
#include "grouping/ResultSort.h"
#include "grouping/ValueFiler.h"

namespace lumgroup {
namespace {

XALUnicodeString Text(std::u16string_view view) {
  return XALUnicodeString(view.data(), static_cast<int>(view.size()));
}

// Every value a filer filed, in the order of the values: the table's records
// (those the caller seeded first), then the tail's segments.
class FiledValues {
 public:
  FiledValues(RecordTable& table, ValueFiler& filer)
      : _table(table), _filer(filer), _records(static_cast<std::size_t>(table.Size())) {}
  std::size_t Count() const { return _records + _filer.Segments().size(); }
  std::size_t Size(std::size_t v) const {
    return v < _records ? _table.Get(static_cast<int>(v))->Members().size()
                        : _filer.Segments()[v - _records].size;
  }
  std::u16string_view Label(std::size_t v) const {
    return v < _records ? _table.Get(static_cast<int>(v))->Label().Std()
                        : _filer.SegmentLabel(_filer.Segments()[v - _records]);
  }
  // Appends the sorted positions of value `v` to `to`.
  void AppendMembers(std::size_t v, std::vector<int>& to) const {
    if (v < _records) {
      const std::vector<int>& members = _table.Get(static_cast<int>(v))->Members();
      to.insert(to.end(), members.begin(), members.end());
      return;
    }
    const ValueFiler::Segment& segment = _filer.Segments()[v - _records];
    const auto begin = _filer.Tail().begin() + static_cast<std::ptrdiff_t>(segment.begin);
    to.insert(to.end(), begin, begin + static_cast<std::ptrdiff_t>(segment.size));
  }

 private:
  RecordTable& _table;
  ValueFiler& _filer;
  const std::size_t _records;
};

// The values of `filed` from `seeded` on that get a group of their own, most
// objects first, equal counts in the order of the values: all of them, or
// the `slots` largest.
std::vector<std::size_t> RankByCount(const FiledValues& filed, std::size_t seeded, bool all,
                                     std::size_t slots) {
  std::vector<std::size_t> ranked;
  const std::size_t count = filed.Count();
  if (all) {
    for (std::size_t v = seeded; v < count; ++v)
      if (filed.Size(v) > 0) ranked.push_back(v);
    std::stable_sort(ranked.begin(), ranked.end(),
                     [&](std::size_t a, std::size_t b) { return filed.Size(a) > filed.Size(b); });
    return ranked;
  }
  if (slots == 0) return ranked;
  ranked.reserve(slots + 1);
  for (std::size_t v = seeded; v < count; ++v) {
    const std::size_t size = filed.Size(v);
    // A later value with as many objects as the smallest kept one stays out.
    if (size == 0 || (ranked.size() == slots && filed.Size(ranked.back()) >= size)) continue;
    const auto at =
        std::upper_bound(ranked.begin(), ranked.end(), size,
                         [&](std::size_t s, std::size_t kept) { return s > filed.Size(kept); });
    ranked.insert(at, v);
    if (ranked.size() > slots) ranked.pop_back();
  }
  return ranked;
}

// With the keys and merging, the values past the seeded records are all in
// the tail, and the filer kept the twelve largest: the others are the tail
// without them.
bool ByCountFromTheLargest(ValueFiler& filer, RecordTable& table, int seeded, ResultKeys& keys,
                           const TitleKeys& titleKeys, const TitledGroupMaker& makeGroup,
                           const XALListValXALBaseUnknown_var& groups, int* firstRecordGroup) {
  bool complete = true;
  // The values past the seeded records are all in the tail, and the filer
  // kept the twelve largest: the others are the tail without them.
  std::vector<int>& tail = filer.Tail();
  std::vector<int> own;  // the seeded records that hold objects
  for (int p = 0; p < seeded; ++p)
    if (!table.Get(p)->Members().empty()) own.push_back(p);
  const std::size_t slots = own.size() < 12 ? 12 - own.size() : 0;
  const std::vector<ValueFiler::Segment>& largest = filer.Largest();
  const auto take = static_cast<std::ptrdiff_t>(std::min(slots, largest.size()));
  const std::vector<ValueFiler::Segment> picked(largest.begin(), largest.begin() + take);
  std::vector<std::size_t> cuts;  // where the picked values begin in the tail
  for (const ValueFiler::Segment& segment : picked) cuts.push_back(segment.begin);
  std::sort(cuts.begin(), cuts.end());
  auto isPicked = [&](const ValueFiler::Segment& segment) {
    return std::binary_search(cuts.begin(), cuts.end(), segment.begin);
  };
  const std::size_t otherValues = static_cast<std::size_t>(filer.TailRecords()) - picked.size();

  // Copy the titles, then let the texts go before the groups are made.
  const XALUnicodeString none;
  std::vector<XALUnicodeString> titles;
  for (int p : own) titles.push_back(GroupTitle(titleKeys, table.Get(p)->Label(), none));
  for (const ValueFiler::Segment& segment : picked)
    titles.push_back(GroupTitle(titleKeys, Text(filer.SegmentLabel(segment)), none));
  XALUnicodeString othersTitle;
  if (otherValues > 0) {
    const XALUnicodeString number(std::to_string(otherValues).c_str());
    othersTitle = CatalogText("GroupByValue.Others", &number, 1);
    if (othersTitle.GetLengthInChar() == 0) {
      // At most twelve are picked: the first and the last other value are
      // among the first and the last thirteen.
      std::u16string_view first;
      std::u16string_view last;
      for (const ValueFiler::Segment& segment : filer.FirstSegments())
        if (!isPicked(segment)) {
          first = filer.SegmentLabel(segment);
          break;
        }
      const std::vector<ValueFiler::Segment> lastSegments = filer.LastSegments();
      for (auto it = lastSegments.rbegin(); it != lastSegments.rend(); ++it)
        if (!isPicked(*it)) {
          last = filer.SegmentLabel(*it);
          break;
        }
      othersTitle = SpanTitle(titleKeys, Text(first), Text(last));
    }
  }
  keys.ReleaseTexts();

  std::vector<std::vector<int>> pickedMembers;
  pickedMembers.reserve(picked.size());
  for (const ValueFiler::Segment& segment : picked) {
    const auto begin = tail.begin() + static_cast<std::ptrdiff_t>(segment.begin);
    pickedMembers.emplace_back(begin, begin + static_cast<std::ptrdiff_t>(segment.size));
  }
  // The tail without the picked values, in place.
  std::size_t write = 0;
  std::size_t read = 0;
  for (std::size_t cut : cuts) {
    const std::size_t size = std::find_if(picked.begin(), picked.end(), [cut](const auto& s) {
                               return s.begin == cut;
                             })->size;
    std::copy(tail.begin() + static_cast<std::ptrdiff_t>(read),
              tail.begin() + static_cast<std::ptrdiff_t>(cut),
              tail.begin() + static_cast<std::ptrdiff_t>(write));
    write += cut - read;
    read = cut + size;
  }
  std::copy(tail.begin() + static_cast<std::ptrdiff_t>(read), tail.end(),
            tail.begin() + static_cast<std::ptrdiff_t>(write));
  tail.resize(write + (tail.size() - read));

  std::size_t k = 0;
  for (int p : own) {
    const int before = groups.Size();
    complete = makeGroup(table.Get(p)->Members(), titles[k++]) && complete;
    if (p == 0 && firstRecordGroup && groups.Size() > before) *firstRecordGroup = groups.Size();
  }
  for (const std::vector<int>& members : pickedMembers)
    complete = makeGroup(members, titles[k++]) && complete;
  if (otherValues > 0) complete = makeGroup(tail, othersTitle) && complete;
  return complete;
}

// Every value with its objects: without the keys all are records, and
// without merging the filer kept every tail value's place.
bool ByCountOfEveryValue(ValueFiler& filer, RecordTable& table, int seeded, ResultKeys* keys,
                         bool mergePastTwelve, const TitleKeys& titleKeys,
                         const TitledGroupMaker& makeGroup,
                         const XALListValXALBaseUnknown_var& groups, int* firstRecordGroup) {
  bool complete = true;
  // Every value with its objects: without the keys all are records, and
  // without merging the filer kept every tail value's place.
  const FiledValues filed(table, filer);
  // The seeded records that hold objects first, in table order, then the
  // others by count.
  std::vector<std::size_t> own;
  for (std::size_t v = 0; v < static_cast<std::size_t>(seeded); ++v)
    if (filed.Size(v) > 0) own.push_back(v);
  const std::size_t slots = 12 - std::min<std::size_t>(own.size(), 12);
  const std::vector<std::size_t> ranked =
      RankByCount(filed, static_cast<std::size_t>(seeded), !mergePastTwelve, slots);
  own.insert(own.end(), ranked.begin(), ranked.end());

  // Every other value, in the order of the values, goes to one group.
  std::vector<std::size_t> picked(ranked);
  std::sort(picked.begin(), picked.end());
  std::vector<int> others;
  std::size_t otherValues = 0;
  std::size_t firstOther = 0;
  std::size_t lastOther = 0;
  if (mergePastTwelve) {
    std::size_t next = 0;
    for (std::size_t v = static_cast<std::size_t>(seeded); v < filed.Count(); ++v) {
      if (next < picked.size() && picked[next] == v) {
        ++next;
        continue;
      }
      if (filed.Size(v) == 0) continue;
      if (otherValues++ == 0) firstOther = v;
      lastOther = v;
      filed.AppendMembers(v, others);
    }
  }
  // Copy the labels, then let the texts go before the groups are made.
  std::vector<XALUnicodeString> titles;
  titles.reserve(own.size());
  const XALUnicodeString none;
  for (std::size_t v : own) titles.push_back(GroupTitle(titleKeys, Text(filed.Label(v)), none));
  XALUnicodeString othersTitle;
  if (otherValues > 0) {
    const XALUnicodeString number(std::to_string(otherValues).c_str());
    othersTitle = CatalogText("GroupByValue.Others", &number, 1);
    if (othersTitle.GetLengthInChar() == 0)
      othersTitle =
          SpanTitle(titleKeys, Text(filed.Label(firstOther)), Text(filed.Label(lastOther)));
  }
  if (keys) keys->ReleaseTexts();

  std::vector<int> members;
  for (std::size_t k = 0; k < own.size(); ++k) {
    members.clear();
    filed.AppendMembers(own[k], members);
    const int before = groups.Size();
    complete = makeGroup(members, titles[k]) && complete;
    if (own[k] == 0 && firstRecordGroup && groups.Size() > before)
      *firstRecordGroup = groups.Size();
  }
  if (otherValues > 0) complete = makeGroup(others, othersTitle) && complete;
  return complete;
}

}  // namespace

bool MakeGroupsByCount(ValueFiler& filer, RecordTable& table, int seeded, ResultKeys* keys,
                       bool mergePastTwelve, const TitleKeys& titleKeys,
                       const TitledGroupMaker& makeGroup,
                       const XALListValXALBaseUnknown_var& groups, int* firstRecordGroup) {
  if (firstRecordGroup) *firstRecordGroup = 0;
  if (keys && mergePastTwelve && table.Size() == seeded)
    return ByCountFromTheLargest(filer, table, seeded, *keys, titleKeys, makeGroup, groups,
                                 firstRecordGroup);
  return ByCountOfEveryValue(filer, table, seeded, keys, mergePastTwelve, titleKeys, makeGroup,
                             groups, firstRecordGroup);
}

}  // namespace lumgroup
