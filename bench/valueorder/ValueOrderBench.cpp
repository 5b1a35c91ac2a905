// The value grouping with the values with the most objects first
// ("GroupByValue.Order = count") against the same grouping in the order of
// the values, on the same results: 10^5 and 10^6 results of 10, 1,000 and
// all distinct values. The two run in interleaved rounds (one of each per
// shape and size, round after round), so that a busy machine slows both
// alike; the table gives the median of the per-round ratios, the lowest and
// the highest one, and how far the order of the values itself moved from
// round to round.
//
//   build-release/bench/bench_valueorder --rounds=7
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench/support/Rounds.h"
#include "grouping/Groupings.h"
#include "host/LUMOrvexBubble.h"
#include "legend/XALLUMBubbleCompassLegendBubble.h"
#include "reference/bubble/LUMBubbleReference.h"
#include "reference/host/XALHostControl.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kAttr = "V_version";
const int kSizes[] = {100000, 1000000};
// 0: every value distinct.
const int kDistinct[] = {10, 1000, 0};

std::string ShapeName(int distinct) {
  return distinct == 0 ? "alldistinct" : "distinct" + std::to_string(distinct);
}

// Two catalog folders that differ only in the order of the value groups.
class Catalogs {
 public:
  Catalogs()
      : _root(fs::temp_directory_path() / ("lumo-valueorder-" + std::to_string(::getpid()))) {
    const std::string common =
        "South_Version = Version\n"
        "South_VersionMs = \"Versions {1} to \"\n"
        "EmptyString = (empty)\n"
        "GroupByValue.Others = Other values ({1})\n";
    Write("values", common);
    Write("count", common + "GroupByValue.Order = count\n");
  }
  ~Catalogs() {
    std::error_code ignored;
    fs::remove_all(_root, ignored);
  }
  Catalogs(const Catalogs&) = delete;
  Catalogs& operator=(const Catalogs&) = delete;

  void Use(const std::string& order) const {
    xalhost::SetCatalogFolder((_root / order).string());
    xalhost::SetLanguage("en");
  }

 private:
  void Write(const std::string& order, const std::string& text) const {
    fs::create_directories(_root / order / "en");
    std::ofstream(_root / order / "en" / "XALLUMBubbleCompassLegendBubble.msg") << text;
  }
  fs::path _root;
};

// The results of one shape and size, in a decoration of the bubble view.
class DataSet {
 public:
  DataSet(int distinct, int n) : distinct(distinct), n(n) {
    std::mt19937 random(static_cast<unsigned>(n) * 7u + static_cast<unsigned>(distinct));
    std::vector<int> values(static_cast<std::size_t>(n));
    if (distinct == 0) {
      std::iota(values.begin(), values.end(), 0);
      std::shuffle(values.begin(), values.end(), random);
    } else {
      // Skewed counts, so that the count order differs from the values'.
      std::geometric_distribution<int> pick(distinct == 10 ? 0.3 : 0.004);
      for (int& v : values) v = std::min(pick(random), distinct - 1);
    }
    XALListValXALBaseUnknown_var results;
    results.Reserve(n);
    char text[32];
    for (int v : values) {
      auto object = XALVar<lumref::ResultObject>::Adopt(lumref::ResultObject::Create());
      std::snprintf(text, sizeof text, "Value-%07d", v);
      object->SetAttribute(kAttr, XALUnicodeString(text));
      results.Append(XALBaseUnknown_var(object));
    }
    deco = XALVar<lumref::QueryDeco>::Adopt(lumref::QueryDeco::Create());
    deco->SetResults(results);
    view = std::make_unique<XALLUMBubbleView>();
    view->SetCurrentQueryDeco(deco.get());
  }
  ~DataSet() {
    if (_pGlobalBubbleView == view.get()) _pGlobalBubbleView = nullptr;
  }

  int distinct;
  int n;
  XALVar<lumref::QueryDeco> deco;
  std::unique_ptr<XALLUMBubbleView> view;
};

std::unique_ptr<Catalogs> g_catalogs;
std::unique_ptr<DataSet> g_data;

DataSet& Data(int distinct, int n) {
  if (!g_data || g_data->distinct != distinct || g_data->n != n) {
    g_data.reset();
    g_data = std::make_unique<DataSet>(distinct, n);
  }
  _pGlobalBubbleView = g_data->view.get();
  return *g_data;
}

void Bench(benchmark::State& state, const std::string& order, int distinct, int n) {
  DataSet& data = Data(distinct, n);
  g_catalogs->Use(order);
  auto entry = Make<XALLUMBubbleCompassLegendBubble>(nullptr, XALUnicodeString("bench"), 30, 0,
                                                     XALString());
  entry->SetAttributeName(kAttr);
  entry->SetValueKind(XALLUMValueText);
  auto run = [&] {
    return GroupByValue(*entry, kAttr, "South_VersionMs", "South_Version", 1, 1);
  };
  // One run outside the timing reads the catalog of this order.
  data.deco->ClearGroups();
  if (run() != S_OK) state.SkipWithError("the grouping failed");
  state.counters["groups"] = data.deco->Groups().Size();
  for (auto _ : state) {
    state.PauseTiming();
    data.deco->ClearGroups();
    state.ResumeTiming();
    benchmark::DoNotOptimize(run());
  }
  data.deco->ClearGroups();
}

// The name of a benchmark without its round.
std::string BaseName(std::string name) {
  if (const auto cut = name.find("/round:"); cut != std::string::npos) name.resize(cut);
  return name;
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations == 0 || run.run_type != Run::RT_Iteration) continue;
      _seconds[BaseName(run.benchmark_name())].push_back(run.real_accumulated_time /
                                                         static_cast<double>(run.iterations));
    }
  }

  // Prints the table; gives false when the count order is slower than 1.2
  // times the values' order in the median round of some shape and size.
  bool Print() const {
    bool met = true;
    std::printf(
        "\n| values | results | ms, values' order | ms, count order | count / values, median |"
        " lowest | highest | values' order, slowest / fastest round | within 1.2 |\n"
        "|---|---|---|---|---|---|---|---|---|\n");
    for (int distinct : kDistinct) {
      for (int n : kSizes) {
        const std::string shape = ShapeName(distinct) + "/" + std::to_string(n);
        auto values = _seconds.find("values/" + shape);
        auto count = _seconds.find("count/" + shape);
        if (values == _seconds.end() || count == _seconds.end()) continue;
        const std::size_t rounds = std::min(values->second.size(), count->second.size());
        if (rounds == 0) continue;
        std::vector<double> ratios;
        for (std::size_t r = 0; r < rounds; ++r)
          ratios.push_back(count->second[r] / values->second[r]);
        const double ratio = Median(ratios);
        const auto [fastest, slowest] =
            std::minmax_element(values->second.begin(), values->second.end());
        const bool ok = ratio <= 1.2;
        met = met && ok;
        std::printf("| %s | %d | %.1f | %.1f | %.3f | %.3f | %.3f | %.3f | %s |\n",
                    ShapeName(distinct).c_str(), n, Median(values->second) * 1e3,
                    Median(count->second) * 1e3, ratio,
                    *std::min_element(ratios.begin(), ratios.end()),
                    *std::max_element(ratios.begin(), ratios.end()), *slowest / *fastest,
                    ok ? "yes" : "NO");
      }
    }
    return met;
  }

 private:
  static double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
  }
  std::map<std::string, std::vector<double>> _seconds;
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = lumobench::TakeRounds(argc, argv, 5);
  g_catalogs = std::make_unique<Catalogs>();
  const std::string previousFolder = xalhost::GetCatalogFolder();
  const std::string previousLanguage = xalhost::GetLanguage();
  // Shape by shape (the results are made once per shape and size), the two
  // orders alternate round after round.
  for (int distinct : kDistinct) {
    for (int n : kSizes) {
      for (int round = 1; round <= rounds; ++round) {
        for (const char* order : {"values", "count"}) {
          const std::string name = std::string(order) + "/" + ShapeName(distinct) + "/" +
                                   std::to_string(n) + "/round:" + std::to_string(round);
          benchmark::RegisterBenchmark(name.c_str(), Bench, std::string(order), distinct, n)
              ->Unit(benchmark::kMillisecond);
        }
      }
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const bool met = reporter.Print();
  std::printf("\n%s\n", met ? "The count order is within 1.2 times the values' order."
                            : "The count order is slower than 1.2 times the values' order.");
  g_data.reset();
  xalhost::SetCatalogFolder(previousFolder);
  xalhost::SetLanguage(previousLanguage);
  g_catalogs.reset();
  benchmark::Shutdown();
  return 0;
}
