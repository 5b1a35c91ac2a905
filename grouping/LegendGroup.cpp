#include "grouping/LegendGroup.h"

#include <algorithm>
#include <new>
#include <type_traits>
#include <utility>

#include "grouping/BubbleGroupMaking.h"
#include "grouping/ResultSort.h"

LegendGroup::LegendGroup(XALUnicodeString label) : _label(std::move(label)) {}

LegendGroup::~LegendGroup() {
  _objects.RemoveAll(1);
  _objects.Size(0);
}

namespace lumgroup {

unsigned int HashLegendGroup(void* record) {
  return record ? static_cast<LegendGroup*>(record)->Label().ComputeHashKey() : 0u;
}

int EqualLegendGroups(void* a, void* b) {
  if (!a || !b) return a == b ? 1 : 0;
  return static_cast<LegendGroup*>(a)->Label() == static_cast<LegendGroup*>(b)->Label() ? 1 : 0;
}

namespace {

// Positions per chunk: the group count, or more when twelve chunks of it
// would leave results uncovered (every result is filed or chunked).
int ChunkSize(int size, int groupCount) { return std::max(groupCount, (size + 11) / 12); }

// Files handles under values. Consecutive objects mostly share their value,
// so the record filed last is tried before the table.
class RecordFiler {
 public:
  explicit RecordFiler(XALSysSimpleHashTable& table) : _table(table) {}

  // The record of `value`, made and inserted when the table has none; null
  // only when a new record cannot be allocated.
  LegendGroup* RecordOf(XALUnicodeString&& value) {
    if (_last && _last->Label() == value) return _last;
    auto* fresh = new (std::nothrow) LegendGroup(std::move(value));
    if (!fresh) return nullptr;
    if (auto* found = static_cast<LegendGroup*>(_table.Locate(fresh))) {
      delete fresh;
      return _last = found;
    }
    _table.Insert(fresh);
    return _last = fresh;
  }

 private:
  XALSysSimpleHashTable& _table;
  LegendGroup* _last = nullptr;
};

// The handle at `i`: a copy from a list that stays, taken over from one that
// is used up.
template <class List>
XALBaseUnknown_var Take(List& results, int i) {
  if constexpr (std::is_const_v<List>)
    return results[i];
  else
    return std::move(results[i]);
}

template <class List>
HRESULT CollectValues(List& results, int& groupCount, const XALString& attributeName,
                      const XALString& spanKey, const XALString& attributeKey,
                      XALILUMBubbleQueryDeco* deco, XALListValXALBaseUnknown_var& groups,
                      XALSysSimpleHashTable& table, byte& mergeSwitch, int* firstRecordGroup) {
  if (firstRecordGroup) *firstRecordGroup = 0;
  const int n = results.Size();
  RecordFiler filer(table);

  // File the results chunk by chunk.
  if (n > 0) {
    const int chunk = ChunkSize(n, groupCount);
    for (int first = 1; first <= n; first += chunk) {
      const int end = std::min(first + chunk - 1, n);
      XALUnicodeString firstValue;
      XALUnicodeString endValue;
      ReadResultValue(results[first], attributeName, firstValue);
      ReadResultValue(results[end], attributeName, endValue);
      if (firstValue == endValue) {
        // Sorted by the upper-cased value, everything between two equal ends
        // has that value up to letter case: the whole chunk goes under it.
        if (LegendGroup* record = filer.RecordOf(std::move(firstValue))) {
          XALListValXALBaseUnknown_var& objects = record->Objects();
          objects.Reserve(objects.Size() + end - first + 1);
          for (int i = first; i <= end; ++i) objects.Append(Take(results, i));
        }
        continue;
      }
      for (int i = first; i <= end; ++i) {
        if (!results[i]) continue;
        // An object without attributes is filed under the empty value, which
        // is where it sorted.
        XALUnicodeString value;
        ReadResultValue(results[i], attributeName, value);
        if (LegendGroup* record = filer.RecordOf(std::move(value)))
          record->Objects().Append(Take(results, i));
      }
    }
  }

  // One group per record, in table order; past the twelfth they merge.
  const int records = table.Size();
  const bool merge = mergeSwitch == 1 && records > 12;
  const int single = merge ? 12 : records;
  const XALUnicodeString none;
  for (int p = 0; p < single; ++p) {
    auto* record = static_cast<LegendGroup*>(table.Get(p));
    const int before = groups.Size();
    MakeBubbleGroup(spanKey, attributeKey, record->Label(), none, deco, groups,
                    record->Objects());
    if (p == 0 && firstRecordGroup && groups.Size() > before) *firstRecordGroup = groups.Size();
  }
  if (merge) {
    int total = 0;
    for (int p = 12; p < records; ++p)
      total += static_cast<LegendGroup*>(table.Get(p))->Objects().Size();
    XALListValXALBaseUnknown_var merged;
    merged.Reserve(total);
    for (int p = 12; p < records; ++p) {
      XALListValXALBaseUnknown_var& objects = static_cast<LegendGroup*>(table.Get(p))->Objects();
      for (int i = 1; i <= objects.Size(); ++i) merged.Append(std::move(objects[i]));
      objects = XALListValXALBaseUnknown_var();
    }
    MakeBubbleGroup(spanKey, attributeKey, static_cast<LegendGroup*>(table.Get(12))->Label(),
                    static_cast<LegendGroup*>(table.Get(records - 1))->Label(), deco, groups,
                    merged);
  }

  for (int p = records - 1; p >= 0; --p) delete static_cast<LegendGroup*>(table.Get(p));
  table.RemoveAll();
  return S_OK;
}

template <class List>
HRESULT CollectChunks(List& results, int& groupCount, const XALString& attributeName,
                      const XALString& spanKey, const XALString& attributeKey,
                      XALILUMBubbleQueryDeco* deco, XALListValXALBaseUnknown_var& groups) {
  const int n = results.Size();
  if (n == 0) return S_OK;
  const int chunk = ChunkSize(n, groupCount);
  for (int first = 1; first <= n; first += chunk) {
    const int end = std::min(first + chunk - 1, n);
    XALUnicodeString value;
    XALUnicodeString secondValue;
    ReadResultValue(results[first], attributeName, value);
    ReadResultValue(results[end], attributeName, secondValue);
    XALListValXALBaseUnknown_var objects;
    objects.Reserve(end - first + 1);
    for (int i = first; i <= end; ++i) objects.Append(Take(results, i));
    MakeBubbleGroup(spanKey, attributeKey, value, secondValue, deco, groups, objects);
  }
  return S_OK;
}

}  // namespace
}  // namespace lumgroup

HRESULT CollectValueGroups(const XALListValXALBaseUnknown_var& results, int& groupCount,
                           const XALString& attributeName, const XALString& spanKey,
                           const XALString& attributeKey, XALILUMBubbleQueryDeco* deco,
                           XALListValXALBaseUnknown_var& groups, XALSysSimpleHashTable& table,
                           byte& mergeSwitch, int* firstRecordGroup) {
  return lumgroup::CollectValues(results, groupCount, attributeName, spanKey, attributeKey, deco,
                                 groups, table, mergeSwitch, firstRecordGroup);
}

HRESULT CollectValueGroups(XALListValXALBaseUnknown_var&& results, int& groupCount,
                           const XALString& attributeName, const XALString& spanKey,
                           const XALString& attributeKey, XALILUMBubbleQueryDeco* deco,
                           XALListValXALBaseUnknown_var& groups, XALSysSimpleHashTable& table,
                           byte& mergeSwitch, int* firstRecordGroup) {
  return lumgroup::CollectValues(results, groupCount, attributeName, spanKey, attributeKey, deco,
                                 groups, table, mergeSwitch, firstRecordGroup);
}

HRESULT CollectChunkGroups(const XALListValXALBaseUnknown_var& results, int& groupCount,
                           const XALString& attributeName, const XALString& spanKey,
                           const XALString& attributeKey, XALILUMBubbleQueryDeco* deco,
                           XALListValXALBaseUnknown_var& groups) {
  return lumgroup::CollectChunks(results, groupCount, attributeName, spanKey, attributeKey, deco,
                                 groups);
}

HRESULT CollectChunkGroups(XALListValXALBaseUnknown_var&& results, int& groupCount,
                           const XALString& attributeName, const XALString& spanKey,
                           const XALString& attributeKey, XALILUMBubbleQueryDeco* deco,
                           XALListValXALBaseUnknown_var& groups) {
  return lumgroup::CollectChunks(results, groupCount, attributeName, spanKey, attributeKey, deco,
                                 groups);
}
