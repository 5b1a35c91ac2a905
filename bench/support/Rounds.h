// The --rounds=N option of the benchmark programs that run their cases in
// interleaved rounds.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>

namespace lumobench {

/// Takes --rounds=N out of the arguments (so Google Benchmark never sees it)
/// and gives N, at least 1; `fallback` when it is not given.
inline int TakeRounds(int& argc, char** argv, int fallback) {
  int rounds = fallback;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.rfind("--rounds=", 0) == 0)
      rounds = std::max(1, std::atoi(argument.c_str() + 9));
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  return rounds;
}

}  // namespace lumobench
