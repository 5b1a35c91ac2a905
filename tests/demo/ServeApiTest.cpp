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
#include "tools/compass-demo/Messages.h"
#include "tools/compass-demo/ServeApi.h"

namespace compassdemo {
namespace {

using nlohmann::json;

class ServeApiTest : public testing::Test {
 protected:
  void SetUp() override {
    WebSetup setup;
    setup.session.pluginPath = LUMO_PLUGIN_PATH;
    setup.session.resultsName = "sample.json";
    setup.info.resultsName = "sample.json";
    setup.info.clockSeconds = 1717243200;
    setup.info.language = "en";
    xalhost::SetClock(1717243200);
    _web = std::make_unique<WebSession>(
        ReadResultsFile(std::string(LUMO_SOURCE_DIR) + "/data/sample.json", "sample.json"),
        std::move(setup));
  }
  void TearDown() override {
    if (_web) {
      EXPECT_EQ(_web->Close(), 0);
    }
    _web.reset();
    xalhost::ResetCatalogSettings();
    xalhost::UseSystemClock();
  }

  ApiReply Call(const std::string& method, const std::string& path,
                std::multimap<std::string, std::string> params = {}) {
    return HandleApi(*_web, {method, path, std::move(params)});
  }
  json Ok(const std::string& method, const std::string& path,
          std::multimap<std::string, std::string> params = {}) {
    ApiReply reply = Call(method, path, std::move(params));
    EXPECT_EQ(reply.status, 200) << method << " " << path << ": " << reply.body.dump();
    return reply.body;
  }
  /// What the page can see: the settings, the legend of the current mode
  /// and the bubble.
  json Seen() {
    json settings = Ok("GET", "/settings");
    return {{"settings", settings},
            {"legend", Ok("GET", "/legend", {{"mode", std::to_string(settings.at("mode").get<int>())}})},
            {"bubble", Ok("GET", "/bubble")}};
  }

  std::unique_ptr<WebSession> _web;
};

/// Each group's title and count.
std::vector<std::pair<std::string, int>> Groups(const json& bubble) {
  std::vector<std::pair<std::string, int>> groups;
  for (const json& g : bubble.at("groups")) groups.emplace_back(g.at("title"), g.at("count"));
  return groups;
}

TEST_F(ServeApiTest, RefusedCallsAnswer4xxWithAnErrorAndChangeNothing) {
  // A grouped bubble on South, so that a refused call has something to undo.
  Ok("POST", "/activate", {{"mode", "1"}, {"position", "1"}});
  Ok("GET", "/legend", {{"mode", "2"}});
  const json before = Seen();
  ASSERT_TRUE(before["bubble"].at("grouped"));

  struct Case {
    const char* method;
    const char* path;
    std::multimap<std::string, std::string> params;
    int status;
    const char* message;  ///< a part of the error
  };
  const Case cases[] = {
      {"GET", "/nope", {}, 404, "no API call /nope"},
      {"GET", "", {}, 404, "no API call"},
      {"GET", "/legend/", {{"mode", "1"}}, 404, "no API call /legend/"},
      {"POST", "/legend", {{"mode", "1"}}, 405, "POST /legend"},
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
    ASSERT_TRUE(reply.body.is_object());
    EXPECT_EQ(reply.body.size(), 1u) << reply.body.dump();
    std::string error = reply.body.value("error", "");
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(Seen(), before);
  }
}

TEST_F(ServeApiTest, ANewLanguageKeepsTheQuadrantAndTheGrouping) {
  const json english = Ok("POST", "/activate", {{"mode", "1"}, {"position", "1"}}).at("bubble");
  Ok("GET", "/legend", {{"mode", "2"}});

  json settings = Ok("POST", "/settings", {{"language", "fr"}});
  EXPECT_EQ(settings.at("language"), "fr");
  EXPECT_EQ(settings.at("mode"), 2);
  json french = Ok("GET", "/bubble");
  ASSERT_TRUE(french.at("grouped"));
  auto groupsFr = Groups(french);
  auto groupsEn = Groups(english);
  ASSERT_EQ(groupsFr.size(), groupsEn.size());
  EXPECT_EQ(groupsFr.front(), (std::pair<std::string, int>("Non verrouillé", 277)));
  // The same groups; the French catalog orders the lock holders by count.
  std::vector<int> countsFr;
  std::vector<int> countsEn;
  for (std::size_t i = 0; i < groupsEn.size(); ++i) {
    countsFr.push_back(groupsFr[i].second);
    countsEn.push_back(groupsEn[i].second);
  }
  EXPECT_TRUE(std::is_sorted(countsFr.begin() + 1, countsFr.end(), std::greater<>()));
  std::sort(countsFr.begin(), countsFr.end());
  std::sort(countsEn.begin(), countsEn.end());
  EXPECT_EQ(countsFr, countsEn);
  json north = Ok("GET", "/legend", {{"mode", "1"}});
  EXPECT_EQ(north["entries"][0].at("label"), "Verrou");
  EXPECT_EQ(north["entries"][0].at("active"), true);

  // Back in English the bubble is the one it was.
  Ok("POST", "/settings", {{"language", "en"}});
  EXPECT_EQ(Ok("GET", "/bubble"), english);
  // And activating the entry again still resets it: the new session's
  // legend state is the plug-in's own.
  json reset = Ok("POST", "/activate", {{"mode", "1"}, {"position", "1"}});
  EXPECT_EQ(reset.at("activation").at("active"), false);
  EXPECT_FALSE(reset.at("bubble").at("grouped"));
}

TEST_F(ServeApiTest, ALimitChangesWhatTheGroupsShowNotWhatTheyHold) {
  const json before = Ok("POST", "/activate", {{"mode", "1"}, {"position", "1"}}).at("bubble");
  EXPECT_EQ(Ok("POST", "/settings", {{"limit", "4"}}).at("limit"), 4);
  const json after = Ok("GET", "/bubble");
  EXPECT_EQ(Groups(after), Groups(before));
  for (const json& group : after.at("groups")) {
    SCOPED_TRACE(group.at("title").get<std::string>());
    EXPECT_EQ(group.at("objects").size(),
              std::min<std::size_t>(4, group.at("count").get<std::size_t>()));
  }
}

TEST_F(ServeApiTest, AnUngroupedSessionStaysUngroupedInTheNewLanguage) {
  Ok("GET", "/legend", {{"mode", "4"}});
  Ok("POST", "/settings", {{"language", "fr"}});
  json bubble = Ok("GET", "/bubble");
  EXPECT_FALSE(bubble.at("grouped"));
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
  const std::regex use(R"re((?:\bt\(|data-text=|data-label=|name: |label: )"([A-Za-z]+\.[A-Za-z]+)")re");
  for (const char* file : {"compass.js", "index.html"}) {
    std::ifstream in(std::string(LUMO_SOURCE_DIR) + "/tools/compass-demo/web/" + file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    for (std::sregex_iterator it(source.begin(), source.end(), use), end; it != end; ++it) {
      keys.insert((*it)[1]);
    }
  }
  return keys;
}

TEST_F(ServeApiTest, ThePageGetsEveryTextItUsesInEachLanguage) {
  const std::set<std::string> used = KeysThePageUses();
  // The scan finds the page's wording: its title, buttons and quadrants.
  for (const char* key : {"Web.Title", "Web.Apply", "Web.ThirdQuadrant", "Quadrant.North",
                          "Web.PagePosition", "Count.Objects"}) {
    EXPECT_EQ(used.count(key), 1u) << key;
  }
  const lumotest::Schema schema(std::string(LUMO_SOURCE_DIR) + "/data/demo-json.schema.json");
  json english;
  for (const char* language : {"en", "fr", "de"}) {
    SCOPED_TRACE(language);
    Ok("POST", "/settings", {{"language", language}});
    const json reply = Ok("GET", "/texts");
    EXPECT_EQ(schema.Check(reply, "texts"), "");
    EXPECT_EQ(reply.at("language"), language);
    const json& texts = reply.at("texts");
    for (const std::string& key : used) {
      SCOPED_TRACE(key);
      ASSERT_TRUE(texts.contains(key));
      // A missing text would come as "<key>".
      EXPECT_NE(texts.at(key), "<" + key + ">");
    }
    if (english.is_null()) {
      english = texts;
    } else {
      EXPECT_NE(texts.at("Web.Apply"), english.at("Web.Apply"));
      EXPECT_NE(texts.at("Web.KeyboardHint"), english.at("Web.KeyboardHint"));
    }
  }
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
      EXPECT_EQ(error, p.size() == 1 ? Text(c.key, {p[0]}) : Text(c.key, {p[0], p[1]}));
      for (const std::string& p : c.parameters) EXPECT_NE(error.find(p), std::string::npos) << p;
    }
    EXPECT_EQ(Ok("GET", "/settings").at("language"), language);
  }
}

TEST_F(ServeApiTest, GroupPagesDefaultToTheFirstPageOfFifty) {
  Ok("POST", "/activate", {{"mode", "1"}, {"position", "1"}});
  json first = Ok("GET", "/group", {{"group", "1"}});
  EXPECT_EQ(first.at("page"), 1);
  EXPECT_EQ(first.at("pageSize"), kDefaultPageSize);
  EXPECT_EQ(first.at("objects").size(), static_cast<std::size_t>(kDefaultPageSize));
  json last = Ok("GET", "/group", {{"group", "1"}, {"page", "6"}});
  EXPECT_EQ(last.at("objects").size(), 277u - 5 * 50);
}

}  // namespace
}  // namespace compassdemo
