// The web view's JSON API over a real session on the bundled sample: the
// table of refused calls, each leaving the session as it was, and the
// settings that make the session again in another language or with another
// shown-object limit while keeping the quadrant and the grouping.
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "reference/host/XALHostControl.h"
#include "tests/demo/SchemaCheck.h"
#include "tools/compass-demo/JsonView.h"
#include "tools/compass-demo/Messages.h"
#include "tools/compass-demo/Serve.h"
#include "tools/compass-demo/ServeApi.h"

namespace compassdemo {
namespace {

using nlohmann::json;

// Gives each test its own session on the sample, starting in English. The clock and the catalog
// settings belong to the host rather than to the session, so TearDown puts them back or they would
// carry over into the next test of the process.
class ServeApiTest : public testing::Test {
 protected:
  void SetUp() override {
    WebSetup setup;
    setup.session.pluginPath = LUMO_PLUGIN_PATH;
    setup.session.resultsName = "sample.json";
    setup.info.resultsName = "sample.json";
    setup.info.clockSeconds = 1717243200;
    setup.info.language = "en";
    // The same second as clockSeconds above, set before the session is made, so that host and
    // session agree on the time from the start.
    xalhost::SetClock(1717243200);
    _web = std::make_unique<WebSession>(
        ReadResultsFile(std::string(LUMO_SOURCE_DIR) + "/data/sample.json", "sample.json"),
        std::move(setup));
  }
  void TearDown() override {
    // The pointer is still null when SetUp threw before making the session. Close is checked apart
    // from the destruction that follows, and the session is gone before the host's settings are
    // reset under it.
    if (_web) {
      EXPECT_EQ(_web->Close(), 0);
    }
    _web.reset();
    xalhost::ResetCatalogSettings();
    xalhost::UseSystemClock();
  }

  // Goes straight to the handler, with no HTTP in between. The parameters are a multimap so that a
  // test can pass the same name twice.
  ApiReply Call(const std::string& method, const std::string& path,
                std::multimap<std::string, std::string> params = {}) {
    return HandleApi(*_web, {method, path, std::move(params)});
  }
  json Ok(const std::string& method, const std::string& path,
          std::multimap<std::string, std::string> params = {}) {
    ApiReply reply = Call(method, path, std::move(params));
    // An EXPECT, so a refused call is reported and its error body still returned; a caller that
    // then asks at() for a missing field gets an exception, which also fails the test.
    EXPECT_EQ(reply.status, 200) << method << " " << path << ": " << reply.body.dump();
    return reply.body;
  }
  /// What the page can see: the settings, the legend of the current mode
  /// and the bubble.
  json Seen() {
    // Read first because the legend below needs the current mode. These are GET calls, so
    // comparing two results of Seen also relies on reading to change nothing.
    json settings = Ok("GET", "/settings");
    return {{"settings", settings},
            {"legend", Ok("GET", "/legend", {{"mode", std::to_string(settings.at("mode").get<int>())}})},
            {"bubble", Ok("GET", "/bubble")}};
  }

  std::unique_ptr<WebSession> _web;
};

/// Each group's title and count.
std::vector<std::pair<std::string, int>> Groups(const json& bubble) {
  // Kept in the bubble's order, so comparing two of these lists compares the order of the groups
  // as well as their titles and counts.
  std::vector<std::pair<std::string, int>> groups;
  for (const json& g : bubble.at("groups")) groups.emplace_back(g.at("title"), g.at("count"));
  return groups;
}

TEST_F(ServeApiTest, RefusedCallsAnswer4xxWithAnErrorAndChangeNothing) {
  // A grouped bubble on South, so that a refused call has something to undo.
  Ok("POST", "/activate", {{"mode", "1"}, {"position", "1"}});
  // The grouping comes from mode 1 while the compass stands on mode 2, so a refused call that
  // moved the quadrant and one that dropped the grouping would both show up in Seen.
  Ok("POST", "/legend", {{"mode", "2"}});
  const json before = Seen();
  ASSERT_TRUE(before["bubble"].at("grouped"));

  struct Case {
    const char* method;
    const char* path;
    std::multimap<std::string, std::string> params;
    int status;
    const char* message;  ///< a part of the error
  };
  // Some rows sit on an edge. 4294967297 is 2^32 + 1 and would become mode 1 if cut to 32 bits; -1
  // is a whole number and fails on its range instead. Group 1 holds 277 objects, six pages of 50,
  // so page 7 is the first one missing. A limit of 1000001 is one above the largest. Language "fr"
  // with limit 0 pairs a good value with a bad one: the language must stay English too.
  const Case cases[] = {
      {"GET", "/nope", {}, 404, "no API call /nope"},
      {"GET", "", {}, 404, "no API call"},
      {"GET", "/legend/", {{"mode", "1"}}, 404, "no API call /legend/"},
      {"PUT", "/legend", {{"mode", "1"}}, 405, "PUT /legend"},
      {"POST", "/legend", {}, 400, "mode is missing"},
      {"POST", "/legend", {{"mode", "5"}}, 400, "no mode 5"},
      {"POST", "/legend", {{"mode", "1"}, {"mode", "1"}}, 400, "mode is given more than once"},
      {"POST", "/legend", {{"mode", "7=2"}}, 400, "mode \"7=2\" is not a whole number"},
      {"GET", "/activate", {{"mode", "1"}, {"position", "1"}}, 405, "GET /activate"},
      {"DELETE", "/bubble", {}, 405, "DELETE /bubble"},
      {"GET", "/legend", {}, 400, "mode is missing"},
      {"GET", "/legend", {{"mode", ""}}, 400, "mode \"\" is not a whole number"},
      {"GET", "/legend", {{"mode", "north"}}, 400, "mode \"north\" is not a whole number"},
      {"GET", "/legend", {{"mode", "1.5"}}, 400, "not a whole number"},
      {"GET", "/legend", {{"mode", " 1"}}, 400, "not a whole number"},
      {"GET", "/legend", {{"mode", "+1"}}, 400, "not a whole number"},
      {"GET", "/legend", {{"mode", "4294967297"}}, 400, "not a whole number"},
      {"GET", "/legend", {{"mode", "0"}}, 400, "no mode 0"},
      {"GET", "/legend", {{"mode", "5"}}, 400, "no mode 5"},
      {"GET", "/legend", {{"mode", "-1"}}, 400, "no mode -1"},
      {"GET", "/legend", {{"mode", "1"}, {"mode", "2"}}, 400, "mode is given more than once"},
      {"GET", "/legend", {{"mode", "1"}, {"colour", "red"}}, 400, "unknown parameter colour"},
      {"POST", "/activate", {{"mode", "1"}}, 400, "position is missing"},
      {"POST", "/activate", {{"mode", "9"}, {"position", "1"}}, 400, "no mode 9"},
      // Entries out of range in another quadrant: the compass stays on South.
      {"POST", "/activate", {{"mode", "1"}, {"position", "0"}}, 400, "no entry 0"},
      {"POST", "/activate", {{"mode", "1"}, {"position", "4"}}, 400, "no entry 4"},
      {"POST", "/activate", {{"mode", "4"}, {"position", "-2"}}, 400, "no entry -2"},
      {"GET", "/bubble", {{"full", "1"}}, 400, "unknown parameter full"},
      {"GET", "/group", {}, 400, "group is missing"},
      {"GET", "/group", {{"group", "0"}}, 400, "no group 0"},
      {"GET", "/group", {{"group", "5"}}, 400, "no group 5"},
      {"GET", "/group", {{"group", "1"}, {"page", "0"}}, 400, "no page 0"},
      {"GET", "/group", {{"group", "1"}, {"page", "7"}}, 400, "no page 7"},
      {"GET", "/group", {{"group", "1"}, {"page", "x"}}, 400, "page \"x\" is not a whole number"},
      {"GET", "/group", {{"group", "1"}, {"pageSize", "0"}}, 400, "a page of 0 objects"},
      {"GET", "/group", {{"group", "1"}, {"pageSize", "1001"}}, 400, "a page of 1001 objects"},
      {"POST", "/settings", {{"language", "xx"}}, 400, "language \"xx\""},
      {"POST", "/settings", {{"language", "../en"}}, 400, "is not a language name"},
      {"POST", "/settings", {{"language", "fr"}, {"limit", "0"}}, 400, "limit 0"},
      {"POST", "/settings", {{"limit", "1000001"}}, 400, "limit 1000001"},
      {"POST", "/settings", {{"limit", "lots"}}, 400, "not a whole number"},
      {"GET", "/settings", {{"language", "fr"}}, 400, "unknown parameter language"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path + " " + testing::PrintToString(c.params));
    ApiReply reply = Call(c.method, c.path, c.params);
    EXPECT_EQ(reply.status, c.status);
    // Stops here when the body is no object, since value() below throws on other JSON types.
    ASSERT_TRUE(reply.body.is_object());
    // The error is the sole field, so a refusal carries no part of a normal answer.
    EXPECT_EQ(reply.body.size(), 1u) << reply.body.dump();
    std::string error = reply.body.value("error", "");
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    // Compared after each row rather than once at the end, so a change is reported under the call
    // that made it.
    EXPECT_EQ(Seen(), before);
  }
}

// A GET only reads: any page may make a browser send one (an image's
// address), so reading the legend of a mode leaves the compass on its own;
// POST /legend chooses the mode.
TEST_F(ServeApiTest, GetReadsTheLegendOfAModePostMakesItTheCompasssMode) {
  Ok("POST", "/activate", {{"mode", "1"}, {"position", "1"}});
  Ok("POST", "/legend", {{"mode", "2"}});
  const json before = Seen();
  // Runs over the compass's own mode 2 as well as the three others.
  for (int mode = 1; mode <= 4; ++mode) {
    SCOPED_TRACE(mode);
    const json read = Ok("GET", "/legend", {{"mode", std::to_string(mode)}});
    EXPECT_EQ(read.at("mode"), mode);
    // Has to come before the POST below, which does move the compass.
    EXPECT_EQ(Seen(), before);
    // The same legend as the compass shows once it is on that mode.
    const json chosen = Ok("POST", "/legend", {{"mode", std::to_string(mode)}});
    EXPECT_EQ(chosen, read);
    EXPECT_EQ(Ok("GET", "/settings").at("mode"), mode);
    // Back to mode 2, the state "before" was taken in; without this the next round's comparison
    // would fail.
    Ok("POST", "/legend", {{"mode", "2"}});
  }
  // Positions count from 1, so entry 1 is at index 0. It is still the active one after the changes
  // of mode, read while the compass stands on mode 2.
  EXPECT_EQ(Ok("GET", "/legend", {{"mode", "1"}})["entries"][0].at("active"), true);
}

TEST_F(ServeApiTest, ANewLanguageKeepsTheQuadrantAndTheGrouping) {
  const json english = Ok("POST", "/activate", {{"mode", "1"}, {"position", "1"}}).at("bubble");
  // Leaves the entry's own quadrant, so that the mode 2 expected after the change of language
  // cannot be confused with the mode of the active entry.
  Ok("POST", "/legend", {{"mode", "2"}});

  json settings = Ok("POST", "/settings", {{"language", "fr"}});
  EXPECT_EQ(settings.at("language"), "fr");
  EXPECT_EQ(settings.at("mode"), 2);
  json french = Ok("GET", "/bubble");
  ASSERT_TRUE(french.at("grouped"));
  auto groupsFr = Groups(french);
  auto groupsEn = Groups(english);
  // An ASSERT because the loop below indexes both lists by the size of the English one.
  ASSERT_EQ(groupsFr.size(), groupsEn.size());
  EXPECT_EQ(groupsFr.front(), (std::pair<std::string, int>("Non verrouillé", 277)));
  // The same groups; the French catalog orders the lock holders by count.
  std::vector<int> countsFr;
  std::vector<int> countsEn;
  for (std::size_t i = 0; i < groupsEn.size(); ++i) {
    countsFr.push_back(groupsFr[i].second);
    countsEn.push_back(groupsEn[i].second);
  }
  // The first group, the objects without a lock, keeps its place in front and is left out. This
  // check must come before the sorting below, which would make it pass for any order.
  EXPECT_TRUE(std::is_sorted(countsFr.begin() + 1, countsFr.end(), std::greater<>()));
  // Sorted on both sides because the two catalogs may order the groups differently; what has to
  // agree is the set of counts, repeated ones included.
  std::sort(countsFr.begin(), countsFr.end());
  std::sort(countsEn.begin(), countsEn.end());
  EXPECT_EQ(countsFr, countsEn);
  json north = Ok("GET", "/legend", {{"mode", "1"}});
  EXPECT_EQ(north["entries"][0].at("label"), "Verrou");
  EXPECT_EQ(north["entries"][0].at("active"), true);

  // Back in English the bubble is the one it was.
  Ok("POST", "/settings", {{"language", "en"}});
  // Compares the whole bubble with the one from the first activation, so titles, objects and order
  // all have to come back.
  EXPECT_EQ(Ok("GET", "/bubble"), english);
  // And activating the entry again still resets it: the new session's
  // legend state is the plug-in's own.
  json reset = Ok("POST", "/activate", {{"mode", "1"}, {"position", "1"}});
  // Activating the active entry switches it off. A new session that showed the grouping but had
  // lost the legend's state would switch it on again here.
  EXPECT_EQ(reset.at("activation").at("active"), false);
  EXPECT_FALSE(reset.at("bubble").at("grouped"));
}

TEST_F(ServeApiTest, ALimitChangesWhatTheGroupsShowNotWhatTheyHold) {
  const json before = Ok("POST", "/activate", {{"mode", "1"}, {"position", "1"}}).at("bubble");
  EXPECT_EQ(Ok("POST", "/settings", {{"limit", "4"}}).at("limit"), 4);
  const json after = Ok("GET", "/bubble");
  // Titles, counts and order are unchanged: the count is what a group holds, not the number of
  // objects listed in it.
  EXPECT_EQ(Groups(after), Groups(before));
  for (const json& group : after.at("groups")) {
    SCOPED_TRACE(group.at("title").get<std::string>());
    // A group smaller than the limit lists all it has: with a limit of 4, a count of 277 gives 4
    // objects and a count of 2 gives 2.
    EXPECT_EQ(group.at("objects").size(),
              std::min<std::size_t>(4, group.at("count").get<std::size_t>()));
  }
}

TEST_F(ServeApiTest, AnUngroupedSessionStaysUngroupedInTheNewLanguage) {
  // Moves to another quadrant without activating an entry, so there is a mode to keep and no
  // grouping.
  Ok("POST", "/legend", {{"mode", "4"}});
  Ok("POST", "/settings", {{"language", "fr"}});
  json bubble = Ok("GET", "/bubble");
  EXPECT_FALSE(bubble.at("grouped"));
  // The ungrouped bubble lists 15 objects, one page of that size out of the sample's 300 results.
  EXPECT_EQ(bubble.at("shown").size(), 15u);
  EXPECT_EQ(Ok("GET", "/settings").at("mode"), 4);
  const json west = Ok("GET", "/legend", {{"mode", "4"}});
  for (const json& entry : west.at("entries")) {
    EXPECT_FALSE(entry.at("active")) << entry.dump();
  }
}

/// The text keys the page's files use: t("Key", ...) in its script,
/// data-text="Key" and data-label="Key" in its HTML, and the quadrants'
/// name: and label: keys.
std::set<std::string> KeysThePageUses() {
  std::set<std::string> keys;
  // The word boundary keeps calls such as get("...") from counting as t("..."). A key is two runs
  // of letters joined by a dot, in double quotes right after the marker, so a key with a digit, in
  // single quotes or put together at run time is not found.
  const std::regex use(R"re((?:\bt\(|data-text=|data-label=|name: |label: )"([A-Za-z]+\.[A-Za-z]+)")re");
  for (const char* file : {"compass.js", "index.html"}) {
    std::ifstream in(std::string(LUMO_SOURCE_DIR) + "/tools/compass-demo/web/" + file);
    std::stringstream text;
    text << in.rdbuf();
    // Needs a name of its own: the regex iterators below point into this string, and a temporary
    // would be gone before the loop ran.
    const std::string source = text.str();
    for (std::sregex_iterator it(source.begin(), source.end(), use), end; it != end; ++it) {
      // Group 1 is the key without its marker and quotes; the set drops repeated uses.
      keys.insert((*it)[1]);
    }
  }
  return keys;
}

TEST_F(ServeApiTest, ThePageGetsEveryTextItUsesInEachLanguage) {
  // Guards the test against a scan that finds nothing: with an empty set the loop over the keys
  // further down would pass without checking a text. The known keys in the loop below have to be
  // among those found.
  const std::set<std::string> used = KeysThePageUses();
  // The scan finds the page's wording: its title, buttons and quadrants.
  for (const char* key : {"Web.Title", "Web.Apply", "Web.ThirdQuadrant", "Quadrant.North",
                          "Web.PagePosition", "Count.Objects"}) {
    EXPECT_EQ(used.count(key), 1u) << key;
  }
  const lumotest::Schema schema = lumotest::DemoSchema();
  json english;
  // English has to come first, because the first round fills the texts that the later languages
  // are compared with.
  for (const char* language : {"en", "fr", "de"}) {
    SCOPED_TRACE(language);
    Ok("POST", "/settings", {{"language", language}});
    const json reply = Ok("GET", "/texts");
    EXPECT_EQ(schema.Check(reply, "texts"), "");
    EXPECT_EQ(reply.at("language"), language);
    const json& texts = reply.at("texts");
    for (const std::string& key : used) {
      SCOPED_TRACE(key);
      // Ends the test at a missing key, since at() on the next line would throw.
      ASSERT_TRUE(texts.contains(key));
      // A missing text would come as "<key>".
      EXPECT_NE(texts.at(key), "<" + key + ">");
    }
    if (english.is_null()) {
      english = texts;
    } else {
      // A catalog that answered with the English wording would pass the check for "<key>" above;
      // these two texts show that the language really changed.
      EXPECT_NE(texts.at("Web.Apply"), english.at("Web.Apply"));
      EXPECT_NE(texts.at("Web.KeyboardHint"), english.at("Web.KeyboardHint"));
    }
  }
  // The language comes from the session, so naming one in the call is refused as a parameter the
  // call does not take.
  EXPECT_EQ(Call("GET", "/texts", {{"language", "fr"}}).status, 400);
}

TEST_F(ServeApiTest, RefusalsAreWordedInTheSessionsLanguage) {
  struct Case {
    const char* method;
    const char* path;
    std::multimap<std::string, std::string> params;
    int status;
    const char* key;
    std::vector<std::string> parameters;
  };
  // The parameters are the values that the wording must contain, in the order Text takes them. The
  // last row has two: the limit that was asked for and the largest one allowed.
  const Case cases[] = {
      {"GET", "/nope", {}, 404, "Error.ApiNoCall", {"/nope"}},
      {"DELETE", "/bubble", {}, 405, "Error.ApiMethod", {"DELETE", "/bubble"}},
      {"GET", "/legend", {}, 400, "Error.ParamMissing", {"mode"}},
      {"GET", "/legend", {{"mode", "north"}}, 400, "Error.ParamNotNumber", {"mode", "north"}},
      {"GET", "/legend", {{"mode", "1"}, {"mode", "2"}}, 400, "Error.ParamTwice", {"mode"}},
      {"GET", "/bubble", {{"full", "1"}}, 400, "Error.ParamUnknown", {"full"}},
      {"GET", "/legend", {{"mode", "5"}}, 400, "Error.NoMode", {"5"}},
      {"POST", "/settings", {{"language", "../en"}}, 400, "Error.LanguageName", {"../en"}},
      {"POST", "/settings", {{"limit", "0"}}, 400, "Error.Limit", {"0", "1000000"}},
  };
  // The English wording of each, to tell that the others are not it.
  std::vector<std::string> english;
  // Collected before the first change of language, while the session is still in the English that
  // SetUp gave it.
  for (const Case& c : cases) {
    english.push_back(Call(c.method, c.path, c.params).body.value("error", ""));
  }
  for (const char* language : {"fr", "de"}) {
    SCOPED_TRACE(language);
    Ok("POST", "/settings", {{"language", language}});
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const Case& c = cases[i];
      SCOPED_TRACE(std::string(c.method) + " " + c.path + " " + testing::PrintToString(c.params));
      ApiReply reply = Call(c.method, c.path, c.params);
      EXPECT_EQ(reply.status, c.status);
      const std::string error = reply.body.value("error", "");
      EXPECT_NE(error, english[i]);
      const std::vector<std::string>& p = c.parameters;
      // Text is given no language, so the expected wording is built while the session is in the
      // one under test. It takes its values as a braced list, hence a branch for one and one for
      // two; a row with three would need another.
      EXPECT_EQ(error, p.size() == 1 ? Text(c.key, {p[0]}) : Text(c.key, {p[0], p[1]}));
      // Names, paths and numbers stay as they are in each language; only the words around them are
      // translated.
      for (const std::string& p : c.parameters) EXPECT_NE(error.find(p), std::string::npos) << p;
    }
    // Two of the refused rows are POST /settings, and neither may have moved the session off its
    // language.
    EXPECT_EQ(Ok("GET", "/settings").at("language"), language);
  }
}

// The request's own query, as the server reads it: a repeated part, even
// the same one twice, reaches the handler and is refused; so is a part with
// a second '='.
TEST_F(ServeApiTest, TheQueryOfARequestIsReadPartByPart) {
  // The good rows below read the legends of modes 2 and 4, so a GET that moved the compass would
  // differ from mode 3 in Seen.
  Ok("POST", "/legend", {{"mode", "3"}});
  const json before = Seen();
  struct Case {
    const char* method;
    const char* target;
    int status;
    const char* message;
  };
  // A part is split at its first '=', so "mode=7=2" gives the value "7=2", and "mode" alone gives
  // an empty value. Empty parts between '&' are skipped, but "=1" has a value without a name and
  // is refused. Escapes are decoded in the path, in names and in values: %6C is "l", %64 is "d"
  // and %2B is "+", which is then refused as a sign. Names are case-sensitive. Rows with status
  // 200 have no message to look for.
  const Case cases[] = {
      {"GET", "/api/legend?mode=1&mode=1", 400, "mode is given more than once"},
      {"POST", "/api/legend?mode=1&mode=1", 400, "mode is given more than once"},
      {"POST", "/api/activate?mode=1&position=1&position=1", 400, "position is given more than once"},
      {"GET", "/api/legend?mode=7=2", 400, "mode \"7=2\" is not a whole number"},
      {"GET", "/api/legend?mode", 400, "mode \"\" is not a whole number"},
      {"GET", "/api/legend?mode=2&=1", 400, "unknown parameter"},
      {"GET", "/api/legend?mode=1&Mode=1", 400, "unknown parameter Mode"},
      {"GET", "/api/legend?mode=%2B1", 400, "mode \"+1\" is not a whole number"},
      {"GET", "/api/legend?mo%64e=2", 200, ""},
      {"GET", "/api/legend?&mode=2&", 200, ""},
      {"GET", "/api/%6Cegend?mode=4", 200, ""},
      {"GET", "/api/settings", 200, ""},
      {"GET", "/api/settings?", 200, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.target);
    ApiReply reply = HandleApi(*_web, ApiRequestOf(c.method, c.target));
    EXPECT_EQ(reply.status, c.status) << reply.body.dump();
    if (c.status != 200) {
      EXPECT_NE(reply.body.value("error", "").find(c.message), std::string::npos)
          << reply.body.dump();
    }
    EXPECT_EQ(Seen(), before);
  }
  // Both copies of a=1 are kept, which is what lets the handler see a repeated parameter. In a
  // query a bare '+' is a space, like %20.
  EXPECT_EQ(QueryParams("a=1&a=1&b=x%20y+z&c"),
            (std::multimap<std::string, std::string>{{"a", "1"}, {"a", "1"}, {"b", "x y z"}, {"c", ""}}));
  // An escape with other than hex digits, or one cut short by the end of the text, stays as it was
  // written.
  EXPECT_EQ(PercentDecoded("%zz%4"), "%zz%4");
}

TEST_F(ServeApiTest, GroupPagesDefaultToTheFirstPageOfFifty) {
  Ok("POST", "/activate", {{"mode", "1"}, {"position", "1"}});
  json first = Ok("GET", "/group", {{"group", "1"}});
  EXPECT_EQ(first.at("page"), 1);
  EXPECT_EQ(first.at("pageSize"), kDefaultPageSize);
  EXPECT_EQ(first.at("objects").size(), static_cast<std::size_t>(kDefaultPageSize));
  json last = Ok("GET", "/group", {{"group", "1"}, {"page", "6"}});
  // The group holds 277 objects: five full pages make 250, and page 6 has the remaining 27.
  EXPECT_EQ(last.at("objects").size(), 277u - 5 * 50);
}

TEST_F(ServeApiTest, TheBubbleNamesTheEntryItIsGroupedBy) {
  struct Case {
    int mode;
    int position;
    const char* label;
    const char* attribute;
  };
  // No entry follows itself, as activating the active one would switch it off. The last row is
  // activated once more after the loop, so a new last row means changing that call too.
  const Case cases[] = {
      {2, 1, "Name", "name"},
      {1, 1, "Lock", "LOCKUSER"},
      {4, 2, "Modification date", "C_modified"},
      {4, 1, "Design review", "V_review"},  // a legend extension's date
      {3, 1, "Project", "V_project"},       // beside the third quadrant's inert line
  };
  const lumotest::Schema schema = lumotest::DemoSchema();
  EXPECT_TRUE(Ok("GET", "/bubble").at("activeEntry").is_null());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // No POST /legend comes first: activating an entry moves the compass to that entry's quadrant,
    // which the mode check below confirms.
    const json activated = Ok("POST", "/activate", {{"mode", std::to_string(c.mode)},
                                                    {"position", std::to_string(c.position)}});
    const json expected = {{"mode", c.mode}, {"position", c.position}, {"label", c.label},
                           {"attribute", c.attribute}};
    EXPECT_EQ(schema.Check(activated, "activate"), "");
    EXPECT_EQ(activated.at("bubble").at("activeEntry"), expected);
    EXPECT_EQ(Ok("GET", "/bubble").at("activeEntry"), expected);
    // Reading the legends leaves the compass on the entry's quadrant.
    EXPECT_EQ(Ok("GET", "/settings").at("mode"), c.mode);
  }
  // The last one again: ungrouped, no entry.
  const json reset = Ok("POST", "/activate", {{"mode", "3"}, {"position", "1"}});
  // The second activation in a row of the same entry takes the grouping away instead of building
  // it again.
  EXPECT_FALSE(reset.at("bubble").at("grouped"));
  EXPECT_TRUE(reset.at("bubble").at("activeEntry").is_null());
}

TEST_F(ServeApiTest, AnAnswerOverTheByteLimitGivesEveryGroupTheSameFirstObjects) {
  Ok("POST", "/settings", {{"limit", "40"}});
  const json whole = Ok("POST", "/activate", {{"mode", "2"}, {"position", "1"}});
  const std::size_t size = JsonText(whole).size();
  // Makes sure that the limits below, a third of the size and 8000 bytes among them, really force
  // a cut; a small answer would fit and prove nothing.
  ASSERT_GT(size, 20000u);

  json fitting = whole;
  FitAnswer(fitting, size);
  EXPECT_EQ(fitting, whole) << "an answer within the limit is left as it is";

  // From the first limit that no longer fits, one byte under the full size, down to a small fixed
  // one.
  for (const std::size_t limit : {size - 1, size / 3, std::size_t{8000}}) {
    SCOPED_TRACE(limit);
    json cut = whole;
    FitAnswer(cut, limit);
    EXPECT_LE(JsonText(cut).size(), limit);
    EXPECT_EQ(cut.at("objectsCut"), true);
    const json& groups = cut.at("bubble").at("groups");
    ASSERT_EQ(groups.size(), whole.at("bubble").at("groups").size());
    // The first group sets the measure for the others, so it has to hold at least as many objects
    // as the cut leaves to a group. With 3 kept here, a group of 2 still lists 2 and a larger one
    // lists 3.
    std::size_t kept = groups.at(0).at("objects").size();
    EXPECT_GT(kept, 0u);
    for (std::size_t g = 0; g < groups.size(); ++g) {
      const json& before = whole.at("bubble").at("groups").at(g);
      const json& after = groups.at(g);
      // The cut shortens the list of objects, not the count, so the page can still tell how many
      // the group holds.
      EXPECT_EQ(after.at("count"), before.at("count"));
      const std::size_t n = after.at("objects").size();
      EXPECT_EQ(n, std::min(kept, before.at("objects").size()));
      for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(after.at("objects").at(i), before.at("objects").at(i));
    }
  }
  // A page of a group is cut the same way, and keeps its numbering.
  json page = Ok("GET", "/group", {{"group", "1"}, {"pageSize", "40"}});
  const json pageWhole = page;
  // Half the size of the uncut page. The page size stays at the 40 asked for, although fewer
  // objects are listed, so the numbers of the following pages still hold.
  FitAnswer(page, JsonText(pageWhole).size() / 2);
  EXPECT_EQ(page.at("objectsCut"), true);
  EXPECT_LT(page.at("objects").size(), pageWhole.at("objects").size());
  EXPECT_EQ(page.at("pageSize"), pageWhole.at("pageSize"));
  EXPECT_EQ(page.at("objects").at(0), pageWhole.at("objects").at(0));
}

TEST_F(ServeApiTest, TheResultsPageInTheBubblesOrderGroupedOrNot) {
  const lumotest::Schema schema = lumotest::DemoSchema();
  const json shown = Ok("GET", "/bubble").at("shown");
  const json first = Ok("GET", "/results", {{"pageSize", "15"}});
  EXPECT_EQ(schema.Check(first, "page"), "");
  // Groups are numbered from 1, so 0 marks a page of the results as a whole. The 300 results make
  // 20 pages of 15, the first being what the ungrouped bubble shows.
  EXPECT_EQ(first.at("group"), 0);
  EXPECT_EQ(first.at("count"), 300);
  EXPECT_EQ(first.at("pages"), 20);
  EXPECT_EQ(first.at("objects"), shown);
  const json last = Ok("GET", "/results", {{"page", "20"}, {"pageSize", "15"}});
  ASSERT_EQ(last.at("objects").size(), 15u);
  // Grouped, the results keep the bubble's order, not the groups'.
  Ok("POST", "/activate", {{"mode", "2"}, {"position", "1"}});
  // Page 20 was read before the grouping, so an order taken from the groups would differ from it.
  EXPECT_EQ(Ok("GET", "/results", {{"page", "20"}, {"pageSize", "15"}}), last);
  // Page 21 is one past the last page of 15, page 0 one before the first. The group parameter
  // belongs to /group and is refused here.
  for (const auto& params : std::vector<std::multimap<std::string, std::string>>{
           {{"page", "21"}, {"pageSize", "15"}}, {{"page", "0"}}, {{"pageSize", "0"}},
           {{"pageSize", "1001"}}, {{"group", "1"}}}) {
    SCOPED_TRACE(json(params).dump());
    const ApiReply reply = Call("GET", "/results", params);
    EXPECT_EQ(reply.status, 400);
    EXPECT_TRUE(reply.body.contains("error"));
  }
}

TEST(EntityTag, NamesTheContentAndIsMatchedWeakly) {
  const std::string tag = EntityTag("body { margin: 0 }");
  // The W/ prefix marks a weak tag, and the tag itself stands in double quotes.
  EXPECT_EQ(tag.rfind("W/\"", 0), 0u) << tag;
  EXPECT_EQ(tag.back(), '"');
  EXPECT_EQ(EntityTag("body { margin: 0 }"), tag);
  EXPECT_NE(EntityTag("body { margin: 1 }"), tag);
  // A single zero byte counts as content, so the tag must be taken over the string's length and
  // not up to its first zero.
  EXPECT_NE(EntityTag(""), EntityTag(std::string(1, '\0')));

  // Without the two characters W/ this is the same quoted tag in its strong form.
  const std::string strong = tag.substr(2);
  struct Case {
    std::string header;
    bool matches;
  };
  // The header may list several tags, with spaces or tabs around the commas, and "*" matches
  // whatever the tag is. The last row lacks the closing quote and so is no complete tag.
  const Case cases[] = {
      {tag, true},
      {strong, true},  // compared weakly
      {"*", true},
      {"\"other\", " + tag, true},
      {"\"other\" ,\t" + strong + " ", true},
      {"", false},
      {"\"other\"", false},
      {EntityTag("something else"), false},
      {tag.substr(0, tag.size() - 1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    EXPECT_EQ(MatchesEntityTag(c.header, tag), c.matches);
  }
}

}  // namespace
}  // namespace compassdemo
