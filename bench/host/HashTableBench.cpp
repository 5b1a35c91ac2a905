// The host's hash table started with 75 buckets: inserting and finding n
// distinct records stays linear in n (constant time per record) because the
// buckets grow with the contents.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "host/XALSysSimpleHashTable.h"
#include "host/XALUnicodeString.h"

namespace {

struct Record {
  XALUnicodeString label;
};

unsigned int HashRecord(void* element) {
  return static_cast<Record*>(element)->label.ComputeHashKey();
}

int EqualRecords(void* a, void* b) {
  return static_cast<Record*>(a)->label == static_cast<Record*>(b)->label;
}

std::vector<Record> MakeRecords(int n) {
  std::vector<Record> records(static_cast<std::size_t>(n));
  char text[32];
  for (int i = 0; i < n; ++i) {
    std::snprintf(text, sizeof text, "User-%07d", i);
    records[static_cast<std::size_t>(i)].label = XALUnicodeString(text);
  }
  return records;
}

void BM_HashTableInsertLocate(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<Record> records = MakeRecords(n);
  std::vector<Record> probes = MakeRecords(n);  // equal labels, other objects
  for (auto _ : state) {
    XALSysSimpleHashTable table(75, &HashRecord, &EqualRecords);
    for (Record& r : records) table.Insert(&r);
    for (Record& p : probes) {
      void* found = table.Locate(&p);
      benchmark::DoNotOptimize(found);
    }
  }
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_HashTableInsertLocate)
    ->Name("HashTableInsertLocate")
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
