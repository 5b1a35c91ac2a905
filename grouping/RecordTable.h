// The record table: a grouping's records, found by label, in the order they
// were inserted.
#pragma once

#include <memory>

#include "grouping/LegendGroup.h"
#include "host/XALSysSimpleHashTable.h"

namespace lumgroup {

/// LegendGroup records found by label (hash of the label, equality of
/// labels), kept in insertion order. The table owns its records and frees
/// them, the last inserted first, when it is cleared or goes.
class RecordTable {
 public:
  /// The bucket count a table starts with; it grows with its contents.
  static constexpr int kBuckets = 75;

  RecordTable();
  ~RecordTable();
  RecordTable(const RecordTable&) = delete;
  RecordTable& operator=(const RecordTable&) = delete;

  int Size() const { return _table.Size(); }
  /// The record at `position` (0-based, insertion order); null outside
  /// 0..Size()-1. Borrowed.
  LegendGroup* Get(int position) const;
  /// The record whose label equals `probe`'s, or null. Borrowed.
  LegendGroup* Locate(const LegendGroup& probe) const;
  /// Takes `record` over and adds it at the next position. Gives the record
  /// (borrowed), or null when `record` is null.
  LegendGroup* Insert(std::unique_ptr<LegendGroup> record);
  /// Frees every record, the last inserted first.
  void Clear();

 private:
  XALSysSimpleHashTable _table;
};

}  // namespace lumgroup
