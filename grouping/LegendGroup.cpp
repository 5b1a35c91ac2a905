#include "grouping/LegendGroup.h"

#include <algorithm>
#include <deque>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "grouping/BubbleGroupMaking.h"
#include "grouping/ResultSort.h"
#include "legend/XALLUMBubbleCompassLegendBubble.h"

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

// Files handles under values into the records of a table. Consecutive
// objects mostly share their value, so the list filed last is tried first.
//
// Given the keys of a sorted list (`runs`), and with the records past the
// twelfth to be merged, it keeps no record for those: the table stops
// growing at twelve, and every value after it is gathered in one tail list
// in the order its record would have had. Sorted by key, a value can only
// come back within its run of equal keys, so the tail records of one run
// (the same text in different letter case) live until the run ends and are
// then appended to the tail, first seen first.
class ValueFiler {
 public:
  ValueFiler(XALSysSimpleHashTable& table, const ResultKeys* runs, bool mergePastTwelve)
      : _table(table), _runs(runs), _gather(runs && mergePastTwelve) {
    if (_gather && _table.Size() >= 12) StartTail();
  }

  // The list to append the handles of `value` (the value at `position`) to;
  // null only when a new record cannot be allocated.
  XALListValXALBaseUnknown_var* ListFor(std::u16string_view value, int position) {
    if (_last && _lastLabel == value) return _last;
    if (_tailing) {
      const std::u16string_view key = _runs->TextKey(position);
      if (!_runOpen || key != _runKey) {
        EndRun();
        _runOpen = true;
        _runKey = key;
        _runInTable =
            std::binary_search(_tableKeys.begin(), _tableKeys.end(), key,
                               [](std::u16string_view a, std::u16string_view b) { return a < b; });
      }
      if (_runInTable) {
        if (LegendGroup* record = Find(value))
          return Use(&record->Objects(), record->Label().Std());
      }
      return TailListFor(value);
    }
    LegendGroup* record = FindOrInsert(value);
    if (!record) return nullptr;
    XALListValXALBaseUnknown_var* list = Use(&record->Objects(), record->Label().Std());
    if (_gather && _table.Size() >= 12) StartTail();
    return list;
  }

  // Ends the last run; then the tail is complete.
  void Finish() { EndRun(); }

  int TailRecords() const { return _tailRecords; }
  XALListValXALBaseUnknown_var& Tail() { return _tail; }
  std::u16string_view FirstTailLabel() const { return _firstTailLabel; }
  std::u16string_view LastTailLabel() const { return _lastTailLabel; }

 private:
  struct TailRecord {
    std::u16string_view label;
    XALListValXALBaseUnknown_var objects;
  };

  XALListValXALBaseUnknown_var* Use(XALListValXALBaseUnknown_var* list, std::u16string_view label) {
    _last = list;
    _lastLabel = label;
    return list;
  }

  LegendGroup* Find(std::u16string_view value) {
    LegendGroup probe(XALUnicodeString(value.data(), static_cast<int>(value.size())));
    return static_cast<LegendGroup*>(_table.Locate(&probe));
  }

  LegendGroup* FindOrInsert(std::u16string_view value) {
    auto* fresh = new (std::nothrow)
        LegendGroup(XALUnicodeString(value.data(), static_cast<int>(value.size())));
    if (!fresh) return nullptr;
    if (auto* found = static_cast<LegendGroup*>(_table.Locate(fresh))) {
      delete fresh;
      return found;
    }
    _table.Insert(fresh);
    return fresh;
  }

  // From here on new values go to the tail. Only a run whose key is that of
  // a record in the table can still find values there.
  void StartTail() {
    _tailing = true;
    for (int p = 0; p < _table.Size(); ++p)
      _tableKeys.push_back(_runs->TextKeyOf(static_cast<LegendGroup*>(_table.Get(p))->Label().Std()));
    std::sort(_tableKeys.begin(), _tableKeys.end());
  }

  XALListValXALBaseUnknown_var* TailListFor(std::u16string_view value) {
    if (_run.empty()) {
      // While a run has one value, its objects go straight to the tail.
      _run.push_back({value, {}});
      _runDirect = true;
      _runDirectStart = _tail.Size();
      return Use(&_tail, value);
    }
    std::size_t i = 0;
    if (_runIndex.empty()) {
      while (i < _run.size() && _run[i].label != value) ++i;
    } else {
      auto found = _runIndex.find(value);
      i = found == _runIndex.end() ? _run.size() : found->second;
    }
    if (i < _run.size()) {
      if (i == 0 && _runDirect) return Use(&_tail, value);
      return Use(&_run[i].objects, value);
    }
    if (_runDirect) {
      // A second value in the run: the first one's objects get a list.
      XALListValXALBaseUnknown_var& first = _run.front().objects;
      for (int k = _runDirectStart + 1; k <= _tail.Size(); ++k) first.Append(std::move(_tail[k]));
      _tail.Size(_runDirectStart);
      _runDirect = false;
    }
    _run.push_back({value, {}});
    if (_run.size() > 8) {
      if (_runIndex.empty())
        for (std::size_t k = 0; k < _run.size(); ++k) _runIndex.emplace(_run[k].label, k);
      else
        _runIndex.emplace(value, _run.size() - 1);
    }
    return Use(&_run.back().objects, value);
  }

  void EndRun() {
    if (_run.empty()) return;
    if (!_runDirect) {
      for (TailRecord& record : _run) {
        for (int k = 1; k <= record.objects.Size(); ++k) _tail.Append(std::move(record.objects[k]));
      }
    }
    if (_tailRecords == 0) _firstTailLabel = _run.front().label;
    _lastTailLabel = _run.back().label;
    _tailRecords += static_cast<int>(_run.size());
    _run.clear();
    _runIndex.clear();
    _runDirect = false;
    _last = nullptr;
  }

  XALSysSimpleHashTable& _table;
  const ResultKeys* _runs;
  const bool _gather;
  XALListValXALBaseUnknown_var* _last = nullptr;
  std::u16string_view _lastLabel;

  bool _tailing = false;
  std::vector<std::u16string> _tableKeys;  // sorted
  bool _runOpen = false;
  std::u16string_view _runKey;
  bool _runInTable = false;
  std::deque<TailRecord> _run;  // stable addresses while it grows
  std::unordered_map<std::u16string_view, std::size_t> _runIndex;
  bool _runDirect = false;
  int _runDirectStart = 0;
  XALListValXALBaseUnknown_var _tail;
  int _tailRecords = 0;
  std::u16string_view _firstTailLabel;
  std::u16string_view _lastTailLabel;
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

XALUnicodeString Text(std::u16string_view view) {
  return XALUnicodeString(view.data(), static_cast<int>(view.size()));
}

// `keys`, when given, are those of the sort that ordered `results`, with
// their values: the values are taken from them instead of being read again,
// and they are used up once every result is filed.
template <class List>
HRESULT CollectValues(List& results, ResultKeys* keys, int& groupCount,
                      const XALString& attributeName, const XALString& spanKey,
                      const XALString& attributeKey, XALILUMBubbleQueryDeco* deco,
                      XALListValXALBaseUnknown_var& groups, XALSysSimpleHashTable& table,
                      byte& mergeSwitch, int* firstRecordGroup) {
  if (firstRecordGroup) *firstRecordGroup = 0;
  const int n = results.Size();
  ValueFiler filer(table, keys, mergeSwitch == 1);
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
  const bool merge = mergeSwitch == 1 && all > 12;
  const int single = merge ? std::min(12, records) : records;
  const XALUnicodeString none;
  for (int p = 0; p < single; ++p) {
    auto* record = static_cast<LegendGroup*>(table.Get(p));
    const int before = groups.Size();
    MakeBubbleGroup(spanKey, attributeKey, record->Label(), none, deco, groups, record->Objects());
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
        total += static_cast<LegendGroup*>(table.Get(p))->Objects().Size();
      merged.Reserve(total);
      for (int p = 12; p < records; ++p) {
        XALListValXALBaseUnknown_var& objects = static_cast<LegendGroup*>(table.Get(p))->Objects();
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
        records > 12 ? static_cast<LegendGroup*>(table.Get(12))->Label() : firstTail;
    const XALUnicodeString& secondValue =
        tailRecords > 0 ? lastTail : static_cast<LegendGroup*>(table.Get(records - 1))->Label();
    const int before = groups.Size();
    MakeBubbleGroup(spanKey, attributeKey, value, secondValue, deco, groups, merged);
    if (groups.Size() == before && merged.Size() != 0) complete = false;
  }

  for (int p = records - 1; p >= 0; --p) delete static_cast<LegendGroup*>(table.Get(p));
  table.RemoveAll();
  return complete ? S_OK : E_FAIL;
}

template <class List>
HRESULT CollectChunks(List& results, int& groupCount, const XALString& attributeName,
                      const XALString& spanKey, const XALString& attributeKey,
                      XALILUMBubbleQueryDeco* deco, XALListValXALBaseUnknown_var& groups) {
  const int n = results.Size();
  if (n == 0) return S_OK;
  bool complete = true;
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
    const int before = groups.Size();
    MakeBubbleGroup(spanKey, attributeKey, value, secondValue, deco, groups, objects);
    if (groups.Size() == before) complete = false;
  }
  return complete ? S_OK : E_FAIL;
}

}  // namespace
}  // namespace lumgroup

HRESULT CollectValueGroups(const XALListValXALBaseUnknown_var& results, int& groupCount,
                           const XALString& attributeName, const XALString& spanKey,
                           const XALString& attributeKey, XALILUMBubbleQueryDeco* deco,
                           XALListValXALBaseUnknown_var& groups, XALSysSimpleHashTable& table,
                           byte& mergeSwitch, int* firstRecordGroup) {
  return lumgroup::CollectValues(results, nullptr, groupCount, attributeName, spanKey, attributeKey,
                                 deco, groups, table, mergeSwitch, firstRecordGroup);
}

HRESULT lumgroup::CollectSortedValueGroups(
    XALListValXALBaseUnknown_var&& results, ResultKeys&& keys, int& groupCount,
    const XALString& attributeName, const XALString& spanKey, const XALString& attributeKey,
    XALILUMBubbleQueryDeco* deco, XALListValXALBaseUnknown_var& groups,
    XALSysSimpleHashTable& table, byte& mergeSwitch, int* firstRecordGroup) {
  const bool usable = keys.Kind() == XALLUMValueText && keys.HasValues() &&
                      keys.AttributeName() == attributeName && keys.Size() == results.Size();
  return CollectValues(results, usable ? &keys : nullptr, groupCount, attributeName, spanKey,
                       attributeKey, deco, groups, table, mergeSwitch, firstRecordGroup);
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
