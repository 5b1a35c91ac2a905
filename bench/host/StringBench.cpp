// Text operations on the hot path of large groupings: upper-casing and
// reading numbers.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "host/XALUnicodeString.h"

namespace {

// Measures how many strings per second the host string class can upper-case or convert to
// integers. Texts formats the inputs once, before the timed loop, so formatting is not counted.
// Each case walks the whole list in every iteration and reports iterations times list size as
// items.
std::vector<XALUnicodeString> Texts(const char* pattern, int n) {
  std::vector<XALUnicodeString> texts;
  char text[64];
  for (int i = 0; i < n; ++i) {
    std::snprintf(text, sizeof text, pattern, i);
    texts.emplace_back(text);
  }
  return texts;
}

void UpperCase(benchmark::State& state, const char* pattern) {
  const std::vector<XALUnicodeString> texts = Texts(pattern, 1000);
  for (auto _ : state) {
    for (const XALUnicodeString& t : texts) {
      // ToUpper works in place, so each round needs a fresh copy to start from the unconverted
      // text. The time for that copy is part of the result.
      XALUnicodeString copy(t);
      copy.ToUpper();
      benchmark::DoNotOptimize(copy.Std().data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}

void BM_ToUpperAscii(benchmark::State& state) { UpperCase(state, "bracket-assembly-%06d"); }
void BM_ToUpperAccented(benchmark::State& state) { UpperCase(state, "pièce-détachée-straße-%06d"); }

void BM_ConvertToNum(benchmark::State& state) {
  const std::vector<XALUnicodeString> texts = Texts("17%07d", 1000);
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (const XALUnicodeString& t : texts) {
      std::int64_t value = 0;
      t.ConvertToNum(&value, "%ld");
      sum += value;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}

BENCHMARK(BM_ToUpperAscii);
BENCHMARK(BM_ToUpperAccented);
BENCHMARK(BM_ConvertToNum);

}  // namespace
