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
#include "grouping/CountOrder.h"
#include "grouping/LentHandles.h"
#include "grouping/ResultSort.h"
#include "grouping/ValueFiler.h"

namespace lumgroup {
namespace {

XALUnicodeString Text(std::u16string_view view) {
  return XALUnicodeString(view.data(), static_cast<int>(view.size()));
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
        if (keys && filer.TakesLoneRunsUnread()) {
          // Runs of one past the table's records go to the tail unread: as
          // many as follow each other at once.
          int past = i;
          while (past <= end && keys->HasAttributes(past) && lone(past)) ++past;
          if (past > i) {
            filer.FileLoneRuns(i, past - 1);
            last = nullptr;
            i = past - 1;
            continue;
          }
        }
        if (keys) {
          // The texts of a run of its own are not read once the filer
          // takes such runs unread (see below).
          if (!numbered) {
            const bool unread = filer.TakesLoneRunsUnread();
            if (i + 32 > n || !unread || !lone(i + 32)) keys->PrefetchTexts(i + 32);
            if (i + 16 > n || !unread || !lone(i + 16)) keys->PrefetchText(i + 16);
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

  if (byCount) {
    complete = MakeGroupsByCount(filer, table, seeded, keys, mergePastTwelve, titleKeys,
                                 makeTitledGroup, groups, firstRecordGroup) &&
               complete;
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
