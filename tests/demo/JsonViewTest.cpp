// The demo's JSON views driven through the real plug-in: the legend, the
// bubble before and after a grouping, the overflow group of an ungrouped
// bubble, the pages of a group, and the refusals that name the valid choices.
// Every view is also checked against the published schema.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "tests/demo/SchemaCheck.h"
#include "reference/host/XALHostControl.h"
#include "tools/compass-demo/JsonView.h"
#include "tools/compass-demo/ResultsFile.h"
#include "tools/compass-demo/Session.h"

namespace compassdemo {
namespace {

using nlohmann::json;

/// `count` objects "R01".."R40": every fifth locked by "ann", the others
/// unlocked; each has a creation date and every other one a version.
std::string Results(int count) {
  // The counts the tests expect follow from the two remainders below. With 40 objects, R05, R10
  // and so on to R40 are locked, which makes 8, and the other 32 are not.
  json objects = json::array();
  for (int i = 1; i <= count; ++i) {
    char name[16];
    // Two digits with a leading zero, the same format as in Numbered(), so the two can be compared
    // as text.
    std::snprintf(name, sizeof name, "R%02d", i);
    // The date is a JSON number, distinct for each object, so a test can tell both a mixed-up
    // object and a date turned into text.
    json item = {{"PLM_ExternalID", name}, {"C_created", 1700000000 + i}};
    if (i % 5 == 0) item["LOCKUSER"] = "ann";
    if (i % 2 == 0) item["V_version"] = "A." + std::to_string(i);
    objects.push_back(item);
  }
  return json{{"title", "Search: R"}, {"now", 1717243200}, {"objects", objects}}.dump();
}

// Holds the one session a test works on. A test calls Open() before S(); the session is closed and
// destroyed by TearDown(), which gtest also runs after each test.
class JsonViewTest : public testing::Test {
 protected:
  // `limit` bounds both the results shown ungrouped and the members shown of each group. The new
  // session is built before the assignment destroys an old one, so a test that opens several calls
  // TearDown() in between.
  void Open(int count, int limit = 15) {
    SessionSetup setup;
    setup.pluginPath = LUMO_PLUGIN_PATH;
    setup.resultsName = "r.json";
    setup.shownLimit = limit;
    _session = std::make_unique<Session>(ParseResults(Results(count), "r.json"), setup);
  }
  void TearDown() override {
    // There is no session when a test never opened one or has already called TearDown() itself;
    // the reset below makes a second call harmless.
    if (_session) {
      EXPECT_EQ(_session->Close(), 0);
    }
    _session.reset();
  }
  // Valid only between Open() and TearDown(); outside them the pointer is null.
  Session& S() { return *_session; }

  const lumotest::Schema& Schema() {
    // Loaded on first use and then shared by all tests of the process, since it does not depend on
    // the session.
    static const lumotest::Schema schema = lumotest::DemoSchema();
    return schema;
  }
  void ExpectValid(const json& value, const char* shape) {
    // Check() returns an empty text for a value that fits the shape, otherwise the path and the
    // problem. On a failure the value is printed too, cut to 400 characters.
    std::string problem = Schema().Check(value, shape);
    EXPECT_EQ(problem, "") << value.dump().substr(0, 400);
  }

 private:
  std::unique_ptr<Session> _session;
};

std::vector<std::string> NamesOf(const json& objects) {
  std::vector<std::string> names;
  // An object without a name makes at() throw, which fails the test rather than shortening the
  // list.
  for (const json& o : objects) names.push_back(o.at("name").get<std::string>());
  return names;
}

// The names from `from` to `to`, both included, as Results() writes them: Numbered(16, 20) gives
// R16, R17, R18, R19, R20.
std::vector<std::string> Numbered(int from, int to) {
  std::vector<std::string> names;
  for (int i = from; i <= to; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "R%02d", i);
    names.push_back(name);
  }
  return names;
}

// Turns a refusal into its text for comparison. Only CommandError is caught, so an exception of
// another type still fails the test, and a call that is wrongly accepted shows up as "(no error)".
std::string ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const CommandError& e) {
    return e.what();
  }
  return "(no error)";
}

TEST_F(JsonViewTest, LegendOfEachModeWithPositionsFromOne) {
  Open(40);
  json north = LegendJson(S(), 1);
  ExpectValid(north, "legend");
  EXPECT_EQ(north.at("mode"), 1);
  EXPECT_EQ(north.at("quadrant"), "North");
  ASSERT_EQ(north.at("entries").size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    // Positions start at 1 while the array starts at 0; ActivateJson() takes the same positions.
    EXPECT_EQ(north["entries"][i].at("position"), i + 1);
    EXPECT_EQ(north["entries"][i].at("active"), false);
  }
  EXPECT_EQ(north["entries"][0].at("label"), "Lock");
  json south = LegendJson(S(), 2);
  EXPECT_EQ(south.at("quadrant"), "South");
  // Asking for the legend of another mode also switches the session to that mode.
  EXPECT_EQ(S().Mode(), 2);
  EXPECT_EQ(south.at("entries").size(), 4u);
}

TEST_F(JsonViewTest, TheFirstBubbleShowsTheFirstResultsUngrouped) {
  Open(40);
  json bubble = BubbleJson(S());
  ExpectValid(bubble, "bubble");
  EXPECT_EQ(bubble.at("caption"), "Search: R");
  EXPECT_EQ(bubble.at("total"), 40);
  EXPECT_EQ(bubble.at("grouped"), false);
  EXPECT_EQ(NamesOf(bubble.at("shown")), Numbered(1, 15));
  // The session shows the first results as a search does: no overflow yet.
  EXPECT_TRUE(bubble.at("groups").empty());
}

TEST_F(JsonViewTest, ActivationRegroupsAndTheGroupsCoverTheResultsInOrder) {
  // A limit of 3 is below the size of both groups, so each group's list of objects must be cut
  // while its count stays whole.
  Open(40, 3);
  json after = ActivateJson(S(), 1, 1);
  ExpectValid(after, "activate");
  EXPECT_EQ(after.at("activation"),
            (json{{"mode", 1}, {"position", 1}, {"label", "Lock"}, {"wasActive", false},
                  {"active", true}, {"redrawn", true}}));
  EXPECT_EQ(after.at("legend").at("entries")[0].at("active"), true);
  const json& bubble = after.at("bubble");
  EXPECT_EQ(bubble.at("grouped"), true);
  // Once grouped, the objects appear only inside their groups.
  EXPECT_TRUE(bubble.at("shown").empty());
  ASSERT_EQ(bubble.at("groups").size(), 2u);
  const json& unlocked = bubble["groups"][0];
  const json& locked = bubble["groups"][1];
  EXPECT_EQ(unlocked.at("title"), "Not locked");
  EXPECT_EQ(locked.at("title"), "Locked by: ann");
  // The groups follow one another: 1 to 32, then 33 to 40.
  EXPECT_EQ(unlocked.at("count"), 32);
  EXPECT_EQ(unlocked.at("first"), 1);
  EXPECT_EQ(unlocked.at("last"), 32);
  EXPECT_EQ(locked.at("count"), 8);
  EXPECT_EQ(locked.at("first"), 33);
  EXPECT_EQ(locked.at("last"), 40);
  // Each group shows its first members, up to the limit.
  EXPECT_EQ(NamesOf(locked.at("objects")), (std::vector<std::string>{"R05", "R10", "R15"}));
  EXPECT_EQ(unlocked.at("objects").size(), 3u);
}

TEST_F(JsonViewTest, TheResetBubbleShowsTheFirstResultsThenTheOverflowRange) {
  struct Case {
    int count;
    bool overflow;
    int last;
  };
  // 40 results: 16 to 30 in the overflow group; 20: 16 to 20; 15: none.
  const Case cases[] = {{40, true, 30}, {20, true, 20}, {15, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    Open(c.count);
    ActivateJson(S(), 1, 1);
    // Activating the same entry a second time switches it off and ungroups the bubble.
    json reset = ActivateJson(S(), 1, 1);
    ExpectValid(reset, "activate");
    EXPECT_EQ(reset.at("activation").at("wasActive"), true);
    EXPECT_EQ(reset.at("activation").at("active"), false);
    const json& bubble = reset.at("bubble");
    EXPECT_EQ(bubble.at("grouped"), false);
    EXPECT_EQ(NamesOf(bubble.at("shown")), Numbered(1, 15));
    ASSERT_EQ(bubble.at("groups").size(), c.overflow ? 1u : 0u);
    if (c.overflow) {
      const json& overflow = bubble["groups"][0];
      EXPECT_EQ(overflow.at("overflow"), true);
      EXPECT_EQ(overflow.at("first"), 16);
      EXPECT_EQ(overflow.at("last"), c.last);
      // The overflow group's count is the number of all results, not of its own range: with 40
      // results it lists 15 objects but counts 40.
      EXPECT_EQ(overflow.at("count"), c.count);
      EXPECT_EQ(overflow.at("title"), "Results 16 to " + std::to_string(c.last) + " of " +
                                          std::to_string(c.count));
      EXPECT_EQ(NamesOf(overflow.at("objects")), Numbered(16, c.last));
    }
    // Closes this case's session, and checks that it closes cleanly, before the next case opens
    // its own.
    TearDown();
  }
}

TEST_F(JsonViewTest, ObjectsCarryTheirAttributesWithDatesAsNumbers) {
  Open(4);
  json shown = BubbleJson(S()).at("shown");
  ASSERT_EQ(shown.size(), 4u);
  // Whole objects are compared, so an extra field would fail as well. R01 has an odd number and
  // therefore no version, and the field is absent rather than empty.
  EXPECT_EQ(shown[0], (json{{"name", "R01"}, {"C_created", 1700000001}}));
  EXPECT_EQ(shown[1], (json{{"name", "R02"}, {"C_created", 1700000002}, {"V_version", "A.2"}}));
}

TEST_F(JsonViewTest, PagesOfAGroupTogetherGiveEveryMemberOnce) {
  Open(40, 3);
  ActivateJson(S(), 1, 1);
  struct Case {
    int group;
    int pageSize;
    int pages;
  };
  // Group 1 has 32 members and group 2 has 8; the pages are the quotient rounded up. Pages of 10
  // give 4, the last with 2 members; pages of 31 give 2, the last with 1; 1000 is the largest page
  // size accepted.
  const Case cases[] = {{1, 10, 4}, {1, 32, 1}, {1, 31, 2}, {2, 1, 8}, {2, 1000, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.group) + " by " + std::to_string(c.pageSize));
    std::vector<std::string> all;
    for (int page = 1; page <= c.pages; ++page) {
      json p = GroupPageJson(S(), c.group, page, c.pageSize);
      ExpectValid(p, "page");
      EXPECT_EQ(p.at("pages"), c.pages);
      EXPECT_EQ(p.at("page"), page);
      EXPECT_EQ(p.at("pageSize"), c.pageSize);
      EXPECT_LE(p.at("objects").size(), static_cast<std::size_t>(c.pageSize));
      for (const std::string& n : NamesOf(p.at("objects"))) all.push_back(n);
    }
    json bubble = BubbleJson(S());
    const json& group = bubble["groups"][static_cast<std::size_t>(c.group) - 1];
    EXPECT_EQ(static_cast<int>(all.size()), group.at("count").get<int>());
    // Names without duplicates, as many as the group counts, mean that no member is repeated or
    // left out between pages.
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), all.size());
    // The first page starts with what the bubble shows of the group.
    std::vector<std::string> shown = NamesOf(group.at("objects"));
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + shown.size()), shown);
  }
}

TEST_F(JsonViewTest, RefusalsNameTheValidChoices) {
  Open(40);
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* error;
  };
  // The calls are stored as lambdas and run only inside ErrorOf(), so each one meets the session
  // as it is at that moment: here still ungrouped.
  const Case beforeGrouping[] = {
      {"mode 0", [&] { LegendJson(S(), 0); }, "no mode 0 (modes 1 North, 2 South, 3 and 4 West)"},
      {"mode 5", [&] { ActivateJson(S(), 5, 1); },
       "no mode 5 (modes 1 North, 2 South, 3 and 4 West)"},
      {"entry 7", [&] { ActivateJson(S(), 1, 7); },
       "no entry 7 in the legend of mode 1 (entries 1 to 3)"},
      {"entry 0", [&] { ActivateJson(S(), 2, 0); },
       "no entry 0 in the legend of mode 2 (entries 1 to 4)"},
      {"entry -1", [&] { ActivateJson(S(), 4, -1); },
       "no entry -1 in the legend of mode 4 (entries 1 to 2)"},
      {"no groups", [&] { GroupPageJson(S(), 1, 1, 10); }, "no group 1: the bubble has no groups"},
  };
  for (const Case& c : beforeGrouping) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ErrorOf(c.call), c.error);
  }
  // A refused request changes nothing.
  EXPECT_EQ(BubbleJson(S()).at("grouped"), false);
  ActivateJson(S(), 1, 1);
  // Grouping by lock gives two groups. Group 1 has 32 members, so pages of 20 make 2 pages and
  // page 3 is the first one refused.
  const Case grouped[] = {
      {"group 3", [&] { GroupPageJson(S(), 3, 1, 10); }, "no group 3 in the bubble (groups 1 to 2)"},
      {"group 0", [&] { GroupPageJson(S(), 0, 1, 10); }, "no group 0 in the bubble (groups 1 to 2)"},
      {"page 3", [&] { GroupPageJson(S(), 1, 3, 20); }, "no page 3 of group 1 (pages 1 to 2)"},
      {"page 0", [&] { GroupPageJson(S(), 1, 0, 20); }, "no page 0 of group 1 (pages 1 to 2)"},
      {"page size 0", [&] { GroupPageJson(S(), 1, 1, 0); },
       "a page of 0 objects: a page holds 1 to 1000 objects"},
      {"page size 1001", [&] { GroupPageJson(S(), 1, 1, 1001); },
       "a page of 1001 objects: a page holds 1 to 1000 objects"},
  };
  for (const Case& c : grouped) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ErrorOf(c.call), c.error);
  }
  EXPECT_EQ(ErrorJson("x"), (json{{"error", "x"}}));
}

TEST_F(JsonViewTest, TextsAreInTheSessionsLanguage) {
  xalhost::SetLanguage("fr");
  Open(40);
  json legend = LegendJson(S(), 1);
  ActivateJson(S(), 1, 1);
  json reset = ActivateJson(S(), 1, 1);
  std::string error = ErrorOf([&] { ActivateJson(S(), 1, 9); });
  TearDown();
  // The language is set in the host, not in the session, so it would carry over to later tests. It
  // is restored before the checks because at() throws on a missing field and would skip the rest
  // of the test.
  xalhost::ResetCatalogSettings();
  EXPECT_EQ(legend.at("quadrant"), "Nord");
  EXPECT_EQ(legend.at("entries")[0].at("label"), "Verrou");
  EXPECT_EQ(reset.at("bubble").at("groups")[0].at("title"), "R\xC3\xA9sultats 16 \xC3\xA0 30 sur 40");
  // The literals are split after \xA9 because a hex escape takes in every hex digit that follows,
  // and the letter "e" is one.
  EXPECT_EQ(error, "pas d'entr\xC3\xA9" "e 9 dans la l\xC3\xA9gende du mode 1 (entr\xC3\xA9"
                   "es 1 \xC3\xA0 3)");
}

// Shows that the check used by ExpectValid() can fail, so that its empty answer in the other tests
// means something.
TEST_F(JsonViewTest, TheSchemaCheckRefusesWhatTheSchemaForbids) {
  struct Case {
    json value;
    const char* shape;
    const char* problem;
  };
  const json entry = {{"position", 1}, {"label", "Lock"}, {"active", false}};
  // A problem starts with the shape's name and the path to the field, with array indexes from 0,
  // as in legend.entries[0].position. The first case is valid and expects no problem.
  const Case cases[] = {
      {{{"mode", 1}, {"quadrant", "North"}, {"entries", {entry}}}, "legend", ""},
      {{{"mode", 1}, {"quadrant", "North"}}, "legend", "legend: no field entries"},
      {{{"mode", 5}, {"quadrant", "North"}, {"entries", json::array()}}, "legend",
       "legend.mode: above 4"},
      {{{"mode", 1}, {"quadrant", "North"}, {"entries", {{{"position", 0}, {"label", "x"},
                                                          {"active", true}}}}},
       "legend", "legend.entries[0].position: below 1"},
      {{{"mode", 1}, {"quadrant", 3}, {"entries", json::array()}}, "legend",
       "legend.quadrant: not of type \"string\""},
      {{{"name", "A"}, {"C_created", 1.5}}, "object",
       "object.C_created: not of type [\"string\",\"integer\"]"},
      {{{"error", "x"}}, "nothing", "the schema has no shape nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.dump());
    EXPECT_EQ(Schema().Check(c.value, c.shape), c.problem);
  }
}

TEST_F(JsonViewTest, TextIsIndentedUtf8AndInvalidBytesShowAsReplacement) {
  EXPECT_EQ(JsonText(json{{"a", 1}}), "{\n  \"a\": 1\n}\n");
  // A lone E9 byte is not valid UTF-8. It must come out as U+FFFD, the bytes EF BF BD, where the
  // library's dump() would throw by default.
  EXPECT_EQ(JsonText(json("caf\xE9")), "\"caf\xEF\xBF\xBD\"\n");
}

}  // namespace
}  // namespace compassdemo
