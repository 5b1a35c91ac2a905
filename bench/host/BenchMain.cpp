// The main of the host benchmarks.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
