// The compass-demo program as a user runs it: the tour on the bundled sample
// against its reviewed golden output, the interactive commands read from
// standard input, and the table of bad inputs with their messages and exit
// statuses.
//
// To refresh a golden file after a deliberate change of the output, run the
// test with LUMO_UPDATE_GOLDEN=1, then read the new file before committing it.
#include <fcntl.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/demo/SchemaCheck.h"
#include "tests/support/CatalogFixture.h"

// Runs the built programs as child processes and judges them from outside, by exit status,
// standard output and standard error. Each test goes through RunProgram, which gives the child
// files as its three standard streams and returns them as an Outcome; the test then compares that
// with literals, with a golden file through ExpectGolden, or with a JSON schema. Small readers
// take expected texts straight from the catalogs and cut groups out of a printed tour. The tests
// share constants and golden files but no running program, and each run has its own temporary
// folder. This variable hands the test's environment on to the child.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// The paths come from macros that the build defines. kInputs is both the folder of the bad input
// files and the folder of the golden files, so refreshing a golden file writes there.
const std::string kDemo = COMPASS_DEMO_PATH;
const std::string kGenerator = SAMPLE_GEN_PATH;
const std::string kInputs = DEMO_INPUTS;
const std::string kSample = std::string(LUMO_SOURCE_DIR) + "/data/sample.json";
/// The sample's own clock.
const std::string kSampleNow = "1717243200";

// Reads in binary, so line ends reach the comparisons unchanged. A file that cannot be opened
// gives an empty string and no failure; callers for whom that matters check that the file exists
// or compare with text that is not empty.
std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The status stays -1 when the program could not be started, which matches none of the statuses
// the tests expect, so the test fails on that too.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

/// Runs `program` with `args`, `input` on its standard input (or the file
/// `stdinFile`), and collects its exit status and both outputs.
Outcome RunProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& input = "", const char* stdinFile = nullptr) {
  // mkdtemp writes the folder's name into this array and returns a pointer to it, so the template
  // must be a writable local array and not a string constant.
  char dirTemplate[] = "/tmp/compass-demo-test-XXXXXX";
  const char* dir = mkdtemp(dirTemplate);
  if (!dir) {
    ADD_FAILURE() << "no temporary folder";
    return {};
  }
  const fs::path in = fs::path(dir) / "in", out = fs::path(dir) / "out", err = fs::path(dir) / "err";
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the child opens it. Keeping the stream in a variable would let the child read an empty
  // or cut input.
  std::ofstream(in, std::ios::binary) << input;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptors 0, 1 and 2 are opened in the child before the program starts. Files are used
  // instead of pipes because the parent reads nothing until the child has ended: a child that
  // filled a pipe would wait for a reader while the parent waited for the child.
  posix_spawn_file_actions_addopen(&actions, 0, stdinFile ? stdinFile : in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // argv holds pointers into these strings, so the vector must be complete before the first
  // pointer is taken, as growing it afterwards would move the strings. The closing null pointer
  // marks the end of the arguments.
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  Outcome run;
  pid_t pid = 0;
  // posix_spawn takes the path as it stands and does not search PATH. It returns an error number
  // instead of setting errno, and 0 means that there is a child to wait for.
  int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned == 0) {
    int status = 0;
    // The outputs are read after the child has ended, when both files are complete.
    waitpid(pid, &status, 0);
    // A child killed by a signal is reported as 128 plus the signal's number, as shells do: a
    // segmentation fault (signal 11) gives 139. A crash therefore cannot pass for the exit
    // statuses 1 and 2 that the tests of bad inputs expect.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = ReadFile(out);
    run.err = ReadFile(err);
  } else {
    ADD_FAILURE() << "cannot run " << program;
  }
  // Reached whether or not the program could be started, so the folder goes in both cases.
  fs::remove_all(dir);
  return run;
}

/// Compares `actual` with the golden file, or rewrites the file when
/// LUMO_UPDATE_GOLDEN is set.
void ExpectGolden(const std::string& actual, const std::string& goldenName) {
  // The golden file is written or read in the inputs folder itself. With the variable set, nothing
  // is compared and this check passes for any output; an empty value counts as not set.
  const fs::path golden = fs::path(kInputs) / goldenName;
  if (const char* update = std::getenv("LUMO_UPDATE_GOLDEN"); update && *update) {
    std::ofstream(golden, std::ios::binary) << actual;
    return;
  }
  // An ASSERT in a helper returns from the helper alone. The calling test goes on with its other
  // checks after a missing golden file.
  ASSERT_TRUE(fs::exists(golden)) << golden;
  const std::string expected = ReadFile(golden);
  if (actual == expected) return;
  // Point at the first line that differs; the whole texts are too long to show.
  std::istringstream a(actual), e(expected);
  std::string lineA, lineE;
  // Both texts are read one line per round, in step, so the line number is the same for both until
  // the first difference.
  for (int line = 1;; ++line) {
    bool moreA = static_cast<bool>(std::getline(a, lineA));
    bool moreE = static_cast<bool>(std::getline(e, lineE));
    if (!moreA && !moreE) break;
    // The two flags are needed besides the strings. For "x\n" against "x\n\n", the second round
    // leaves both strings empty, and only the flags tell that one text has ended and the other has
    // one more line.
    if (!moreA || !moreE || lineA != lineE) {
      ADD_FAILURE() << goldenName << " differs at line " << line << "\n  expected: "
                    << (moreE ? lineE : "(end)") << "\n  actual:   " << (moreA ? lineA : "(end)");
      return;
    }
  }
  // Gets here when the texts differ but their lines do not, which means that one lacks the final
  // line end: "x" and "x\n" both read as the single line "x". A carriage return is kept by
  // getline, so it is found in the loop above as a difference in a line.
  ADD_FAILURE() << goldenName << " differs (line endings)";
}

// Standard error must be empty as well, so a warning that leaves the tour unchanged still fails
// the test.
TEST(DemoProgramTest, TourOnTheSampleMatchesTheGoldenOutput) {
  Outcome run = RunProgram(kDemo, {"--now", kSampleNow});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  ExpectGolden(run.out, "tour.golden");
}

// Runs the tour once with the file's clock and once with the same moment given as an option,
// 1717243200 being 2024-06-01 12:00:00 UTC. The texts are compared from the "Catalogs:" line on,
// since the lines above it name the source of the clock and must differ. An output without that
// line makes substr throw, which also fails the test.
TEST(DemoProgramTest, TourUsesTheFilesClockByDefault) {
  Outcome withFileClock = RunProgram(kDemo, {});
  Outcome withOption = RunProgram(kDemo, {"--now", kSampleNow});
  EXPECT_EQ(withFileClock.status, 0);
  // Only the header says where the clock came from.
  auto body = [](const std::string& text) { return text.substr(text.find("\nCatalogs:")); };
  EXPECT_NE(withFileClock.out.find("Clock:     2024-06-01 12:00:00 UTC (the file's)"),
            std::string::npos);
  EXPECT_EQ(body(withFileClock.out), body(withOption.out));
}

/// The text of `key` in a bundled catalog, read the simple way (the key's
/// line, the text after '=' without its quotes).
std::string BundledText(const std::string& language, const std::string& key) {
  // Returns the text of the first line that has the key, so a key given twice would yield its
  // earlier text.
  std::istringstream file(ReadFile(std::string(LUMO_SOURCE_DIR) + "/catalogs/" + language +
                                   "/XALLUMBubbleCompassLegendBubble.msg"));
  std::string line;
  while (std::getline(file, line)) {
    std::size_t eq = line.find('=');
    // The whole word before the first space or '=' is compared. A search for "North_Lock"
    // therefore passes over a line for "North_Lock_No", which merely starts the same way.
    if (eq == std::string::npos || line.substr(0, line.find_first_of(" =")) != key) continue;
    // The search starts after the first '=', so further '=' signs stay in the text. The key asked
    // for must have some text after its '='.
    std::string text = line.substr(line.find_first_not_of(' ', eq + 1));
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
      text = text.substr(1, text.size() - 2);
    }
    return text;
  }
  // The result for a missing key names the key and the language. It is no text the program prints,
  // so the caller's search in the output fails, and the reason can be read in the message.
  return "(no " + key + " in " + language + ")";
}

/// The texts of a bundled catalog, read the simple way: each "Key = Text"
/// line's text, without its quotes.
std::vector<std::string> CatalogTexts(const std::string& language, const std::string& catalog) {
  // A catalog that cannot be read gives no texts and no failure here. The caller guards against
  // searching for nothing by asking for a minimum number of phrases.
  std::istringstream file(
      ReadFile(std::string(LUMO_SOURCE_DIR) + "/catalogs/" + language + "/" + catalog + ".msg"));
  std::vector<std::string> texts;
  std::string line;
  while (std::getline(file, line)) {
    std::size_t eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    // A key with nothing after its '=' gives an empty text, which Phrases later turns into no
    // phrase at all.
    std::size_t start = line.find_first_not_of(' ', eq + 1);
    std::string text = start == std::string::npos ? "" : line.substr(start);
    // The length is tested because a lone quote is both the first and the last character, and
    // would otherwise count as a pair.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
      text = text.substr(1, text.size() - 2);
    }
    texts.push_back(text);
  }
  return texts;
}

/// The pieces of English prose in `text`: the runs between parameters and
/// escapes that hold at least two words of letters ("the bubble is regrouped
/// by it").
std::vector<std::string> Phrases(const std::string& text) {
  // Cuts the text at each parameter and escape, because the program's output has other characters
  // at those places and the text as a whole would not be found. "Grouped by {1}: {2} objects
  // shown" gives "Grouped by" and "objects shown"; the ": " between the parameters gives nothing.
  std::vector<std::string> phrases;
  std::string piece;
  // Ends the current piece: trims the punctuation at both ends, keeps the piece if it has enough
  // words, and empties it for the next one. Punctuation inside the piece stays, since the phrase
  // is later searched for letter by letter.
  auto flush = [&] {
    const std::size_t first = piece.find_first_not_of(" .:;,()[]\"=");
    const std::size_t last = piece.find_last_not_of(" .:;,()[]\"=");
    // A piece that is empty or all punctuation has no first character to keep, and no range to cut
    // out.
    if (first != std::string::npos) {
      std::string trimmed = piece.substr(first, last - first + 1);
      std::istringstream words(trimmed);
      int count = 0;
      for (std::string w; words >> w;) {
        // A word counts when it holds at least one letter. "12 objects" has one such word and is
        // dropped, while "12 objects shown" has two and is kept.
        if (std::any_of(w.begin(), w.end(), [](char c) { return std::isalpha(c) != 0; })) ++count;
      }
      // A single word may be spelt alike in English and French, as "Date" is, and finding it in
      // the French tour would prove nothing.
      if (count >= 2) phrases.push_back(trimmed);
    }
    piece.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{' || text[i] == '\\') {
      flush();
      // Moves to the closing brace, or to the character after the backslash; the loop's own step
      // then goes past it. "{10}" is skipped whole, and "\\n" does not leave a stray "n" at the
      // start of the next piece.
      i = text[i] == '{' ? text.find('}', i) : i + 1;
      // An unclosed brace gives npos, the largest value of the index. Without the break, the
      // loop's step would wrap it to 0 and the text would be read from the start again, without
      // end.
      if (i == std::string::npos) break;
    } else {
      piece += text[i];
    }
  }
  // The last piece has no parameter or escape after it to end it.
  flush();
  return phrases;
}

// Looks for English left in the French output in a second way besides the golden file. The phrase
// search still checks the new text while the golden files are being refreshed, when ExpectGolden
// compares nothing.
TEST(DemoProgramTest, TourInFrenchHasNoEnglishSentenceLeft) {
  Outcome french = RunProgram(kDemo, {"--language", "fr", "--now", kSampleNow});
  EXPECT_EQ(french.status, 0);
  EXPECT_EQ(french.err, "");
  ExpectGolden(french.out, "tour-fr.golden");
  const std::string lock = BundledText("fr", "North_Lock");
  // If both languages had the same text, finding it in the output would not show that the French
  // catalog was used, so the test stops here.
  ASSERT_NE(lock, BundledText("en", "North_Lock"));
  EXPECT_NE(french.out.find("  1. [ ] " + lock + "\n"), std::string::npos);
  // No phrase of the English catalogs, the demo's own or the plug-in's.
  int phrases = 0;
  // The counter goes up for each phrase searched for, found or not, so it measures how much was
  // checked and not how much was wrong.
  for (const char* catalog : {"LUMCompassDemo", "XALLUMBubbleCompassLegendBubble"}) {
    for (const std::string& text : CatalogTexts("en", catalog)) {
      for (const std::string& phrase : Phrases(text)) {
        ++phrases;
        EXPECT_EQ(french.out.find(phrase), std::string::npos) << catalog << ": " << phrase;
      }
    }
  }
  // The check has something to look for.
  EXPECT_GT(phrases, 40);
}

// The label "version" and the number 2 name the same entry of mode 2, and the label is accepted in
// small letters although the legend writes "Version". The second activation therefore undoes the
// first, which the last check looks for, before the third one groups by another entry.
TEST(DemoProgramTest, ChosenActivationsInOrderWithTitlesAndCountsOnly) {
  Outcome run = RunProgram(kDemo, {"--now", kSampleNow, "--activate", "2:version", "--activate",
                                   "2:2", "--activate", "1:3", "--summary"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  ExpectGolden(run.out, "activate-summary.golden");
  // Titles and counts, and no object: the sample's first name is nowhere.
  EXPECT_EQ(run.out.find("Bracket-3026"), std::string::npos);
  EXPECT_NE(run.out.find("Activate 2 \"Version\" again: the bubble is ungrouped again."),
            std::string::npos);
}

// Checks the JSON output at three levels: its exact text, its form against the schema, and its
// agreement with the text tour. Lock is activated twice, so the entry at index 1 describes the
// bubble after the second activation; its first group covers positions 3 to 4, a span of two as
// the limit asks.
TEST(DemoProgramTest, JsonOutputFollowsItsSchema) {
  Outcome run = RunProgram(kDemo, {"--now", kSampleNow, "--limit", "2", "--format", "json",
                                   "--activate", "1:Lock", "--activate", "1:Lock",
                                   "--activate", "3:1"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  ExpectGolden(run.out, "activate.json.golden");
  // The last argument turns off exceptions: text that is no JSON gives a discarded value, and the
  // assertion below stops the test before that value is used.
  const nlohmann::json document = nlohmann::json::parse(run.out, nullptr, false);
  ASSERT_FALSE(document.is_discarded());
  const lumotest::Schema schema = lumotest::DemoSchema();
  // Check returns a description of what does not fit, and an empty string when the document
  // follows the schema, so a failure prints the reason.
  EXPECT_EQ(schema.Check(document, "run"), "");
  // Must stop the test when the number is wrong: the document is const, and [] on a const document
  // does not create or check an element that is not there.
  ASSERT_EQ(document.at("activations").size(), 3u);
  EXPECT_EQ(document["activations"][1]["bubble"]["groups"][0]["first"], 3);
  EXPECT_EQ(document["activations"][1]["bubble"]["groups"][0]["last"], 4);
  // The whole tour as JSON: every activation of the text tour.
  Outcome tour = RunProgram(kDemo, {"--now", kSampleNow, "--format", "json"});
  EXPECT_EQ(tour.status, 0);
  const nlohmann::json all = nlohmann::json::parse(tour.out, nullptr, false);
  EXPECT_EQ(schema.Check(all, "run"), "");
  const std::string text = ReadFile(fs::path(kInputs) / "tour.golden");
  // Builds the tour's closing words from the number of activations in the JSON and looks for them
  // in the text tour's golden file. With 20 activations it would look for "Tour done: 20
  // activations". A document without the list counts as 0.
  const std::string done = "Tour done: " + std::to_string(all.value("activations",
                                                                    nlohmann::json::array())
                                                              .size()) +
                           " activations";
  EXPECT_NE(text.find(done), std::string::npos) << done;
}

/// The members of the first group titled `title` in a tour's output (its
/// lines from "[title] (N objects)" to the next line that is not a member);
/// empty when no group has that title.
std::vector<std::string> GroupBlock(const std::string& out, const std::string& title) {
  std::vector<std::string> members;
  // The line end before the title and the "] (" after it make the match a whole title at the start
  // of a line. "Lock" does not match "[Locked] (", nor a mention of the word inside another line.
  const std::size_t at = out.find("\n[" + title + "] (");
  if (at == std::string::npos) return members;
  // The match begins at the line end before the title, so the next line end after it closes the
  // title's own line, and the members start one character later.
  std::istringstream lines(out.substr(out.find('\n', at + 1) + 1));
  std::string line;
  while (std::getline(lines, line) && line.rfind("  ", 0) == 0) members.push_back(line.substr(2));
  return members;
}

// Checks that the collation of each language decides where accented capitals go: among the other
// names in English, in the range of their base letter in French and German. Écrou belongs to "Noms
// (D - F)" in French and to "Others" in English. The titles are those of the bundled catalogs and
// the names those of the bundled sample, so a change of either needs a change here.
TEST(DemoProgramTest, ToursFileAccentedNamesWhereTheirLanguagePutsThem) {
  struct Case {
    const char* language;
    const char* eRange;  // the group that holds Écrou and Étrier
    const char* oRange;  // the group that holds Ösenblech
    const char* others;  // the other group's title
    bool othersShown;    // whether the name grouping makes the other group
  };
  // In the English row the three titles are the same, because both accented ranges are the group
  // of the other names.
  const Case cases[] = {
      {"en", "Others", "Others", "Others", true},
      {"fr", "Noms (D - F)", "Noms (M - O)", "Autres", false},
      {"de", "Namen (D - F)", "Namen (M - O)", "Andere", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    // Every member of a group shown, so that each name can be found.
    Outcome run = RunProgram(kDemo, {"--language", c.language, "--limit", "1000"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The names in the sample are a stem, a hyphen and a number. Matching the hyphen as well keeps
    // a stem from matching a longer word that begins with it.
    auto holds = [](const std::vector<std::string>& group, const std::string& stem) {
      for (const std::string& name : group)
        if (name.rfind(stem + "-", 0) == 0) return true;
      return false;
    };
    const std::vector<std::string> e = GroupBlock(run.out, c.eRange);
    const std::vector<std::string> o = GroupBlock(run.out, c.oRange);
    // The literal is in two parts because a hex escape takes as many hex digits as follow it: the
    // "c" of "crou" would be read as part of the escape. The "t" of "trier" and the "s" of
    // "senblech" are no hex digits, so the next two need no split.
    EXPECT_TRUE(holds(e, "\xc3\x89" "crou")) << c.eRange;
    EXPECT_TRUE(holds(e, "\xc3\x89trier")) << c.eRange;
    EXPECT_TRUE(holds(o, "\xc3\x96senblech")) << c.oRange;
    // The name grouping comes before the date groupings, whose undated
    // objects may also go to a group of that title.
    const std::size_t names = run.out.find("\n[" + std::string(c.eRange) + "] (");
    const std::size_t other = run.out.find("\n[" + std::string(c.others) + "] (");
    // The bubble ends at the first line after it that is neither a group's
    // title nor one of its members (the legend line, in any language).
    std::size_t next = names;
    // At each round, next is the line end before the line under test. The walk goes on while that
    // line starts with '[' or two spaces, and stops at npos or at the last character of the
    // output, so it does not read past the end.
    while (next != std::string::npos && next + 1 < run.out.size() &&
           (run.out[next + 1] == '[' || run.out.compare(next + 1, 2, "  ") == 0))
      next = run.out.find('\n', next + 1);
    // Being found is not enough: a group with this title in a later bubble lies beyond next and
    // must not count. In English both searches find the same line, and next has moved past it by
    // at least one line, so the result is true.
    EXPECT_EQ(other != std::string::npos && other < next, c.othersShown);
  }
}

// Status 0 also says that no command in the file was refused, since a single refusal makes the
// program end with status 1.
TEST(DemoProgramTest, InteractiveCommandsFromStandardInput) {
  Outcome run = RunProgram(kDemo, {"--interactive", "--limit", "4"},
                       ReadFile(fs::path(kInputs) / "interactive.commands"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  ExpectGolden(run.out, "interactive.golden");
}

// A refused command costs the final exit status but not the session: the program prints one
// message, carries on, and ends with status 1 even though the commands after it succeed.
TEST(DemoProgramTest, RefusedCommandsAreReportedAndTheSessionGoesOn) {
  struct Case {
    const char* input;
    const char* error;
  };
  const Case cases[] = {
      {"frobnicate\n",
       "<stdin>:1: unknown command \"frobnicate\" (commands: mode, legend, activate, bubble, "
       "select, help, quit)\n"},
      {"\n# comment\nmode 5\n", "<stdin>:3: mode takes 1 (North), 2 (South), 3 or 4 (West)\n"},
      {"mode\n", "<stdin>:1: mode takes 1 (North), 2 (South), 3 or 4 (West)\n"},
      {"activate 0\n", "<stdin>:1: no entry 0 in the legend of mode 1 (entries 1 to 3)\n"},
      {"mode 2\nactivate 99\n", "<stdin>:2: no entry 99 in the legend of mode 2 (entries 1 to 4)\n"},
      {"activate\n", "<stdin>:1: activate takes an entry's number or label\n"},
      {"activate Colour\n",
       "<stdin>:1: no entry \"Colour\" in the legend of mode 1 (entries: Lock, User, "
       "Organization)\n"},
      {"activate -1\n", "<stdin>:1: no entry -1 in the legend of mode 1 (entries 1 to 3)\n"},
      {"mode 3\nactivate Lock\n",
       "<stdin>:2: no entry \"Lock\" in the legend of mode 3 (entries: Project, No information "
       "available)\n"},
      {"select Nut-2889 Nobody-1\n", "<stdin>:1: no object is named \"Nobody-1\"\n"},
      {"select Nut-2889 Nut-2889\n", "<stdin>:1: \"Nut-2889\" is named twice\n"},
      {"select \"Nut-2889\n", "<stdin>:1: a quote is not closed\n"},
      {"legend please\n", "<stdin>:1: legend takes nothing after it\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    // The last command shows the session survived the refused one.
    Outcome run = RunProgram(kDemo, {"--interactive"}, std::string(c.input) + "bubble\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.error);
    EXPECT_NE(run.out.find("Bubble: "), std::string::npos) << run.out;
  }
}

// A selection is taken whole or not at all. Yoke-5418 exists and Nobody-1 does not, so applying
// the names one by one would leave Yoke-5418 selected; the last check rules that out. The bare
// "select" then empties the selection, which shows that the session went on.
TEST(DemoProgramTest, RefusedSelectionLeavesTheSelectionAsItWas) {
  Outcome run = RunProgram(kDemo, {"--interactive"}, "select Yoke-5418 Nobody-1\nselect\n");
  EXPECT_EQ(run.status, 1);
  // The header's selection, then the emptied one; no line for the refused one.
  EXPECT_NE(run.out.find("Selection: Nut-2889, Yoke-5418, Joint-8488 (the compass model gives 3 "
                         "objects)\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Selection: none (the compass model gives 0 objects)\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("Selection: Yoke-5418\n"), std::string::npos);
}

// rfind with position 0 can match at the very start and nowhere else, so comparing its result with
// 0 tests how the text begins. What follows the version number is left open.
TEST(DemoProgramTest, HelpAndVersion) {
  Outcome help = RunProgram(kDemo, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: compass-demo [options]\n", 0), 0u);
  EXPECT_EQ(help.err, "");
  Outcome version = RunProgram(kDemo, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("compass-demo 0.1.0", 0), 0u);
}

/// One bad input: the arguments, the exit status, and the line on standard
/// error (exact, or its start when the rest comes from the parser or the
/// plug-in loader).
struct BadInput {
  const char* name;
  std::vector<std::string> args;
  // 2 stands for a command line that is wrong in itself, such as a limit of 0 or mode 5. 1 stands
  // for one that is well formed but does not fit the files or the legend, such as a label that no
  // entry has.
  int status;
  std::string error;
  bool wholeLine = true;
};

// Does not check that the file exists. A missing input shows up as a "cannot read" message in
// place of the one its row expects.
std::string Input(const char* file) { return kInputs + "/" + file; }

/// True when `text` holds no control character but line ends.
bool PrintableLines(const std::string& text) {
  // The cast matters where char is signed: the bytes of an accented letter in UTF-8 would be
  // negative there, fall below 0x20 and count as control characters. A tab counts as a control
  // character too.
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\n') || u == 0x7F;
  });
}

TEST(DemoProgramTest, BadInputsGiveOneLineAndTheirExitStatus) {
  // Serves two rows, as a results file and as a plug-in that is not there.
  const std::string missing = Input("no-such-file.json");
  const std::string bad = Input("not-a-plugin.so");
  // The large sample lies in the build folder and must be there before this test runs: the table
  // below asks for its size while it is being built, to state the exact number of bytes in the
  // message.
  const std::string large = std::string(LUMO_BINARY_DIR) + "/data/large.json";
  // A FIFO that nobody writes: reading it would wait for ever.
  char fifoDir[] = "/tmp/compass-demo-fifo-XXXXXX";
  ASSERT_NE(mkdtemp(fifoDir), nullptr);
  const std::string fifo = std::string(fifoDir) + "/results.json";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Each row is a run of its own. The messages name the file and then the place in it, with list
  // positions counted from 0, so objects[1] is the second object. Bytes that are not UTF-8 are
  // expected back as the replacement character (EF BF BD), and an escape character as the visible
  // text \x1B.
  const BadInput cases[] = {
      {"missing file", {"--results", missing}, 1, missing + ": cannot read: No such file or directory"},
      {"folder as file", {"--results", kInputs}, 1, kInputs + ": is a folder, not a results file"},
      {"malformed JSON", {"--results", Input("malformed.json")}, 1,
       Input("malformed.json") + ":5:5: malformed JSON: ", false},
      {"not an object", {"--results", Input("not-an-object.json")}, 1,
       Input("not-an-object.json") + ": the file must hold an object ({...}), not a list"},
      {"unknown field", {"--results", Input("unknown-field.json")}, 1,
       Input("unknown-field.json") + ": object: unknown field (fields: description, now, title, "
                                     "extension_class, custom_attributes, selection, objects)"},
      {"no objects", {"--results", Input("no-objects.json")}, 1,
       Input("no-objects.json") + ": objects: missing (the file must list its objects)"},
      {"objects not a list", {"--results", Input("objects-not-a-list.json")}, 1,
       Input("objects-not-a-list.json") + ": objects: must be a list, not an object"},
      {"attribute not text", {"--results", Input("attribute-not-text.json")}, 1,
       Input("attribute-not-text.json") +
           ": objects[1].V_version (object \"Nut-1002\"): must be text, not a number"},
      {"attribute with a line break", {"--results", Input("control-character.json")}, 1,
       Input("control-character.json") +
           ": objects[0].V_user (object \"Nut-1001\"): the text holds a control character"},
      {"date as text", {"--results", Input("date-as-text.json")}, 1,
       Input("date-as-text.json") + ": objects[0].C_modified (object \"Nut-1001\"): a date must "
                                    "be a number of seconds since 1970 UTC, not text"},
      {"custom date as text", {"--results", Input("custom-date-as-text.json")}, 1,
       Input("custom-date-as-text.json") + ": objects[0].V_review (object \"Nut-1001\"): a date "
                                           "must be a number of seconds since 1970 UTC, not text"},
      {"date with a fraction", {"--results", Input("date-fraction.json")}, 1,
       Input("date-fraction.json") +
           ": objects[0].C_created (object \"Nut-1001\"): a date must be a whole number"},
      {"object without a name", {"--results", Input("missing-name.json")}, 1,
       Input("missing-name.json") + ": objects[1]: has no PLM_ExternalID (every object needs a name)"},
      {"empty name", {"--results", Input("empty-name.json")}, 1,
       Input("empty-name.json") + ": objects[2].PLM_ExternalID: the name is empty"},
      {"duplicate name", {"--results", Input("duplicate-name.json")}, 1,
       Input("duplicate-name.json") +
           ": objects[2].PLM_ExternalID: \"Nut-1001\" is already the name of objects[0]"},
      {"field twice", {"--results", Input("duplicate-field.json")}, 1,
       Input("duplicate-field.json") + ": objects[0].V_user: the field is given twice"},
      {"unknown custom kind", {"--results", Input("unknown-kind.json")}, 1,
       Input("unknown-kind.json") + ": custom_attributes[0].kind: unknown kind \"colour\" (kinds: "
                                    "none, name-ranges, value-chunks, date, value, lock)"},
      {"custom kind as a number", {"--results", Input("kind-number.json")}, 1,
       Input("kind-number.json") + ": custom_attributes[0].kind: must be text (none, name-ranges, "
                                   "value-chunks, date, value, lock), not a number"},
      {"custom attribute without quadrant", {"--results", Input("custom-no-quadrant.json")}, 1,
       Input("custom-no-quadrant.json") + ": custom_attributes[0].quadrant: missing"},
      {"quadrant out of range", {"--results", Input("quadrant-5.json")}, 1,
       Input("quadrant-5.json") + ": custom_attributes[1].quadrant: the quadrant must be from 1 to 4"},
      {"custom key twice", {"--results", Input("custom-key-twice.json")}, 1,
       Input("custom-key-twice.json") +
           ": custom_attributes[1].key: \"V_project\" is already the key of another custom attribute"},
      {"bad class name", {"--results", Input("bad-class-name.json")}, 1,
       Input("bad-class-name.json") +
           ": extension_class: must be a class name made of letters, digits and '_'"},
      {"class name of the host", {"--results", Input("class-taken.json")}, 1,
       Input("class-taken.json") + ": extension_class: \"XALLUMBubbleCompass\" is the name of a "
                                   "class the host already has; choose another name"},
      {"unknown selected name", {"--results", Input("selection-unknown.json")}, 1,
       Input("selection-unknown.json") + ": selection[1]: no object is named \"Nut-9999\""},
      {"name selected twice", {"--results", Input("selection-twice.json")}, 1,
       Input("selection-twice.json") + ": selection[1]: \"Nut-1001\" is selected twice"},
      {"missing catalog folder", {"--catalogs", "/nonexistent/catalogs"}, 1,
       "/nonexistent/catalogs: catalog folder not found"},
      {"catalog folder is a file", {"--catalogs", Input("malformed.json")}, 1,
       Input("malformed.json") + ": is not a catalog folder"},
      {"language without catalogs", {"--language", "it"}, 1,
       std::string(LUMO_SOURCE_DIR) + "/catalogs: no catalogs in language \"it\" (languages "
                                      "there: de, en, fr)"},
      {"not a plug-in", {"--plugin", bad}, 1, bad, false},
      {"a library that is no plug-in", {"--plugin", std::string(LUMO_BINARY_DIR) + "/libXALHost.so"},
       1, std::string(LUMO_BINARY_DIR) + "/libXALHost.so", false},
      {"catalog folder without languages", {"--catalogs", kInputs}, 1,
       kInputs + ": no catalogs in language \"en\" (languages there: none)"},
      {"missing plug-in", {"--plugin", missing}, 1, missing, false},
      {"unknown option", {"--colour"}, 2, "compass-demo: unknown option --colour (try --help)"},
      {"bad limit", {"--limit", "0"}, 2, "compass-demo: --limit 0: give a number from 1 to 1000000"},
      {"activation of an unknown label", {"--activate", "1:1", "--activate", "1:Colour"}, 1,
       "compass-demo: --activate 1:Colour: no entry \"Colour\" in the legend of mode 1 (entries: "
       "Lock, User, Organization)"},
      {"activation past the legend", {"--activate", "4:4"}, 1,
       "compass-demo: --activate 4:4: no entry 4 in the legend of mode 4 (entries 1 to 3)"},
      {"activation of mode 5", {"--activate", "5:1"}, 2,
       "compass-demo: --activate 5:1: give MODE:ENTRY, a mode from 1 to 4 and an entry's number "
       "or label (2:3, 2:Version)"},
      {"activation without an entry", {"--activate", "2:"}, 2,
       "compass-demo: --activate 2:: give MODE:ENTRY, a mode from 1 to 4 and an entry's number "
       "or label (2:3, 2:Version)"},
      {"unknown format", {"--format", "xml"}, 2, "compass-demo: --format xml: give text or json"},
      {"activations with commands", {"--interactive", "--activate", "1:1"}, 2,
       "compass-demo: --interactive reads its commands; --activate, --summary and --format json "
       "are for a run without it"},
      {"results from a device", {"--results", "/dev/zero"}, 1,
       "/dev/zero: is a device, not a results file (only a regular file is read)"},
      {"results from a FIFO", {"--results", fifo}, 1,
       fifo + ": is a FIFO, not a results file (only a regular file is read)"},
      {"results over the size limit", {"--results", large, "--max-results-mib", "1"}, 1,
       large + ": " + std::to_string(fs::file_size(large)) +
           " bytes is over the limit of 1 MiB for a results file (--max-results-mib)"},
      {"size limit of 0", {"--max-results-mib", "0"}, 2,
       "compass-demo: --max-results-mib 0: give a number from 1 to 65536"},
      {"an option with a control character", {"--colour\x1B[2J"}, 2,
       "compass-demo: unknown option --colour\\x1B[2J (try --help)"},
      {"an option that is not UTF-8", {"--langu\xE9"}, 2,
       "compass-demo: unknown option --langu\xEF\xBF\xBD (try --help)"},
      {"a language that is not UTF-8", {"--language", "fr\xFF"}, 2,
       "compass-demo: --language fr\xEF\xBF\xBD: a language is a short name such as en or fr"},
      {"a custom key of a built-in attribute", {"--results", Input("custom-builtin-key.json")}, 1,
       Input("custom-builtin-key.json") +
           ": custom_attributes[0].key: \"LOCKUSER\" is a built-in attribute; a custom attribute "
           "needs a key of its own"},
      {"a date past 64 bits", {"--results", Input("date-past-64-bits.json")}, 1,
       Input("date-past-64-bits.json") +
           ": objects[1].C_modified (object \"Nut-1002\"): a date must be from "
           "-9223372036854775808 to 9223372036854775807"},
      {"a name with an escape sequence", {"--results", Input("escape-in-name.json")}, 1,
       Input("escape-in-name.json") +
           ": objects[0].PLM_ExternalID: the text holds a control character"},
      {"summary of JSON", {"--summary", "--format", "json"}, 2,
       "compass-demo: --summary shortens the text; --format json always gives the objects shown"},
  };
  for (const BadInput& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome run = RunProgram(kDemo, c.args);
    EXPECT_EQ(run.status, c.status);
    // Nothing is printed as if the run had gone well.
    EXPECT_EQ(run.out, "");
    // An empty standard error would make the checks below report less clearly what went wrong, so
    // the row stops the test here.
    ASSERT_FALSE(run.err.empty());
    // Exactly one line end means one message. For the rows compared by their start alone, this is
    // what limits the part that comes from the parser or the loader.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(PrintableLines(run.err)) << run.err;
    if (c.wholeLine) {
      EXPECT_EQ(run.err, c.error + "\n");
    } else {
      // Compares the start of the line, because the rest is worded by the JSON parser or the
      // dynamic loader and can change with their versions.
      EXPECT_EQ(run.err.rfind(c.error, 0), 0u) << run.err;
    }
  }
  fs::remove_all(fifoDir);
}

// Two limits are told apart. A line of 5000 bytes passes the 4096 a command may have and is
// refused alone; one that passes 1048576 bytes without ending stops the reading altogether, and
// the session with it.
TEST(DemoProgramTest, HostileCommandsAreRefusedOneLineEachAndTheSessionGoesOn) {
  struct Case {
    const char* name;
    std::string input;
    std::string error;
    bool goesOn;  // the "bubble" after it still runs
  };
  // The string with a NUL needs its length spelt out, 4 + 1 + 6 + 1 = 12 bytes, since a plain
  // literal would end at the NUL. In the last row there is no line end after the 1048586 letters,
  // so the "bubble" added below becomes part of that same line and cannot run.
  const Case cases[] = {
      {"a line over the limit", std::string(5000, 'x') + "\n",
       "<stdin>:1: a command line holds at most 4096 bytes\n", true},
      {"a NUL inside a command", std::string("frob\0nicate\n", 12),
       "<stdin>:1: unknown command \"frob\\x00nicate\" (commands: mode, legend, activate, "
       "bubble, select, help, quit)\n",
       true},
      {"an escape sequence", "\x1B[2J\n",
       "<stdin>:1: unknown command \"\\x1B[2J\" (commands: mode, legend, activate, bubble, "
       "select, help, quit)\n",
       true},
      {"a label that is not UTF-8", "activate Lo\xFFk\n",
       "<stdin>:1: no entry \"Lo\xEF\xBF\xBDk\" in the legend of mode 1 (entries: Lock, User, "
       "Organization)\n",
       true},
      {"a selection with a bell", "select Nut-2889 \"Bell\x07\"\n",
       "<stdin>:1: no object is named \"Bell\\x07\"\n", true},
      {"a line that never ends", "legend\n" + std::string((1 << 20) + 10, 'y'),
       "<stdin>:2: standard input holds a line of more than 1048576 bytes\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome run = RunProgram(kDemo, {"--interactive"}, c.input + "bubble\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.error);
    EXPECT_TRUE(PrintableLines(run.out));
    // The program writes each command after a "> " prompt, so this whole line in the output shows
    // that "bubble" was reached after the refused input.
    EXPECT_EQ(run.out.find("\n> bubble\n") != std::string::npos, c.goesOn);
  }
  // Standard input that is all NULs, without a line end: refused once, with
  // exit status 1, rather than read until memory runs out.
  Outcome zeros = RunProgram(kDemo, {"--interactive"}, "", "/dev/zero");
  // The file given as standard input takes the place of the empty text, so the child reads the
  // device itself.
  EXPECT_EQ(zeros.status, 1);
  EXPECT_EQ(zeros.err, "<stdin>:1: standard input holds a line of more than 1048576 bytes\n");
}

// A read that fails must not look like the end of the input, which gives status 0, as the last run
// shows. Both paths can be opened but not read: "/" is a folder, and the memory file is read from
// address 0, where nothing is mapped.
TEST(DemoProgramTest, AReadErrorOnStandardInputEndsTheCommandsWithStatusOne) {
  struct Case {
    const char* input;
    const char* error;
  };
  const Case cases[] = {
      {"/", "<stdin>:1: cannot read standard input: Is a directory\n"},
      {"/proc/self/mem", "<stdin>:1: cannot read standard input: Input/output error\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Outcome run = RunProgram(kDemo, {"--interactive"}, "", c.input);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.error);
    EXPECT_TRUE(PrintableLines(run.out));
  }
  // The end of the input is no error.
  Outcome ended = RunProgram(kDemo, {"--interactive"}, "legend\n");
  // Commands that end without "quit" are a normal end of the session.
  EXPECT_EQ(ended.status, 0) << ended.err;
  EXPECT_EQ(ended.err, "");
}

// Text from a catalog reaches the output with its control characters written out, so that an
// escape sequence in a label cannot clear the screen or change the window's title.
TEST(DemoProgramTest, ControlCharactersFromACatalogDoNotReachTheTerminal) {
  lumotest::TempCatalog catalogs;
  // The copies must come before the lines are appended: opening a file that is not there for
  // appending would create a catalog that holds nothing but those lines.
  catalogs.CopyBundled("XALOrvexSearchCompassLegendBubble");
  catalogs.CopyBundled("LUMCompassDemo");
  catalogs.CopyBundled("XALLUMBubbleCompassLegendBubble");
  const fs::path file = fs::path(catalogs.Folder()) / "en" / "XALLUMBubbleCompassLegendBubble.msg";
  // The keys are already in the copied catalog. The added lines stand after them and take effect
  // because a later line replaces an earlier one.
  std::ofstream(file, std::ios::app) << "North_Lock = \x1B[2JLock\x07\n"
                                     << "North_Lock_No = Not \x1B]0;title\x07locked\n";
  Outcome run = RunProgram(kDemo, {"--catalogs", catalogs.Folder(), "--activate", "1:1"});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(PrintableLines(run.out));
  EXPECT_NE(run.out.find("  1. [ ] \\x1B[2JLock\\x07\n"), std::string::npos) << run.out;
  // 277 is the number of objects in the bundled sample that nobody has locked, so it changes with
  // the sample.
  EXPECT_NE(run.out.find("[Not \\x1B]0;title\\x07locked] (277 objects)"), std::string::npos);
}

TEST(DemoProgramTest, AMalformedCatalogLineIsAWarningAndTheTourGoesOn) {
  lumotest::TempCatalog catalogs;
  catalogs.CopyBundled("XALLUMBubbleCompassLegendBubble");
  catalogs.CopyBundled("XALOrvexSearchCompassLegendBubble");
  catalogs.CopyBundled("LUMCompassDemo");
  const fs::path file = fs::path(catalogs.Folder()) / "en" / "XALLUMBubbleCompassLegendBubble.msg";
  // The bad line comes last, after all the valid ones, and is expected to give a warning that
  // starts with the path of this copy.
  std::ofstream(file, std::ios::app) << "this line has no equals sign\n";

  // The clock is the one the golden tour was made with, since the whole output is compared with
  // that file below. The file is read directly here, so refreshing it is left to the first test.
  Outcome run = RunProgram(kDemo, {"--catalogs", catalogs.Folder(), "--now", kSampleNow});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err.rfind(file.string() + ":", 0), 0u) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  // The rest of the catalog still serves: the same tour as with the bundled one.
  EXPECT_TRUE(run.out == ReadFile(fs::path(kInputs) / "tour.golden"));
}

// Runs the same file that the table above refuses under a limit of 1 MiB, this time without the
// option, so the default limit has to let it through. The header gives the file's name without its
// folder, and the closing line shows that the tour was not cut short.
TEST(DemoProgramTest, TheLargeSampleRunsToTheEnd) {
  const std::string large = std::string(LUMO_BINARY_DIR) + "/data/large.json";
  ASSERT_TRUE(fs::exists(large)) << large;
  Outcome run = RunProgram(kDemo, {"--results", large});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("Results:   large.json, 100000 objects"), std::string::npos);
  EXPECT_NE(run.out.find("\nTour done: "), std::string::npos);
}

// Ties the generator to the file in the source tree, byte for byte. Names and counts from that
// sample, such as Nut-2889 and the 277 objects, stand in the tests above and in the golden files,
// so a deliberate change of the generator's defaults means updating those as well.
TEST(DemoProgramTest, GeneratorDefaultsGiveTheBundledSample) {
  Outcome run = RunProgram(kGenerator, {});
  EXPECT_EQ(run.status, 0);
  // Compared inside EXPECT_TRUE, so that a failure prints the advice below and not both texts in
  // full.
  EXPECT_TRUE(run.out == ReadFile(kSample))
      << "data/sample.json is not what lumo-sample-gen writes; regenerate it with "
         "lumo-sample-gen --out data/sample.json";
}

}  // namespace
