// Filing a sorted result list by value into records, and making one group per
// record, the records past the twelfth merged when asked.
#pragma once

#include "grouping/RecordTable.h"
#include "grouping/TitleKeys.h"
#include "host/LUMOrvexBubble.h"

namespace lumgroup {

class ResultKeys;

/// The order of the groups of a value grouping.
enum class ValueOrder {
  /// One group per value in the order of the values, past the twelfth merged.
  Values,
  /// The values with the most objects first (equal counts in the order of
  /// the values); with merging, the twelve largest get their own groups and
  /// every other object one last group, titled by "GroupByValue.Others" with
  /// the number of values it holds. Records the table came seeded with keep
  /// their place first (the lock grouping's unlocked objects) and take one of
  /// the twelve when they hold objects.
  Count,
};

/// The order the groupings' catalog asks for: Count when the text of
/// "GroupByValue.Order" is "count", else Values.
ValueOrder ValueOrderFromCatalog();

/// Files `results`, in the order SortKeys gave `keys` (read with their
/// values), by value into records of `table` (which may come seeded, e.g.
/// with an empty-label record that must come first), then makes one group per
/// record that holds objects, in table order; with `mergePastTwelve` the
/// records past the twelfth merge into one last group. The values are taken
/// from the keys rather than read again, and the values past the twelfth
/// record are gathered run by run of equal keys without a record each. The
/// sorted results are walked in twelve chunks of ChunkSize positions: a chunk
/// whose end values are equal is filed whole with one lookup; any other chunk
/// object by object, an object without attributes under the empty value and
/// a null handle nowhere. `results` stays in its own order: each group is
/// lent its handles while it is made, and they come back after, so that the
/// list releases them in its order. `keys` are used up; keys of another
/// attribute or kind, or without values, are not used, and `results` must
/// then be in sorted order itself. The table is cleared. When
/// `firstRecordGroup` is given it receives the 1-based position in `groups`
/// of the group made from the table's first record, or 0 when that record
/// made none. Gives S_OK, or E_FAIL when a group that has objects could not
/// be made (the decoration gave no group, or no handle for it, or a record
/// could not be allocated): then `groups` holds only some of the groups.
/// `order` says how the groups follow one another; the filing is the same.
HRESULT CollectSortedValueGroups(XALListValXALBaseUnknown_var& results, ResultKeys&& keys,
                                 int groupCount, const XALString& attributeName,
                                 const TitleKeys& titleKeys, XALILUMBubbleQueryDeco* deco,
                                 XALListValXALBaseUnknown_var& groups, RecordTable& table,
                                 bool mergePastTwelve, int* firstRecordGroup = nullptr,
                                 ValueOrder order = ValueOrder::Values);

}  // namespace lumgroup

/// CollectSortedValueGroups for a list sorted by any means, without its keys:
/// every value it needs is read from the objects, and `results` stays as it
/// is. The records merge when `mergeSwitch` is exactly 1.
HRESULT CollectValueGroups(const XALListValXALBaseUnknown_var& results, int groupCount,
                           const XALString& attributeName, const XALString& spanKey,
                           const XALString& attributeKey, XALILUMBubbleQueryDeco* deco,
                           XALListValXALBaseUnknown_var& groups, lumgroup::RecordTable& table,
                           byte mergeSwitch);
