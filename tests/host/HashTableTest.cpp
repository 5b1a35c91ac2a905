// The host's hash table: insertion order, equality, growth and bad input.
#include <gtest/gtest.h>

#include <vector>

#include "host/XALSysSimpleHashTable.h"

namespace {

// Hash and equality look at the key alone; the tag tells records with equal keys apart.
struct Record {
  int key;
  int tag;
};

long g_equalCalls = 0;

// The unsigned product wraps modulo 2^32. The multiplier is odd, so different keys keep different
// hashes.
unsigned int HashKey(void* element) {
  return static_cast<unsigned int>(static_cast<Record*>(element)->key) * 2654435761u;
}
unsigned int SameHash(void*) { return 42; }
// Counts its calls in a global, which a test must reset before measuring.
int EqualKeys(void* a, void* b) {
  ++g_equalCalls;
  return static_cast<Record*>(a)->key == static_cast<Record*>(b)->key;
}

TEST(HashTable, KeepsInsertionOrderAndFindsFirstEqual) {
  std::vector<Record> records = {{5, 0}, {7, 1}, {5, 2}, {9, 3}};
  XALSysSimpleHashTable table(75, &HashKey, &EqualKeys);
  for (Record& r : records) EXPECT_EQ(table.Insert(&r), 1);
  ASSERT_EQ(table.Size(), 4);  // equal elements are not merged
  // The table hands back the very pointers it was given, so the vector must not reallocate while
  // the table is in use.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(table.Get(i), &records[static_cast<std::size_t>(i)]);

  Record probe{5, -1};
  // Keys 5 occur at positions 0 and 2, and the earlier one wins. The probe itself is never stored.
  EXPECT_EQ(table.Locate(&probe), &records[0]);
  probe.key = 9;
  EXPECT_EQ(table.Locate(&probe), &records[3]);
  probe.key = 6;
  EXPECT_EQ(table.Locate(&probe), nullptr);
}

TEST(HashTable, RefusesNullAndAnswersNullOutOfRange) {
  Record r{1, 0};
  XALSysSimpleHashTable table(3, &HashKey, &EqualKeys);
  EXPECT_EQ(table.Insert(nullptr), 0);
  EXPECT_EQ(table.Size(), 0);
  EXPECT_EQ(table.Locate(&r), nullptr);
  table.Insert(&r);
  EXPECT_EQ(table.Locate(nullptr), nullptr);
  // With one element stored, 0 is the only valid position.
  for (int position : {-1, 1, 1000}) {
    SCOPED_TRACE(position);
    EXPECT_EQ(table.Get(position), nullptr);
  }
  table.RemoveAll();
  EXPECT_EQ(table.Size(), 0);
  EXPECT_EQ(table.Locate(&r), nullptr);
  EXPECT_EQ(table.Insert(&r), 1);  // still usable after RemoveAll
  EXPECT_EQ(table.Get(0), &r);
}

TEST(HashTable, GrowsFromAnyStartingBucketCount) {
  constexpr int kCount = 20000;
  std::vector<Record> records(kCount);
  for (int i = 0; i < kCount; ++i) records[static_cast<std::size_t>(i)] = {i * 3 + 1, i};
  // A negative or zero bucket count must still give a working table.
  for (int buckets : {-5, 0, 1, 75}) {
    SCOPED_TRACE(buckets);
    XALSysSimpleHashTable table(buckets, &HashKey, &EqualKeys);
    for (Record& r : records) ASSERT_EQ(table.Insert(&r), 1);
    ASSERT_EQ(table.Size(), kCount);

    g_equalCalls = 0;
    for (int i = 0; i < kCount; ++i) {
      Record probe{i * 3 + 1, -1};
      ASSERT_EQ(table.Locate(&probe), &records[static_cast<std::size_t>(i)]);
      ASSERT_EQ(table.Get(i), &records[static_cast<std::size_t>(i)]);
    }
    // The equality function runs only for stored elements whose hash matches
    // the probe's. (That lookups stay constant-time as the table grows is
    // measured by the hash table benchmark.)
    EXPECT_LE(g_equalCalls, 2L * kCount);
  }
}

TEST(HashTable, EqualityDecidesWhenAllHashesCollide) {
  std::vector<Record> records;
  // Key 3, for example, gets tags 3, 13, 23, 33 and 43, so its lookup must return tag 3.
  for (int i = 0; i < 50; ++i) records.push_back({i % 10, i});
  XALSysSimpleHashTable table(4, &SameHash, &EqualKeys);
  for (Record& r : records) table.Insert(&r);
  for (int key = 0; key < 10; ++key) {
    SCOPED_TRACE(key);
    Record probe{key, -1};
    auto* found = static_cast<Record*>(table.Locate(&probe));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->tag, key);  // the first inserted of the five equal records
  }
  // Shares its hash with all 50 records, so only the equality function can reject it.
  Record absent{10, -1};
  EXPECT_EQ(table.Locate(&absent), nullptr);
}

}  // namespace
