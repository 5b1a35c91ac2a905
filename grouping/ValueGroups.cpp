// Filing a sorted result list by value into records, and making one group per
// record, the records past the twelfth merged when asked.
#include "grouping/ValueGroups.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "grouping/BubbleGroupMaking.h"
#include "grouping/ChunkGroups.h"
#include "grouping/LentHandles.h"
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

// `results` stays in its own order; `keys`, when given, are those of the sort
// that ordered them, with their values: position p of the sort is list
// position keys->Source(p), and the values are taken from the keys instead of
// being read again. Without keys the list is in sorted order itself. The
// handles are lent to each group as it is made and come back after it.
HRESULT CollectValues(XALListValXALBaseUnknown_var& results, ResultKeys* keys, int groupCount,
                      const XALString& attributeName, const TitleKeys& titleKeys,
                      XALILUMBubbleQueryDeco* deco, XALListValXALBaseUnknown_var& groups,
                      RecordTable& table, bool mergePastTwelve, int* firstRecordGroup,
                      ValueOrder order) {
  if (firstRecordGroup) *firstRecordGroup = 0;
  const int n = results.Size();
  const bool byCount = order == ValueOrder::Count;
  const int seeded = table.Size();
  ValueFiler filer(table, keys, mergePastTwelve, byCount);
  bool complete = true;
  auto source = [keys](int position) { return keys ? keys->Source(position) : position; };
  const bool numbered = keys && keys->HasValueNumbers();
  // The value at `position`: kept by the sort, or read into `buffer`.
  auto valueAt = [&](int position, XALUnicodeString& buffer) -> std::u16string_view {
    if (keys) return keys->Value(position);
    buffer = XALUnicodeString();
    ReadResultValue(results[position], attributeName, buffer);
    return buffer.Std();
  };

  // Whether every value from `first` to `end` is `value`. Sorted by the
  // upper-cased text, everything between two equal ends has their value up
  // to letter case, and goes under it. Sorted by a collation, what lies
  // between may differ in what the collator ignores (an ignorable character,
  // a decomposed accent), which would put a locked object among the unlocked
  // ones: then the values in between are compared too.
  auto oneValue = [&](int first, int end, std::u16string_view value) {
    if (!keys || !keys->TextCollation()) return true;
    for (int i = first + 1; i < end; ++i)
      if (keys->Value(i) != value) return false;
    return true;
  };

  // File the results chunk by chunk.
  if (n > 0) {
    const int chunk = ChunkSize(n, groupCount);
    XALUnicodeString firstBuffer;
    XALUnicodeString endBuffer;
    for (int first = 1; first <= n; first += chunk) {
      const int end = std::min(first + chunk - 1, n);
      const std::u16string_view firstValue = valueAt(first, firstBuffer);
      const std::u16string_view endValue = valueAt(end, endBuffer);
      if (firstValue == endValue && oneValue(first, end, firstValue)) {
        // The whole chunk goes under the ends' value.
        if (std::vector<int>* members = filer.ListFor(firstValue, first)) {
          for (int i = first; i <= end; ++i) members->push_back(i);
        } else {
          complete = false;
        }
        continue;
      }
      // The list the last position went to, and its value's number: a
      // position with that number goes there too without its text being
      // read (the texts lie in list order, so reading them here is reading
      // at random).
      std::vector<int>* last = nullptr;
      std::uint32_t lastNumber = 0;
      // A position that is a run of its own: it starts one, and the next
      // position starts another (or there is none).
      auto lone = [&](int position) {
        return keys->StartsRun(position) && (position == n || keys->StartsRun(position + 1));
      };
      for (int i = first; i <= end; ++i) {
        if (keys) {
          // The texts of a run of its own are not read (see below).
          if (!numbered) {
            if (i + 32 > n || !lone(i + 32)) keys->PrefetchTexts(i + 32);
            if (i + 16 > n || !lone(i + 16)) keys->PrefetchText(i + 16);
          }
        }
        // A null handle gives no attributes: only then is the handle looked at.
        if ((!keys || !keys->HasAttributes(i)) && !results[source(i)]) continue;
        // A run of one past the table's records goes to the tail unread.
        if (keys && lone(i) && filer.FileLoneRun(i)) {
          last = nullptr;
          continue;
        }
        if (last && numbered && keys->ValueNumber(i) == lastNumber) {
          last->push_back(i);
          continue;
        }
        // An object without attributes is filed under the empty value, which
        // is where it sorted.
        last = filer.ListFor(valueAt(i, firstBuffer), i);
        if (last) {
          last->push_back(i);
          if (numbered) lastNumber = keys->ValueNumber(i);
        } else {
          complete = false;
        }
      }
    }
  }
  filer.Finish();

  // Makes one group of the results at the sorted `members`, titled `title`;
  // false when it has members but was not made.
  auto makeTitledGroup = [&](const std::vector<int>& members, const XALUnicodeString& title) {
    const LentHandles lent(results, keys, members);
    const int before = groups.Size();
    MakeTitledGroup(title, deco, groups, lent.Objects());
    return groups.Size() != before || members.empty();
  };

  if (byCount && keys && mergePastTwelve && table.Size() == seeded) {
    // The values past the seeded records are all in the tail, and the filer
    // kept the twelve largest: the others are the tail without them.
    std::vector<int>& tail = filer.Tail();
    std::vector<int> own;  // the seeded records that hold objects
    for (int p = 0; p < seeded; ++p)
      if (!table.Get(p)->Members().empty()) own.push_back(p);
    const std::size_t slots = own.size() < 12 ? 12 - own.size() : 0;
    const std::vector<ValueFiler::Segment>& largest = filer.Largest();
    const std::vector<ValueFiler::Segment> picked(
        largest.begin(), largest.begin() + static_cast<std::ptrdiff_t>(std::min(slots, largest.size())));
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
        for (auto it = filer.LastSegments().rbegin(); it != filer.LastSegments().rend(); ++it)
          if (!isPicked(*it)) {
            last = filer.SegmentLabel(*it);
            break;
          }
        othersTitle = SpanTitle(titleKeys, Text(first), Text(last));
      }
    }
    keys->ReleaseTexts();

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
      complete = makeTitledGroup(table.Get(p)->Members(), titles[k++]) && complete;
      if (p == 0 && firstRecordGroup && groups.Size() > before) *firstRecordGroup = groups.Size();
    }
    for (const std::vector<int>& members : pickedMembers)
      complete = makeTitledGroup(members, titles[k++]) && complete;
    if (otherValues > 0) complete = makeTitledGroup(tail, othersTitle) && complete;
    table.Clear();
    return complete ? S_OK : E_FAIL;
  }

  if (byCount) {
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
      complete = makeTitledGroup(members, titles[k]) && complete;
      if (own[k] == 0 && firstRecordGroup && groups.Size() > before)
        *firstRecordGroup = groups.Size();
    }
    if (otherValues > 0) complete = makeTitledGroup(others, othersTitle) && complete;
    table.Clear();
    return complete ? S_OK : E_FAIL;
  }

  // The texts (and the tail's labels in them) are done with: copy the labels
  // and let the texts go before the groups are made.
  const XALUnicodeString firstTail = Text(filer.FirstTailLabel());
  const XALUnicodeString lastTail = Text(filer.LastTailLabel());
  if (keys) keys->ReleaseTexts();

  // Makes one group of the results at the sorted `members`, titled by
  // `value` and `secondValue`; false when it has members but was not made.
  auto makeGroup = [&](const std::vector<int>& members, const XALUnicodeString& value,
                       const XALUnicodeString& secondValue) {
    const LentHandles lent(results, keys, members);
    const int before = groups.Size();
    MakeGroup(titleKeys, value, secondValue, deco, groups, lent.Objects());
    return groups.Size() != before || members.empty();
  };

  // One group per record, in table order; past the twelfth they merge.
  const int records = table.Size();
  const int tailRecords = filer.TailRecords();
  const int all = records + tailRecords;
  const bool merge = mergePastTwelve && all > 12;
  const int single = merge ? std::min(12, records) : records;
  const XALUnicodeString none;
  for (int p = 0; p < single; ++p) {
    LegendGroup* record = table.Get(p);
    const int before = groups.Size();
    // A record without members (a seeded one that got none) makes no group.
    complete = makeGroup(record->Members(), record->Label(), none) && complete;
    if (p == 0 && firstRecordGroup && groups.Size() > before) *firstRecordGroup = groups.Size();
  }
  if (merge) {
    // The records from the thirteenth on, in table order, then the tail.
    std::vector<int> merged;
    if (records > 12) {
      std::size_t total = filer.Tail().size();
      for (int p = 12; p < records; ++p) total += table.Get(p)->Members().size();
      merged.reserve(total);
      for (int p = 12; p < records; ++p) {
        std::vector<int>& members = table.Get(p)->Members();
        merged.insert(merged.end(), members.begin(), members.end());
        std::vector<int>().swap(members);
      }
      merged.insert(merged.end(), filer.Tail().begin(), filer.Tail().end());
      std::vector<int>().swap(filer.Tail());
    } else {
      merged.swap(filer.Tail());
    }
    const XALUnicodeString& value = records > 12 ? table.Get(12)->Label() : firstTail;
    const XALUnicodeString& secondValue =
        tailRecords > 0 ? lastTail : table.Get(records - 1)->Label();
    // The merged group's title says it spans its values, with or without a
    // span key.
    complete = makeTitledGroup(merged, SpanTitle(titleKeys, value, secondValue)) && complete;
  }

  table.Clear();
  return complete ? S_OK : E_FAIL;
}

}  // namespace

HRESULT CollectSortedValueGroups(XALListValXALBaseUnknown_var& results, ResultKeys&& keys,
                                 int groupCount, const XALString& attributeName,
                                 const TitleKeys& titleKeys, XALILUMBubbleQueryDeco* deco,
                                 XALListValXALBaseUnknown_var& groups, RecordTable& table,
                                 bool mergePastTwelve, int* firstRecordGroup, ValueOrder order) {
  const bool usable = keys.Kind() == XALLUMValueText && keys.HasValues() &&
                      keys.AttributeName() == attributeName && keys.Size() == results.Size();
  if (usable)
    return CollectValues(results, &keys, groupCount, attributeName, titleKeys, deco, groups, table,
                         mergePastTwelve, firstRecordGroup, order);
  // Keys that do not serve: the list must be in sorted order already.
  return CollectValues(results, nullptr, groupCount, attributeName, titleKeys, deco, groups, table,
                       mergePastTwelve, firstRecordGroup, order);
}

ValueOrder ValueOrderFromCatalog() {
  return CatalogText("GroupByValue.Order") == XALUnicodeString("count") ? ValueOrder::Count
                                                                        : ValueOrder::Values;
}

}  // namespace lumgroup

HRESULT CollectValueGroups(const XALListValXALBaseUnknown_var& results, int groupCount,
                           const XALString& attributeName, const XALString& spanKey,
                           const XALString& attributeKey, XALILUMBubbleQueryDeco* deco,
                           XALListValXALBaseUnknown_var& groups, lumgroup::RecordTable& table,
                           byte mergeSwitch) {
  // The groups are lent the handles of a copy; `results` stays as it is.
  XALListValXALBaseUnknown_var lent = results;
  return lumgroup::CollectValues(lent, nullptr, groupCount, attributeName,
                                 lumgroup::TitleKeys{spanKey, attributeKey}, deco, groups, table,
                                 mergeSwitch == 1, nullptr, lumgroup::ValueOrder::Values);
}
