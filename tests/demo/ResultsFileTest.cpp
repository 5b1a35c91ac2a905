// Reading results files: what a good file gives, and where a bad one is
// reported. The faults of whole files, as the program reports them, are in
// DemoProgramTest's table.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "tools/compass-demo/ResultsFile.h"

namespace compassdemo {
namespace {

std::string ErrorOf(const std::string& text) {
  try {
    ParseResults(text, "r.json");
  } catch (const InputError& e) {
    return e.what();
  }
  return "(accepted)";
}

std::string Attribute(const ProductObject& o, const std::string& name) {
  for (const auto& [key, value] : o.attributes) {
    if (key == name) return value;
  }
  return "(absent)";
}

TEST(ResultsFileTest, ReadsAWholeFile) {
  ResultsData d = ParseResults(R"({
    "now": 1717243200,
    "title": "Parts",
    "custom_attributes": [
      {"key": "V_project", "label": "Projet \u00e9t\u00e9", "kind": "value-chunks", "quadrant": 3},
      {"key": "V_review", "label": "", "kind": "date", "quadrant": 4}
    ],
    "selection": ["B-2"],
    "objects": [
      {"PLM_ExternalID": "\u00c9crou-1", "V_version": "A.1", "C_modified": -2147483648,
       "V_review": 2147483647, "V_other": ""},
      {"PLM_ExternalID": "B-2", "LOCKUSER": "jl\u00f3pez", "C_created": 0}
    ]
  })",
                               "r.json");
  EXPECT_EQ(d.now, 1717243200);
  EXPECT_EQ(d.title, "Parts");
  // Custom attributes without a class name get the default one.
  EXPECT_EQ(d.extensionClass, kDefaultExtensionClass);
  ASSERT_EQ(d.customAttributes.size(), 2u);
  EXPECT_EQ(d.customAttributes[0].key, "V_project");
  EXPECT_EQ(d.customAttributes[0].label, "Projet \xC3\xA9t\xC3\xA9");
  EXPECT_EQ(d.customAttributes[0].kind, 5);
  EXPECT_EQ(d.customAttributes[0].quadrant, 3);
  EXPECT_EQ(d.customAttributes[1].kind, 17);
  EXPECT_EQ(d.customAttributes[1].label, "");
  EXPECT_EQ(d.selection, std::vector<std::string>{"B-2"});
  ASSERT_EQ(d.objects.size(), 2u);
  EXPECT_EQ(d.objects[0].name, "\xC3\x89" "crou-1");
  // Dates, the custom date included, become the decimal text the bubble gives.
  EXPECT_EQ(Attribute(d.objects[0], "C_modified"), "-2147483648");
  EXPECT_EQ(Attribute(d.objects[0], "V_review"), "2147483647");
  EXPECT_EQ(Attribute(d.objects[0], "V_version"), "A.1");
  EXPECT_EQ(Attribute(d.objects[0], "V_other"), "");
  EXPECT_EQ(Attribute(d.objects[0], kNameAttribute), "\xC3\x89" "crou-1");
  EXPECT_EQ(Attribute(d.objects[0], "LOCKUSER"), "(absent)");
  EXPECT_EQ(Attribute(d.objects[1], "LOCKUSER"), "jl\xC3\xB3pez");
  EXPECT_EQ(Attribute(d.objects[1], "C_created"), "0");
}

TEST(ResultsFileTest, AMinimalFileHasNoClockNoExtensionAndNoSelection) {
  ResultsData d = ParseResults(R"({"objects": []})", "r.json");
  EXPECT_FALSE(d.now);
  EXPECT_TRUE(d.extensionClass.empty());
  EXPECT_TRUE(d.customAttributes.empty());
  EXPECT_TRUE(d.selection.empty());
  EXPECT_TRUE(d.objects.empty());
}

TEST(ResultsFileTest, KindsKeepTheirValuesAndAClassNameIsKeptAsGiven) {
  std::string attributes;
  for (const CustomKind& k : CustomKinds()) {
    attributes += std::string(attributes.empty() ? "" : ",") + R"({"key": ")" + k.name +
                  R"(", "label": "L", "kind": ")" + k.name + R"(", "quadrant": 1})";
  }
  ResultsData d = ParseResults(R"({"extension_class": "My_Ext2", "custom_attributes": [)" +
                                   attributes + R"(], "objects": []})",
                               "r.json");
  EXPECT_EQ(d.extensionClass, "My_Ext2");
  std::vector<int> kinds;
  for (const CustomAttributeEntry& s : d.customAttributes) kinds.push_back(s.kind);
  EXPECT_EQ(kinds, (std::vector<int>{0, 1, 5, 17, 28, 76}));
}

TEST(ResultsFileTest, DatesAndTheClockAtTheEndsOfTheirRanges) {
  struct Case {
    const char* json;
    const char* error;  // null: accepted
  };
  const Case cases[] = {
      {R"({"now": 0, "objects": []})", nullptr},
      {R"({"now": 2147483648, "objects": []})", nullptr},
      {R"({"now": 9223372036854775807, "objects": []})", nullptr},
      {R"({"now": -1, "objects": []})",
       "r.json: now: the clock (seconds since 1970 UTC) must be from 0 to 9223372036854775807"},
      {R"({"now": 9223372036854775808, "objects": []})",
       "r.json: now: the clock (seconds since 1970 UTC) must be from 0 to 9223372036854775807"},
      {R"({"objects": [{"PLM_ExternalID": "A", "C_created": -9223372036854775808}]})", nullptr},
      {R"({"objects": [{"PLM_ExternalID": "A", "C_created": 4102444800}]})", nullptr},
      {R"({"objects": [{"PLM_ExternalID": "A", "C_created": 18446744073709551615}]})",
       "r.json: objects[0].C_created (object \"A\"): a date must be from -9223372036854775808 "
       "to 9223372036854775807"},
      {R"({"objects": [{"PLM_ExternalID": "A", "C_created": 1e3}]})",
       "r.json: objects[0].C_created (object \"A\"): a date must be a whole number"},
      {R"({"objects": [{"PLM_ExternalID": "A", "C_created": null}]})",
       "r.json: objects[0].C_created (object \"A\"): a date must be a number, not null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(ErrorOf(c.json), c.error ? c.error : "(accepted)");
  }
}

TEST(ResultsFileTest, AFieldGivenTwiceIsNamedByItsPath) {
  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {R"({"now": 1, "now": 2, "objects": []})", "r.json: now: the field is given twice"},
      {R"({"objects": [{"PLM_ExternalID": "A"}, [], 3,
           {"PLM_ExternalID": "B", "V_user": "x", "V_user": "y"}]})",
       "r.json: objects[3].V_user: the field is given twice"},
      {R"({"custom_attributes": [{"key": "k", "kind": "value", "kind": "date"}], "objects": []})",
       "r.json: custom_attributes[0].kind: the field is given twice"},
      // The same field in two objects is no repetition.
      {R"({"objects": [{"PLM_ExternalID": "A"}, {"PLM_ExternalID": "B"}]})", "(accepted)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(ErrorOf(c.json), c.error);
  }
}

TEST(ResultsFileTest, MalformedJsonIsReportedAtItsLineAndColumn) {
  struct Case {
    std::string text;
    const char* start;
  };
  const Case cases[] = {
      {"", "r.json:1:1: malformed JSON: "},
      // A token is reported where it ends: here the closing quote of "objects".
      {"{\n  \"now\": 1\n  \"objects\": []\n}", "r.json:3:11: malformed JSON: "},
      {"{\"objects\": [\n\n  {\"PLM_ExternalID\": \"A\",}\n]}", "r.json:3:26: malformed JSON: "},
      {"{\"objects\": [{\"PLM_ExternalID\": \"caf\xE9\"}]}", "r.json:1:38: malformed JSON: "},
      {"{\"objects\": []} x", "r.json:1:17: malformed JSON: "},
      {"{\"objects\": [\n", "r.json:2:1: malformed JSON: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error = ErrorOf(c.text);
    EXPECT_EQ(error.rfind(c.start, 0), 0u) << error;
    // The parser's own explanation follows, without its internal prefix.
    EXPECT_EQ(error.find("json.exception"), std::string::npos) << error;
    // The line stays plain printable ASCII, whatever bytes the file held.
    EXPECT_TRUE(std::all_of(error.begin(), error.end(), [](char ch) {
      return ch >= 0x20 && ch < 0x7F;
    })) << error;
    EXPECT_GT(error.size(), std::string(c.start).size()) << error;
  }
}

}  // namespace
}  // namespace compassdemo
