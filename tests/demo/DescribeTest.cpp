// Describing an object (what the tour, --format json, the interactive
// "bubble" and the web view print of it) costs what it prints: the object's
// own attributes, however many attribute names the whole file has. The cost
// is counted in attribute slots the objects look at, not timed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reference/host/XALHostControl.h"
#include "tools/compass-demo/ResultsFile.h"
#include "tools/compass-demo/Session.h"

namespace compassdemo {
namespace {

SessionSetup DemoSetup() {
  SessionSetup setup;
  setup.pluginPath = LUMO_PLUGIN_PATH;
  setup.resultsName = "r.json";
  return setup;
}

/// `objects` objects, each with its name and `ownKeys` attributes whose
/// names no other object has, and one attribute that all share.
std::string Results(int objects, int ownKeys) {
  std::string text = "{\"objects\": [\n";
  for (int i = 1; i <= objects; ++i) {
    text += i > 1 ? ",\n" : "";
    text += "{\"PLM_ExternalID\": \"O-" + std::to_string(i) + "\", \"V_version\": \"A\"";
    for (int k = 1; k <= ownKeys; ++k) {
      text += ", \"k" + std::to_string(i) + "_" + std::to_string(k) + "\": \"v\"";
    }
    text += "}";
  }
  return text + "\n]}\n";
}

TEST(DescribeTest, DescribingEveryObjectCostsWhatItPrints) {
  struct Case {
    const char *shape;
    int objects;
    int ownKeys;
  };
  const Case cases[] = {
      {"one object of 5000 attributes", 1, 5000},
      {"4000 objects with an attribute of their own", 4000, 1},
      {"60 objects of 60 attributes of their own", 60, 60},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.shape);
    {
      ResultsData data = ParseResults(Results(c.objects, c.ownKeys), "r.json");
      const ResultObjects objects = data.objects;  // shares the objects and their count
      Session session(data, DemoSetup());
      const XALListValXALBaseUnknown_var &handles = objects.Handles();
      const std::uint64_t before = objects.SlotsRead();
      std::size_t printed = 0;
      for (int i = 1; i <= handles.Size(); ++i) {
        ObjectFields described = session.Describe(handles[i]);
        ASSERT_EQ(described.name, "O-" + std::to_string(i));
        ASSERT_EQ(described.fields.size(), static_cast<std::size_t>(c.ownKeys) + 1);
        printed += described.fields.size() + 1;
      }
      // Each object's name is found among its attributes, the rest listed once.
      const std::uint64_t read = objects.SlotsRead() - before;
      EXPECT_LE(read, 2 * printed) << read << " slots read for " << printed << " printed";
    }
    EXPECT_EQ(xalhost::LiveComponentCount(), 0);
  }
}

TEST(DescribeTest, FieldsComeInTheOrderTheFileFirstGaveTheirNames) {
  {
    ResultsData data = ParseResults(
        R"({"objects": [
           {"PLM_ExternalID": "A", "b": "1", "a": "2"},
           {"c": "3", "a": "x", "PLM_ExternalID": "B", "C_created": 1717243200, "b": "y"}
         ]})",
        "r.json");
    Session session(data, DemoSetup());
    const XALListValXALBaseUnknown_var &handles = data.objects.Handles();
    struct Expected {
      std::string key, text;
      bool date;
    };
    const std::vector<std::vector<Expected>> expected = {
        {{"b", "1", false}, {"a", "2", false}},
        {{"b", "y", false},
         {"a", "x", false},
         {"c", "3", false},
         {"C_created", "1717243200", true}},
    };
    for (int i = 1; i <= 2; ++i) {
      SCOPED_TRACE(i);
      ObjectFields described = session.Describe(handles[i]);
      EXPECT_EQ(described.name, i == 1 ? "A" : "B");
      ASSERT_EQ(described.fields.size(), expected[i - 1].size());
      for (std::size_t f = 0; f < described.fields.size(); ++f) {
        EXPECT_EQ(described.fields[f].key, expected[i - 1][f].key);
        EXPECT_EQ(described.fields[f].text, expected[i - 1][f].text);
        EXPECT_EQ(described.fields[f].date, expected[i - 1][f].date);
      }
    }
  }
  EXPECT_EQ(xalhost::LiveComponentCount(), 0);
}

}  // namespace
}  // namespace compassdemo
