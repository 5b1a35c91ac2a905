// The demo host's command line: the options it takes and the ones it refuses.
#include <gtest/gtest.h>

#include "tools/compass-demo/CommandLine.h"

namespace compassdemo {
namespace {

// The tests compare results with these fields, so a value that came from the defaults can be told
// from one given in the arguments.
const Defaults kDefaults{"/src/data/sample.json", "/build/libLUMOrvexCompass.so"};

TEST(CommandLineTest, NoArgumentsIsTheTourOnTheBundledSample) {
  Options o = ParseCommandLine({}, kDefaults);
  EXPECT_EQ(o.action, Options::Action::Tour);
  EXPECT_EQ(o.resultsPath, kDefaults.resultsPath);
  EXPECT_FALSE(o.resultsGiven);
  EXPECT_EQ(o.pluginPath, kDefaults.pluginPath);
  // The four settings convert to false while unset, so a single one that had been filled in would
  // make the whole condition true.
  EXPECT_FALSE(o.catalogFolder || o.language || o.now || o.limit);
}

TEST(CommandLineTest, ReadsEveryOptionInBothForms) {
  // The words mix "--name value" and "--name=value". The parser must take the next word in the
  // first form and leave it alone in the second: after --catalogs=cat, --language has to be read
  // as an option.
  Options o = ParseCommandLine({"--results", "r.json", "--catalogs=cat", "--language", "fr",
                                "--now=1717243200", "--limit", "5", "--plugin", "p.so",
                                "--interactive"},
                               kDefaults);
  EXPECT_EQ(o.action, Options::Action::Interactive);
  EXPECT_EQ(o.resultsPath, "r.json");
  // resultsPath is filled in either way; this flag is what tells a path given by the user from the
  // default.
  EXPECT_TRUE(o.resultsGiven);
  EXPECT_EQ(o.catalogFolder, "cat");
  EXPECT_EQ(o.language, "fr");
  EXPECT_EQ(o.now, 1717243200);
  EXPECT_EQ(o.limit, 5);
  EXPECT_EQ(o.pluginPath, "p.so");
}

TEST(CommandLineTest, ChosenActivationsSummaryFormatAndSizeLimit) {
  Options o = ParseCommandLine({"--activate", "2:Version", "--activate=1:3", "--activate",
                                "4:Design review:2", "--summary", "--max-results-mib", "2"},
                               kDefaults);
  // The mode ends at the first colon and the rest is kept as text: "4:Design review:2" gives mode
  // 4 and "Design review:2", and the 3 of "1:3" stays a string. The pairs keep the order of the
  // command line.
  EXPECT_EQ(o.activations, (std::vector<std::pair<int, std::string>>{
                               {2, "Version"}, {1, "3"}, {4, "Design review:2"}}));
  EXPECT_TRUE(o.summary);
  EXPECT_FALSE(o.json);
  // MiB become bytes by a shift of 20 bits: 2 gives 2097152.
  EXPECT_EQ(o.maxResultsBytes, 2u << 20);
  Options json = ParseCommandLine({"--format", "json"}, kDefaults);
  EXPECT_TRUE(json.json);
  EXPECT_TRUE(json.activations.empty());
  EXPECT_EQ(json.maxResultsBytes, kDefaultMaxResultsMiB << 20);
  EXPECT_FALSE(ParseCommandLine({"--format=text"}, kDefaults).json);
}

TEST(CommandLineTest, HelpNamesEverySettingWithItsDefault) {
  const std::string help = HelpText(kDefaults);
  for (const char* setting :
       {"--results", "--max-results-mib", "--catalogs", "--language", "--now", "--limit",
        "--plugin", "--activate", "--summary", "--format", "--interactive", "XAL_CATALOG_PATH",
        "XAL_LANGUAGE", "LUM_SHOWN_OBJECT_LIMIT", "XAL_MAX_SELECTION_MOVE",
        "XAL_CATALOG_MAX_FILE_BYTES", "XAL_CATALOG_MAX_LINE_BYTES"}) {
    SCOPED_TRACE(setting);
    // Options in their list, environment settings in theirs.
    const std::size_t from =
        setting[0] == '-' ? 0 : help.find("settings read from the environment:");
    // An environment setting is searched for from its heading on, since the option list may
    // mention it too. If the heading itself were missing, from would be npos and this search would
    // fail as well.
    const std::size_t at = help.find(setting, from);
    ASSERT_NE(at, std::string::npos);
    // Its line, or the next, says what it is when not given.
    const std::size_t next = help.find('\n', help.find('\n', at) + 1);
    // The inner search above finds the end of the setting's line and the outer one the end of the
    // line after it, so the text covers two lines. When no further line end exists, next is npos
    // and the substring runs to the end.
    const std::string lines = help.substr(at, next - at);
    // Options that have no default to name pass by saying what they change about the run instead.
    EXPECT_TRUE(lines.find("default") != std::string::npos ||
                lines.find("instead of the tour") != std::string::npos ||
                lines.find("not the objects") != std::string::npos ||
                lines.find("run only") != std::string::npos)
        << lines;
  }
  EXPECT_NE(help.find("default: 1024"), std::string::npos);
  EXPECT_NE(help.find("default: 1000"), std::string::npos);
}

// The first --help or --version settles the action, so --bogus after it raises no error, and a
// valid --limit 3 in front does not get in its way.
TEST(CommandLineTest, HelpAndVersionWinOverWhatFollows) {
  EXPECT_EQ(ParseCommandLine({"--limit", "3", "--help", "--bogus"}, kDefaults).action,
            Options::Action::Help);
  EXPECT_EQ(ParseCommandLine({"-h"}, kDefaults).action, Options::Action::Help);
  EXPECT_EQ(ParseCommandLine({"--version", "extra"}, kDefaults).action,
            Options::Action::Version);
}

// Values at the very ends must be accepted; the numbers just outside, such as --limit 0 and
// 1000001, are in the table of refusals below.
TEST(CommandLineTest, NumbersAtTheEndsOfTheirRanges) {
  EXPECT_EQ(ParseCommandLine({"--now", "0"}, kDefaults).now, 0);
  EXPECT_EQ(ParseCommandLine({"--now", "2147483647"}, kDefaults).now, 2147483647);
  // Past 2038 too: the clock is 64-bit.
  EXPECT_EQ(ParseCommandLine({"--now", "4102444800"}, kDefaults).now, 4102444800);
  EXPECT_EQ(ParseCommandLine({"--limit", "1"}, kDefaults).limit, 1);
  EXPECT_EQ(ParseCommandLine({"--limit", "1000000"}, kDefaults).limit, 1000000);
}

TEST(CommandLineTest, ServesOnThisMachineOnlyUnlessToldOtherwise) {
  Options o = ParseCommandLine({"--serve"}, kDefaults);
  EXPECT_EQ(o.action, Options::Action::Serve);
  EXPECT_EQ(o.bind, "127.0.0.1");
  EXPECT_EQ(o.port, kDefaultPort);

  // --port and --bind come before --serve here, so the rule that they go with --serve can be
  // applied only once the later arguments have been read.
  o = ParseCommandLine({"--port=0", "--bind", "0.0.0.0", "--serve", "--language", "fr"},
                       kDefaults);
  EXPECT_EQ(o.action, Options::Action::Serve);
  EXPECT_EQ(o.port, 0);
  EXPECT_EQ(o.bind, "0.0.0.0");
  EXPECT_EQ(o.language, "fr");
  EXPECT_EQ(ParseCommandLine({"--serve", "--port", "65535"}, kDefaults).port, 65535);
}

TEST(CommandLineTest, RefusesWhatItCannotUse) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The messages are compared in full, so rewording one in the parser means changing it here. Some
  // values would pass a lenient number reader: "12h" has a valid start and " 5" a leading blank.
  // 99999999999999999999 does not fit in 64 bits and must still give the plain range message.
  const Case cases[] = {
      {{"--bogus"}, "compass-demo: unknown option --bogus (try --help)"},
      {{"-x"}, "compass-demo: unknown option -x (try --help)"},
      {{"sample.json"}, "compass-demo: unexpected argument sample.json (try --help)"},
      {{"--results"}, "compass-demo: option --results needs a value"},
      {{"--results="}, "compass-demo: option --results needs a value"},
      {{"--interactive=yes"}, "compass-demo: option --interactive takes no value"},
      {{"--now", "-5"}, "compass-demo: --now -5: give the seconds since 1970 UTC, from 0 to 9223372036854775807"},
      {{"--now", "9223372036854775808"},
       "compass-demo: --now 9223372036854775808: give the seconds since 1970 UTC, from 0 to 9223372036854775807"},
      {{"--now", "12h"}, "compass-demo: --now 12h: give the seconds since 1970 UTC, from 0 to 9223372036854775807"},
      {{"--limit", "0"}, "compass-demo: --limit 0: give a number from 1 to 1000000"},
      {{"--limit", "1000001"}, "compass-demo: --limit 1000001: give a number from 1 to 1000000"},
      {{"--limit", "99999999999999999999"},
       "compass-demo: --limit 99999999999999999999: give a number from 1 to 1000000"},
      {{"--limit", " 5"}, "compass-demo: --limit  5: give a number from 1 to 1000000"},
      {{"--language", "../en"},
       "compass-demo: --language ../en: a language is a short name such as en or fr"},
      {{"--activate", "0:1"},
       "compass-demo: --activate 0:1: give MODE:ENTRY, a mode from 1 to 4 and an entry's number "
       "or label (2:3, 2:Version)"},
      {{"--activate", "Lock"},
       "compass-demo: --activate Lock: give MODE:ENTRY, a mode from 1 to 4 and an entry's number "
       "or label (2:3, 2:Version)"},
      {{"--activate", ":1"},
       "compass-demo: --activate :1: give MODE:ENTRY, a mode from 1 to 4 and an entry's number "
       "or label (2:3, 2:Version)"},
      {{"--summary=yes"}, "compass-demo: option --summary takes no value"},
      {{"--format", "JSON"}, "compass-demo: --format JSON: give text or json"},
      {{"--max-results-mib", "65537"},
       "compass-demo: --max-results-mib 65537: give a number from 1 to 65536"},
      {{"--format", "json", "--interactive"},
       "compass-demo: --interactive reads its commands; --activate, --summary and --format json "
       "are for a run without it"},
      // The web view's options.
      {{"--serve", "--port", "65536"},
       "compass-demo: --port 65536: give a port from 1 to 65535, or 0 for a free one"},
      {{"--serve", "--port", "-1"},
       "compass-demo: --port -1: give a port from 1 to 65535, or 0 for a free one"},
      {{"--serve", "--port", "http"},
       "compass-demo: --port http: give a port from 1 to 65535, or 0 for a free one"},
      {{"--serve", "--port"}, "compass-demo: option --port needs a value"},
      {{"--serve", "--bind="}, "compass-demo: option --bind needs a value"},
      {{"--serve=yes"}, "compass-demo: option --serve takes no value"},
      {{"--port", "8080"}, "compass-demo: --port goes with --serve"},
      {{"--bind", "0.0.0.0", "--interactive"}, "compass-demo: --bind goes with --serve"},
      {{"--serve", "--interactive"}, "compass-demo: --interactive and --serve exclude each other"},
      {{"--interactive", "--serve"}, "compass-demo: --interactive and --serve exclude each other"},
      {{"--serve", "--format", "json"},
       "compass-demo: --serve answers the page's requests; --activate, --summary and --format "
       "json are for a run without it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    try {
      ParseCommandLine(c.args, kDefaults);
      // Reached when ParseCommandLine returned instead of throwing. ADD_FAILURE records the
      // failure and lets the other cases run.
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& e) {
      // Only UsageError is caught, so another exception type would end the whole test. c.message
      // is a std::string, which makes this a comparison of contents and not of pointers.
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace compassdemo
