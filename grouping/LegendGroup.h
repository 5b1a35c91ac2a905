// Grouping records: the results filed under one value, the record table that
// finds them by value, and the two ways a sorted result list becomes groups.
#pragma once

#include "host/LUMOrvexBubble.h"
#include "host/XALSysSimpleHashTable.h"

/// The objects filed under one value. A plain record of this library (not a
/// component), allocated with the global allocator; whoever makes one owns it
/// until it enters a record table, and CollectValueGroups frees the records
/// of its table at the end of its run.
class LegendGroup {
 public:
  /// Starts with an empty object list.
  explicit LegendGroup(XALUnicodeString label);
  /// Releases every handle of the list.
  virtual ~LegendGroup();
  LegendGroup(const LegendGroup&) = delete;
  LegendGroup& operator=(const LegendGroup&) = delete;

  /// The handles filed under the label, in filing order.
  XALListValXALBaseUnknown_var& Objects() { return _objects; }
  const XALListValXALBaseUnknown_var& Objects() const { return _objects; }
  const XALUnicodeString& Label() const { return _label; }

 private:
  XALListValXALBaseUnknown_var _objects;
  XALUnicodeString _label;
};

namespace lumgroup {

class ResultKeys;

/// Hash of a record: its label's hash key; 0 for null.
unsigned int HashLegendGroup(void* record);
/// Two records are equal when their labels are; two nulls are equal, a null
/// and a record are not.
int EqualLegendGroups(void* a, void* b);
/// The bucket count a record table starts with (the table grows with its
/// contents).
inline constexpr int kRecordTableBuckets = 75;

/// A record table: LegendGroup pointers found by label, in insertion order.
class RecordTable : public XALSysSimpleHashTable {
 public:
  RecordTable() : XALSysSimpleHashTable(kRecordTableBuckets, HashLegendGroup, EqualLegendGroups) {}
};

}  // namespace lumgroup

/// Files the sorted `results` by value into records of `table` (which may
/// come seeded, e.g. with an empty-label record that must come first), then
/// makes one group per record that holds objects, in table order. With
/// `mergeSwitch` exactly 1 the records past the twelfth merge into one last
/// group. The list is walked in twelve chunks of `groupCount` positions (more
/// when that would not cover it): a chunk whose end values are equal is filed
/// whole with one lookup; any other chunk object by object, an object without
/// attributes under the empty value and a null handle nowhere. Frees every
/// record of the table. When `firstRecordGroup` is given it receives the
/// 1-based position in `groups` of the group made from the table's first
/// record, or 0 when that record made none. Gives S_OK, or E_FAIL when a
/// group that has objects could not be made (the decoration gave no group,
/// or no handle for it, or a record could not be allocated): then `groups`
/// holds only some of the groups, and a grouping hands none of them over.
HRESULT CollectValueGroups(const XALListValXALBaseUnknown_var& results, int& groupCount,
                           const XALString& attributeName, const XALString& spanKey,
                           const XALString& attributeKey, XALILUMBubbleQueryDeco* deco,
                           XALListValXALBaseUnknown_var& groups, XALSysSimpleHashTable& table,
                           byte& mergeSwitch, int* firstRecordGroup = nullptr);
/// Cuts the sorted `results` into at most twelve consecutive chunks of
/// `groupCount` positions (more positions per chunk when twelve would not
/// cover the list) and makes one group of each, titled from the values of
/// its first and last objects. Gives S_OK, or E_FAIL when a chunk's group
/// could not be made.
HRESULT CollectChunkGroups(const XALListValXALBaseUnknown_var& results, int& groupCount,
                           const XALString& attributeName, const XALString& spanKey,
                           const XALString& attributeKey, XALILUMBubbleQueryDeco* deco,
                           XALListValXALBaseUnknown_var& groups);
/// As above, `results` used up: its handles move into the chunks.
HRESULT CollectChunkGroups(XALListValXALBaseUnknown_var&& results, int& groupCount,
                           const XALString& attributeName, const XALString& spanKey,
                           const XALString& attributeKey, XALILUMBubbleQueryDeco* deco,
                           XALListValXALBaseUnknown_var& groups);

namespace lumgroup {

/// CollectValueGroups for `results` as SortResults ordered them with `keys`
/// (read with their values): the same groups, the values taken from the keys
/// rather than read again, and, when the records past the twelfth merge,
/// those values gathered into the merged group run by run of equal keys
/// without a record each. `results` and `keys` are used up: the handles move
/// into the groups' lists, and the keys go once every result is filed. Keys
/// of another attribute or kind, or without values, are not used.
HRESULT CollectSortedValueGroups(XALListValXALBaseUnknown_var&& results, ResultKeys&& keys,
                                 int& groupCount, const XALString& attributeName,
                                 const XALString& spanKey, const XALString& attributeKey,
                                 XALILUMBubbleQueryDeco* deco, XALListValXALBaseUnknown_var& groups,
                                 XALSysSimpleHashTable& table, byte& mergeSwitch,
                                 int* firstRecordGroup = nullptr);

}  // namespace lumgroup
