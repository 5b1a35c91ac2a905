#include "tools/compass-demo/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <filesystem>

namespace compassdemo {

namespace {

constexpr int kMaxLimit = 1000000;

/// A decimal number of digits only, within [low, high].
std::optional<std::int64_t> Number(const std::string& text, std::int64_t low, std::int64_t high) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) {
        return c >= '0' && c <= '9';
      })) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

Defaults BuiltInDefaults() {
  // Installed, the program finds the plug-in and the sample from its own
  // folder; otherwise it is the build tree's program and takes the build's.
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path program = fs::canonical("/proc/self/exe", error);
  if (!error) {
    const fs::path plugin = (program.parent_path() / LUMO_INSTALLED_PLUGIN).lexically_normal();
    const fs::path sample = (program.parent_path() / LUMO_INSTALLED_SAMPLE).lexically_normal();
    if (fs::is_regular_file(plugin, error) && fs::is_regular_file(sample, error)) {
      return {sample.string(), plugin.string()};
    }
  }
  return {std::string(LUMO_SOURCE_DIR) + "/data/sample.json", LUMO_PLUGIN_PATH};
}

bool IsLanguageName(const std::string& language) {
  return !language.empty() && language.size() <= 16 &&
         std::all_of(language.begin(), language.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-';
         });
}

Options ParseCommandLine(const std::vector<std::string>& args, const Defaults& defaults) {
  Options options;
  options.resultsPath = defaults.resultsPath;
  options.pluginPath = defaults.pluginPath;

  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> inlineValue;
    if (name.rfind("--", 0) == 0) {
      if (std::size_t eq = name.find('='); eq != std::string::npos) {
        inlineValue = name.substr(eq + 1);
        name.resize(eq);
      }
    }
    auto flag = [&]() {
      if (inlineValue) throw UsageError("compass-demo: option " + name + " takes no value");
    };
    auto value = [&]() -> std::string {
      std::string v;
      if (inlineValue) {
        v = *inlineValue;
      } else if (i + 1 < args.size()) {
        v = args[++i];
      } else {
        throw UsageError("compass-demo: option " + name + " needs a value");
      }
      if (v.empty()) throw UsageError("compass-demo: option " + name + " needs a value");
      return v;
    };

    if (name == "--help" || name == "-h") {
      flag();
      options.action = Options::Action::Help;
      return options;
    }
    if (name == "--version") {
      flag();
      options.action = Options::Action::Version;
      return options;
    }
    if (name == "--interactive") {
      flag();
      options.action = Options::Action::Interactive;
    } else if (name == "--results") {
      options.resultsPath = value();
      options.resultsGiven = true;
    } else if (name == "--catalogs") {
      options.catalogFolder = value();
    } else if (name == "--language") {
      std::string language = value();
      if (!IsLanguageName(language)) {
        throw UsageError("compass-demo: --language " + language +
                         ": a language is a short name such as en or fr");
      }
      options.language = language;
    } else if (name == "--now") {
      std::string text = value();
      options.now = Number(text, 0, INT64_MAX);
      if (!options.now) {
        throw UsageError("compass-demo: --now " + text +
                         ": give the seconds since 1970 UTC, from 0 to 9223372036854775807");
      }
    } else if (name == "--limit") {
      std::string text = value();
      auto limit = Number(text, 1, kMaxLimit);
      if (!limit) {
        throw UsageError("compass-demo: --limit " + text + ": give a number from 1 to " +
                         std::to_string(kMaxLimit));
      }
      options.limit = static_cast<int>(*limit);
    } else if (name == "--plugin") {
      options.pluginPath = value();
    } else if (name.rfind("-", 0) == 0) {
      throw UsageError("compass-demo: unknown option " + name + " (try --help)");
    } else {
      throw UsageError("compass-demo: unexpected argument " + name + " (try --help)");
    }
  }
  return options;
}

std::string VersionText() {
  return std::string("compass-demo ") + LUMO_VERSION + " (LUMOrvexCompass " + LUMO_VERSION +
         ")\n";
}

std::string HelpText(const Defaults& defaults) {
  return "usage: compass-demo [options]\n"
         "\n"
         "Loads the LUMOrvexCompass plug-in the way the host application does, fills the\n"
         "result bubble from a results file and drives the legend compass: by default a\n"
         "scripted tour of the four quadrants that activates every legend entry, shows\n"
         "the regrouped bubble, then activates the entry again to reset it.\n"
         "\n"
         "options:\n"
         "  --results FILE    the results file (format: data/README.md); default:\n"
         "                    " + defaults.resultsPath + "\n"
         "                    a large sample of 100000 objects is built into\n"
         "                    build/data/large.json\n"
         "  --catalogs DIR    the message catalog folder; default: XAL_CATALOG_PATH,\n"
         "                    else the bundled catalogs\n"
         "  --language LANG   the catalog language, en or fr; default: XAL_LANGUAGE,\n"
         "                    else en\n"
         "  --now SECONDS     the clock, in seconds since 1970 UTC; default: the file's\n"
         "                    \"now\", else the system clock\n"
         "  --limit N         how many objects the bubble shows per group (1 to 1000000);\n"
         "                    default: the bubble's own, 15\n"
         "  --plugin PATH     the plug-in to load; default:\n"
         "                    " + defaults.pluginPath + "\n"
         "  --interactive     read commands from standard input instead of the tour\n"
         "  --help            show this help\n"
         "  --version         show the version\n"
         "\n"
         "commands of --interactive (one per line):\n"
         "  mode N            choose the quadrant: 1 North, 2 South, 3, 4 West\n"
         "  legend            list the quadrant's legend ([x] marks the active entry)\n"
         "  activate N|LABEL  activate a legend entry by number or label; activating\n"
         "                    the active entry again resets the bubble\n"
         "  bubble            show the bubble\n"
         "  select NAME...    set the selection (quote a name with spaces; no name\n"
         "                    empties it)\n"
         "  help              list the commands\n"
         "  quit              leave (so does the end of the input)\n"
         "\n"
         "exit status: 0 done; 1 bad input (results file, catalogs, plug-in) or a\n"
         "refused command; 2 bad usage.\n";
}

}  // namespace compassdemo
