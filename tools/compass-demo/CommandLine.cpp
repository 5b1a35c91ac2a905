/*
 * Turns the demo's arguments into one Options value, or throws UsageError with the line to show.
 * BuiltInDefaults chooses the sample and plug-in paths, which ParseCommandLine takes as starting
 * values and HelpText prints, so both should be given the same Defaults. Parsing is a single pass
 * from left to right in which a repeated setting replaces the earlier one, while activations add
 * up. Rules that depend on the whole line, such as which options go with --serve, are checked
 * after that pass. No state is kept between calls.
 */
#include "tools/compass-demo/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <filesystem>

#include "tools/compass-demo/Printable.h"

namespace compassdemo {

namespace {

// HelpText spells this bound out as "1 to 65536", so the two must change together.
constexpr std::int64_t kMaxResultsMiB = 65536;

/// A decimal number of digits only, within [low, high].
std::optional<std::int64_t> Number(const std::string& text, std::int64_t low, std::int64_t high) {
  // from_chars alone would take a leading minus and stop quietly at trailing text. With this check
  // "-5", "+5", "5 " and "" are all refused, while "007" passes and gives 7.
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) {
        return c >= '0' && c <= '9';
      })) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A string of digits can still overflow: 9223372036854775808 is one above the largest int64 and
  // comes back as an error rather than a wrapped value.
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
  // canonical follows symbolic links, so a program started through a link elsewhere still looks
  // beside its real file.
  const fs::path program = fs::canonical("/proc/self/exe", error);
  if (!error) {
    const fs::path plugin = (program.parent_path() / LUMO_INSTALLED_PLUGIN).lexically_normal();
    const fs::path sample = (program.parent_path() / LUMO_INSTALLED_SAMPLE).lexically_normal();
    // Both files must be there. If either is missing, both paths come from the build, so an
    // installed plug-in is not paired with the build's sample. The error overload makes a missing
    // file give false instead of throwing.
    if (fs::is_regular_file(plugin, error) && fs::is_regular_file(sample, error)) {
      return {sample.string(), plugin.string()};
    }
  }
  return {std::string(LUMO_SOURCE_DIR) + "/data/sample.json", LUMO_PLUGIN_PATH};
}

// Takes 1 to 16 ASCII characters. Neither '.' nor '/' passes, so a name stays a single path
// component and "../fr" is refused. The explicit ranges keep the answer independent of the C
// locale.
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

  std::string portOrBind;  // the last of --port and --bind given
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> inlineValue;
    // Only names starting with "--" are split, and at the first '=', so "--results=a=b.json" gives
    // the value "a=b.json". "-h=1" stays whole and ends as an unknown option.
    if (name.rfind("--", 0) == 0) {
      if (std::size_t eq = name.find('='); eq != std::string::npos) {
        inlineValue = name.substr(eq + 1);
        name.resize(eq);
      }
    }
    // Tests whether a value is present, not whether it has text, so "--summary=" is refused just
    // like "--summary=1".
    auto flag = [&]() {
      if (inlineValue) throw UsageError("compass-demo: option " + Printable(name) + " takes no value");
    };
    // Without an inline value this moves the loop's own index on to the next argument, so a branch
    // must call it once and keep the result; a second call would swallow another argument. The
    // next argument is taken whatever it looks like: "--results --summary" makes "--summary" the
    // path. An empty value is refused in both forms.
    auto value = [&]() -> std::string {
      std::string v;
      if (inlineValue) {
        v = *inlineValue;
      } else if (i + 1 < args.size()) {
        v = args[++i];
      } else {
        throw UsageError("compass-demo: option " + Printable(name) + " needs a value");
      }
      if (v.empty()) throw UsageError("compass-demo: option " + Printable(name) + " needs a value");
      return v;
    };

    // Help and version return at once, so later arguments are not looked at and the checks after
    // the loop are skipped. Errors in earlier arguments still win: "--limit 0 --help" throws,
    // "--help --limit 0" gives the help.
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
    if (name == "--interactive" || name == "--serve") {
      flag();
      const auto action =
          name == "--serve" ? Options::Action::Serve : Options::Action::Interactive;
      // Tour is the starting action and means that neither mode has been chosen yet. Repeating the
      // same option is accepted; only the other one conflicts.
      if (options.action != Options::Action::Tour && options.action != action) {
        throw UsageError("compass-demo: --interactive and --serve exclude each other");
      }
      options.action = action;
    } else if (name == "--port") {
      std::string text = value();
      auto port = Number(text, 0, 65535);
      if (!port) {
        throw UsageError("compass-demo: --port " + text +
                         ": give a port from 1 to 65535, or 0 for a free one");
      }
      options.port = static_cast<int>(*port);
      portOrBind = name;
    } else if (name == "--bind") {
      options.bind = value();
      portOrBind = name;
    } else if (name == "--results") {
      options.resultsPath = value();
      // Lets the caller tell a path the user named from the default, even when the two are equal.
      options.resultsGiven = true;
    } else if (name == "--catalogs") {
      options.catalogFolder = value();
    } else if (name == "--language") {
      std::string language = value();
      if (!IsLanguageName(language)) {
        throw UsageError("compass-demo: --language " + Printable(language) +
                         ": a language is a short name such as en or fr");
      }
      options.language = language;
    } else if (name == "--now") {
      std::string text = value();
      // The check below asks whether the optional is set, not whether it is nonzero, so "--now 0"
      // is a valid clock setting.
      options.now = Number(text, 0, INT64_MAX);
      if (!options.now) {
        throw UsageError("compass-demo: --now " + Printable(text) +
                         ": give the seconds since 1970 UTC, from 0 to 9223372036854775807");
      }
    } else if (name == "--limit") {
      std::string text = value();
      // The upper bound keeps the later cast to int from losing anything. The help text states it
      // as a literal, 1000000, and must follow a change of the constant.
      auto limit = Number(text, 1, kMaxShownLimit);
      if (!limit) {
        throw UsageError("compass-demo: --limit " + Printable(text) + ": give a number from 1 to " +
                         std::to_string(kMaxShownLimit));
      }
      options.limit = static_cast<int>(*limit);
    } else if (name == "--plugin") {
      options.pluginPath = value();
    } else if (name == "--activate") {
      std::string text = value();
      const std::size_t colon = text.find(':');
      // Without a colon the mode text becomes empty and Number refuses it, so the test below stops
      // before colon + 1 could wrap round to 0. "2:" is refused because the colon is at 1 and 1 +
      // 1 reaches the size, 2.
      auto mode = Number(text.substr(0, colon == std::string::npos ? 0 : colon), 1, 4);
      if (!mode || colon + 1 >= text.size()) {
        throw UsageError("compass-demo: --activate " + Printable(text) +
                         ": give MODE:ENTRY, a mode from 1 to 4 and an entry's number or label "
                         "(2:3, 2:Version)");
      }
      // Only the first colon separates, so "2:a:b" gives mode 2 and entry "a:b". The entry stays
      // text here; whether it exists is not checked while parsing.
      options.activations.emplace_back(static_cast<int>(*mode), text.substr(colon + 1));
    } else if (name == "--summary") {
      flag();
      options.summary = true;
    } else if (name == "--format") {
      std::string format = value();
      if (format != "text" && format != "json") {
        throw UsageError("compass-demo: --format " + Printable(format) + ": give text or json");
      }
      // Assigned rather than only set, so a later "--format text" undoes an earlier "--format
      // json".
      options.json = format == "json";
    } else if (name == "--max-results-mib") {
      std::string text = value();
      auto mib = Number(text, 1, kMaxResultsMiB);
      if (!mib) {
        throw UsageError("compass-demo: --max-results-mib " + Printable(text) +
                         ": give a number from 1 to " + std::to_string(kMaxResultsMiB));
      }
      // Widened before the shift: the largest value, 65536 MiB, becomes 68719476736 bytes, which
      // does not fit in 32 bits.
      options.maxResultsBytes = static_cast<std::uint64_t>(*mib) << 20;
    } else if (name.rfind("-", 0) == 0) {
      // A lone "-" and a bare "--" end here too; there is no marker that ends the options.
      throw UsageError("compass-demo: unknown option " + Printable(name) + " (try --help)");
    } else {
      throw UsageError("compass-demo: unexpected argument " + Printable(name) + " (try --help)");
    }
  }
  // Checked after the loop so that the order of arguments does not matter: "--summary
  // --interactive" fails just like the reverse. An explicit "--format text" passes, since it
  // leaves json false.
  if (options.action == Options::Action::Interactive &&
      (!options.activations.empty() || options.summary || options.json)) {
    throw UsageError(
        "compass-demo: --interactive reads its commands; --activate, --summary and --format "
        "json are for a run without it");
  }
  if (options.summary && options.json) {
    throw UsageError("compass-demo: --summary shortens the text; --format json always gives the "
                     "objects shown");
  }
  if (options.action == Options::Action::Serve &&
      (!options.activations.empty() || options.summary || options.json)) {
    throw UsageError(
        "compass-demo: --serve answers the page's requests; --activate, --summary and --format "
        "json are for a run without it");
  }
  // The message names whichever of the two came last: "--port 80 --bind ::1" without --serve
  // complains about --bind.
  if (!portOrBind.empty() && options.action != Options::Action::Serve) {
    throw UsageError("compass-demo: " + portOrBind + " goes with --serve");
  }
  return options;
}

// Both versions shown are the build's LUMO_VERSION; the plug-in is not loaded or asked, so a
// different one given with --plugin does not change this text.
std::string VersionText() {
  return std::string("compass-demo ") + LUMO_VERSION + " (LUMOrvexCompass " + LUMO_VERSION +
         ")\n";
}

// The default paths, result size and port are filled in from the values in use, but the ranges,
// the limit of 15 and the environment defaults are plain text and have to be edited by hand when
// the behaviour changes.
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
         "  --max-results-mib N  the largest results file read, in MiB (1 to 65536);\n"
         "                    default: " + std::to_string(kDefaultMaxResultsMiB) + "\n"
         "  --catalogs DIR    the message catalog folder; default: XAL_CATALOG_PATH,\n"
         "                    else the bundled catalogs\n"
         "  --language LANG   the catalog language, en, fr or de; default: XAL_LANGUAGE,\n"
         "                    else en\n"
         "  --now SECONDS     the clock, in seconds since 1970 UTC; default: the file's\n"
         "                    \"now\", else the system clock\n"
         "  --limit N         how many objects the bubble shows per group (1 to 1000000);\n"
         "                    default: LUM_SHOWN_OBJECT_LIMIT, else 15\n"
         "  --plugin PATH     the plug-in to load; default:\n"
         "                    " + defaults.pluginPath + "\n"
         "  --activate MODE:ENTRY  run only this activation instead of the tour: a mode\n"
         "                    from 1 to 4 and an entry's number or label (2:3,\n"
         "                    2:Version); repeat it for several, run in order\n"
         "  --summary         show group titles and counts, not the objects\n"
         "  --format FORMAT   text (default) or json: the run as one JSON document\n"
         "                    (schema: data/demo-json.schema.json)\n"
         "  --interactive     read commands from standard input instead of the tour;\n"
         "                    on a terminal with line editing and history\n"
         "  --serve           serve the compass as a web page instead of the tour, until\n"
         "                    Ctrl-C or SIGTERM; prints the address to open\n"
         "  --port N          the port of --serve (0 takes a free one); default: " +
         std::to_string(kDefaultPort) + "\n"
         "  --bind ADDRESS    the address --serve listens on; default: 127.0.0.1, this\n"
         "                    machine only (another address lets other machines in)\n"
         "  --help            show this help\n"
         "  --version         show the version\n"
         "\n"
         "commands of --interactive (one per line, at most 4096 bytes):\n"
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
         "settings read from the environment:\n"
         "  XAL_CATALOG_PATH        the catalog folder (--catalogs); default: the\n"
         "                          bundled catalogs\n"
         "  XAL_LANGUAGE            the catalog language (--language); default: en\n"
         "  LUM_SHOWN_OBJECT_LIMIT  objects the bubble shows per group (--limit);\n"
         "                          default: 15\n"
         "  XAL_MAX_SELECTION_MOVE  the largest selection the compass model gives;\n"
         "                          default: 1000\n"
         "  XAL_CATALOG_MAX_FILE_BYTES  the largest catalog file the host reads;\n"
         "                          default: 4194304 (4 MiB)\n"
         "  XAL_CATALOG_MAX_LINE_BYTES  the longest catalog line it takes;\n"
         "                          default: 65536 (64 KiB)\n"
         "\n"
         "exit status: 0 done; 1 bad input (results file, catalogs, plug-in, an\n"
         "--activate entry) or a refused command; 2 bad usage.\n";
}

}  // namespace compassdemo
