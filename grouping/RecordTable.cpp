// The record table: a grouping's records, found by label, in the order they
// were inserted.
#include "grouping/RecordTable.h"

namespace lumgroup {
namespace {

// Hash of a record: its label's hash key; 0 for null.
unsigned int HashRecord(void* record) {
  return record ? static_cast<LegendGroup*>(record)->Label().ComputeHashKey() : 0u;
}

// Two records are equal when their labels are; two nulls are equal, a null
// and a record are not.
int EqualRecords(void* a, void* b) {
  if (!a || !b) return a == b ? 1 : 0;
  return static_cast<LegendGroup*>(a)->Label() == static_cast<LegendGroup*>(b)->Label() ? 1 : 0;
}

}  // namespace

RecordTable::RecordTable() : _table(kBuckets, HashRecord, EqualRecords) {}

RecordTable::~RecordTable() { Clear(); }

LegendGroup* RecordTable::Get(int position) const {
  return static_cast<LegendGroup*>(_table.Get(position));
}

LegendGroup* RecordTable::Locate(const LegendGroup& probe) const {
  // The table's lookup takes untyped pointers; it only reads the probe.
  return static_cast<LegendGroup*>(_table.Locate(const_cast<LegendGroup*>(&probe)));
}

LegendGroup* RecordTable::Insert(std::unique_ptr<LegendGroup> record) {
  if (!record || _table.Insert(record.get()) == 0) return nullptr;
  return record.release();
}

void RecordTable::Clear() {
  for (int p = _table.Size() - 1; p >= 0; --p) delete Get(p);
  _table.RemoveAll();
}

}  // namespace lumgroup
