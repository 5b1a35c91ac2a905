// Sorting a list of Unicode texts: stable and O(n log n) whatever the order
// of the input.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

#include "host/XALLists.h"

namespace {

// The enumerators travel through Args as integers, and BM_ListQuickSort casts them back.
enum Shape { kRandom, kSorted, kReversed, kAllEqual };

XALListValXALUnicodeString MakeList(Shape shape, int n) {
  // The fixed seed gives the same random list for a given n on every run.
  std::mt19937 random(12345);
  XALListValXALUnicodeString list;
  list.Reserve(n);
  char text[32];
  for (int i = 0; i < n; ++i) {
    long key = 0;
    switch (shape) {
      case kRandom: key = static_cast<long>(random() % 100000000u); break;
      case kSorted: key = i; break;
      case kReversed: key = n - i; break;
      case kAllEqual: key = 42; break;
    }
    // Zero padding makes character order follow numeric order: 9 and 10 become "000000009" and
    // "000000010", whereas unpadded "10" would come before "9".
    std::snprintf(text, sizeof text, "Part-%09ld", key);
    list.Append(XALUnicodeString(text));
  }
  return list;
}

int CompareTexts(XALUnicodeString* a, XALUnicodeString* b) { return a->SortCompare(*b); }

void BM_ListQuickSort(benchmark::State& state) {
  const auto shape = static_cast<Shape>(state.range(0));
  const int n = static_cast<int>(state.range(1));
  const XALListValXALUnicodeString input = MakeList(shape, n);
  for (auto _ : state) {
    // Each iteration sorts a new copy made off the clock; sorting one list again would time
    // already sorted input after the first pass.
    state.PauseTiming();
    XALListValXALUnicodeString list(input);
    state.ResumeTiming();
    list.QuickSort(&CompareTexts);
    benchmark::DoNotOptimize(list.Data());
    benchmark::ClobberMemory();
  }
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}

void SortArguments(benchmark::internal::Benchmark* b, Shape shape) {
  // The order matters: shape is read as range(0) and n as range(1).
  for (int n : {10000, 100000, 1000000}) b->Args({shape, n});
  b->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);
}

// Each shape is registered separately, so the n log n fit is computed per input order rather than
// over all four mixed.
BENCHMARK(BM_ListQuickSort)->Name("ListQuickSort/random")->Apply([](auto* b) { SortArguments(b, kRandom); });
BENCHMARK(BM_ListQuickSort)->Name("ListQuickSort/sorted")->Apply([](auto* b) { SortArguments(b, kSorted); });
BENCHMARK(BM_ListQuickSort)->Name("ListQuickSort/reversed")->Apply([](auto* b) { SortArguments(b, kReversed); });
BENCHMARK(BM_ListQuickSort)->Name("ListQuickSort/all_equal")->Apply([](auto* b) { SortArguments(b, kAllEqual); });

}  // namespace
