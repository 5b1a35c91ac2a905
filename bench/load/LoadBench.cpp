// Loading a results file of 10^5 and 10^6 objects, beside the JSON library
// parsing the same file into its own document, in the same program. At the
// end the program prints the table of targets: at 10^6 objects the load
// takes at most twice the parse, and its peak memory is at most three times
// the file's size.
//
//   build-release/bench/bench_load --benchmark_repetitions=3
//
// The files are written by lumo-sample-gen (seed 7) into the system's
// temporary folder on first use and kept there. Both cases read the file
// from disk first. Peak memory is the rise of the process's peak resident
// size during one load or parse (the peak is reset before it through
// /proc/self/clear_refs), so that it counts everything: the file's text,
// the parser's and the components' allocations.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "reference/host/XALHostControl.h"
#include "tools/compass-demo/ResultsFile.h"

namespace {

namespace fs = std::filesystem;

/// The sample of `count` objects, made when missing.
std::string SampleFile(int count) {
  const fs::path path = fs::temp_directory_path() /
                        ("lumo-load-bench-" + std::to_string(count) + ".json");
  if (!fs::exists(path)) {
    const std::string partial = path.string() + ".part";
    const std::string command = std::string(SAMPLE_GEN_PATH) + " --count " +
                                std::to_string(count) + " --seed 7 --out " + partial;
    if (std::system(command.c_str()) != 0) return "";
    fs::rename(partial, path);
  }
  return path.string();
}

/// A "kB" line of /proc/self/status, in bytes.
long long Status(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(prefix, 0) == 0) return std::stoll(line.substr(prefix.size())) * 1024;
  }
  return -1;
}

/// Gives the memory freed by earlier cases back to the system, then resets
/// the peak resident size to the current one: what the next case needs
/// shows as a rise, not as reuse of pages still resident.
void ResetPeak() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

struct Figures {
  double fileBytes = 0;
  double bestSeconds = std::numeric_limits<double>::max();
  double peakBytes = 0;
};
std::map<std::pair<std::string, int>, Figures>& Table() {
  static std::map<std::pair<std::string, int>, Figures> table;
  return table;
}

template <typename Work>
void Measure(benchmark::State& state, const char* what, Work work) {
  const int count = static_cast<int>(state.range(0));
  const std::string path = SampleFile(count);
  if (path.empty()) {
    state.SkipWithError("cannot write the sample file");
    return;
  }
  Figures& figures = Table()[{what, count}];
  figures.fileBytes = static_cast<double>(fs::file_size(path));
  for (auto _ : state) {
    ResetPeak();
    const long long before = Status("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    work(path, state);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long long peak = Status("VmHWM") - before;
    state.SetIterationTime(seconds);
    figures.bestSeconds = std::min(figures.bestSeconds, seconds);
    figures.peakBytes = std::max(figures.peakBytes, static_cast<double>(peak));
  }
  state.counters["peak_x_file"] = figures.peakBytes / figures.fileBytes;
  state.counters["MB"] = figures.fileBytes / 1e6;
}

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

/// The JSON library alone: the file's text, parsed into its document.
void BM_Parse(benchmark::State& state) {
  Measure(state, "parse", [](const std::string& path, benchmark::State&) {
    std::string text = ReadAll(path);
    nlohmann::json document = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(document.size());
  });
}

/// The demo's load: the file read, checked and made into result objects.
void BM_Load(benchmark::State& state) {
  Measure(state, "load", [](const std::string& path, benchmark::State& s) {
    compassdemo::ResultsData data = compassdemo::ReadResultsFile(path, path);
    if (data.objects.size() != static_cast<std::size_t>(s.range(0))) {
      s.SkipWithError("the load gave another number of objects");
    }
  });
  if (xalhost::LiveComponentCount() != 0) state.SkipWithError("components left alive");
}

BENCHMARK(BM_Parse)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_Load)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void PrintTable() {
  std::printf("\n| objects | file MB | parse ms | load ms | load / parse | load peak MB | "
              "peak / file | parse peak / file |\n|---|---|---|---|---|---|---|---|\n");
  bool met = true;
  for (int count : {100000, 1000000}) {
    auto parse = Table().find({"parse", count});
    auto load = Table().find({"load", count});
    if (parse == Table().end() || load == Table().end()) continue;
    const double ratio = load->second.bestSeconds / parse->second.bestSeconds;
    const double peak = load->second.peakBytes / load->second.fileBytes;
    std::printf("| %d | %.0f | %.0f | %.0f | %.2f | %.0f | %.2f | %.2f |\n", count,
                load->second.fileBytes / 1e6, parse->second.bestSeconds * 1e3,
                load->second.bestSeconds * 1e3, ratio, load->second.peakBytes / 1e6, peak,
                parse->second.peakBytes / parse->second.fileBytes);
    if (count == 1000000) met = ratio <= 2.0 && peak <= 3.0;
  }
  std::printf("\ntargets at 10^6: load at most 2x the parse, peak at most 3x the file: %s\n",
              met ? "met" : "NOT MET");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintTable();
  return 0;
}
