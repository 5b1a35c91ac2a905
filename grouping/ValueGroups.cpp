// Filing a sorted result list by value into records, and making one group per
// record, the records past the twelfth merged when asked.
#include "grouping/ValueGroups.h"

#include <algorithm>
#include <string_view>
#include <type_traits>
#include <utility>

#include "grouping/BubbleGroupMaking.h"
#include "grouping/ChunkGroups.h"
#include "grouping/ResultSort.h"
#include "grouping/ValueFiler.h"

namespace lumgroup {
namespace {

// The handle at `i`: a copy from a list that stays, taken over from one that
// is used up.
template <class List>
XALBaseUnknown_var Take(List& results, int i) {
  if constexpr (std::is_const_v<List>)
    return results[i];
  else
    return std::move(results[i]);
}

XALUnicodeString Text(std::u16string_view view) {
  return XALUnicodeString(view.data(), static_cast<int>(view.size()));
}

// `keys`, when given, are those of the sort that ordered `results`, with
// their values: the values are taken from them instead of being read again,
// and they are used up once every result is filed.
template <class List>
HRESULT CollectValues(List& results, ResultKeys* keys, int groupCount,
                      const XALString& attributeName, const TitleKeys& titleKeys,
                      XALILUMBubbleQueryDeco* deco, XALListValXALBaseUnknown_var& groups,
                      RecordTable& table, bool mergePastTwelve, int* firstRecordGroup) {
  if (firstRecordGroup) *firstRecordGroup = 0;
  const int n = results.Size();
  ValueFiler filer(table, keys, mergePastTwelve);
  bool complete = true;
  // The value at `position`: kept by the sort, or read into `buffer`.
  auto valueAt = [&](int position, XALUnicodeString& buffer) -> std::u16string_view {
    if (keys) return keys->Value(position);
    buffer = XALUnicodeString();
    ReadResultValue(results[position], attributeName, buffer);
    return buffer.Std();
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
      if (firstValue == endValue) {
        // Sorted by the upper-cased value, everything between two equal ends
        // has that value up to letter case: the whole chunk goes under it.
        if (XALListValXALBaseUnknown_var* objects = filer.ListFor(firstValue, first)) {
          objects->Reserve(objects->Size() + end - first + 1);
          for (int i = first; i <= end; ++i) objects->Append(Take(results, i));
        } else {
          complete = false;
        }
        continue;
      }
      for (int i = first; i <= end; ++i) {
        if (!results[i]) continue;
        // An object without attributes is filed under the empty value, which
        // is where it sorted.
        if (XALListValXALBaseUnknown_var* objects = filer.ListFor(valueAt(i, firstBuffer), i))
          objects->Append(Take(results, i));
        else
          complete = false;
      }
    }
  }
  filer.Finish();
  // The keys (and the tail's labels in them) are done with: copy the labels
  // and let the keys go before the groups are made.
  const XALUnicodeString firstTail = Text(filer.FirstTailLabel());
  const XALUnicodeString lastTail = Text(filer.LastTailLabel());
  if (keys) *keys = ResultKeys();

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
    MakeGroup(titleKeys, record->Label(), none, deco, groups, record->Objects());
    // A record without objects (a seeded one that got none) makes no group.
    if (groups.Size() == before && record->Objects().Size() != 0) complete = false;
    if (p == 0 && firstRecordGroup && groups.Size() > before) *firstRecordGroup = groups.Size();
  }
  if (merge) {
    // The records from the thirteenth on, in table order, then the tail.
    XALListValXALBaseUnknown_var merged;
    if (records > 12) {
      int total = filer.Tail().Size();
      for (int p = 12; p < records; ++p)
        total += table.Get(p)->Objects().Size();
      merged.Reserve(total);
      for (int p = 12; p < records; ++p) {
        XALListValXALBaseUnknown_var& objects = table.Get(p)->Objects();
        for (int i = 1; i <= objects.Size(); ++i) merged.Append(std::move(objects[i]));
        objects = XALListValXALBaseUnknown_var();
      }
      XALListValXALBaseUnknown_var& tail = filer.Tail();
      for (int i = 1; i <= tail.Size(); ++i) merged.Append(std::move(tail[i]));
      tail = XALListValXALBaseUnknown_var();
    } else {
      merged = std::move(filer.Tail());
    }
    const XALUnicodeString& value =
        records > 12 ? table.Get(12)->Label() : firstTail;
    const XALUnicodeString& secondValue =
        tailRecords > 0 ? lastTail : table.Get(records - 1)->Label();
    const int before = groups.Size();
    MakeGroup(titleKeys, value, secondValue, deco, groups, merged);
    if (groups.Size() == before && merged.Size() != 0) complete = false;
  }

  table.Clear();
  return complete ? S_OK : E_FAIL;
}

}  // namespace

HRESULT CollectSortedValueGroups(XALListValXALBaseUnknown_var&& results, ResultKeys&& keys,
                                 int groupCount, const XALString& attributeName,
                                 const TitleKeys& titleKeys, XALILUMBubbleQueryDeco* deco,
                                 XALListValXALBaseUnknown_var& groups, RecordTable& table,
                                 bool mergePastTwelve, int* firstRecordGroup) {
  const bool usable = keys.Kind() == XALLUMValueText && keys.HasValues() &&
                      keys.AttributeName() == attributeName && keys.Size() == results.Size();
  return CollectValues(results, usable ? &keys : nullptr, groupCount, attributeName, titleKeys,
                       deco, groups, table, mergePastTwelve, firstRecordGroup);
}

}  // namespace lumgroup

HRESULT CollectValueGroups(const XALListValXALBaseUnknown_var& results, int groupCount,
                           const XALString& attributeName, const XALString& spanKey,
                           const XALString& attributeKey, XALILUMBubbleQueryDeco* deco,
                           XALListValXALBaseUnknown_var& groups, lumgroup::RecordTable& table,
                           byte mergeSwitch) {
  return lumgroup::CollectValues(results, nullptr, groupCount, attributeName,
                                 lumgroup::TitleKeys{spanKey, attributeKey}, deco, groups, table,
                                 mergeSwitch == 1, nullptr);
}
