// Reading results files: what a good file gives, and where a bad one is
// reported. The faults of whole files, as the program reports them, are in
// DemoProgramTest's table.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <sstream>

#include "host/LUMOrvexBubble.h"
#include "host/XALVar.h"
#include "tools/compass-demo/ResultsFile.h"

namespace compassdemo {
namespace {

// Gives the message of the InputError that parsing throws, or "(accepted)" when nothing is thrown,
// so a table can hold good and bad input side by side. An exception of another type is not caught
// here and fails the test.
std::string ErrorOf(const std::string& text) {
  try {
    ParseResults(text, "r.json");
  } catch (const InputError& e) {
    return e.what();
  }
  return "(accepted)";
}

// Returns the first value stored under the name. The "(absent)" marker keeps a missing attribute
// apart from one whose value is the empty text, as V_other has below.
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
  // The literal is split because a hex escape takes as many hex digits as follow it: unsplit, the
  // "c" of "crou" would be read as part of \x89.
  EXPECT_EQ(d.objects[0].name, "\xC3\x89" "crou-1");
  // Dates, the custom date included, become the decimal text the bubble gives.
  EXPECT_EQ(Attribute(d.objects[0], "C_modified"), "-2147483648");
  EXPECT_EQ(Attribute(d.objects[0], "V_review"), "2147483647");
  EXPECT_EQ(Attribute(d.objects[0], "V_version"), "A.1");
  EXPECT_EQ(Attribute(d.objects[0], "V_other"), "");
  EXPECT_EQ(Attribute(d.objects[0], kNameAttribute), "\xC3\x89" "crou-1");
  // The second object has a LOCKUSER and the first does not, so attributes must not leak from one
  // object to another.
  EXPECT_EQ(Attribute(d.objects[0], "LOCKUSER"), "(absent)");
  EXPECT_EQ(Attribute(d.objects[1], "LOCKUSER"), "jl\xC3\xB3pez");
  EXPECT_EQ(Attribute(d.objects[1], "C_created"), "0");
}

// Only "objects" is given, and it is an empty list. The default extension class is not filled in
// here, because it belongs to files that define custom attributes.
TEST(ResultsFileTest, AMinimalFileHasNoClockNoExtensionAndNoSelection) {
  ResultsData d = ParseResults(R"({"objects": []})", "r.json");
  EXPECT_FALSE(d.now);
  EXPECT_TRUE(d.extensionClass.empty());
  EXPECT_TRUE(d.customAttributes.empty());
  EXPECT_TRUE(d.selection.empty());
  EXPECT_TRUE(d.objects.empty());
}

// Runs through the program's own table of kinds, so a kind added there changes the list of numbers
// expected at the end and has to be entered here too.
TEST(ResultsFileTest, KindsKeepTheirValuesAndAClassNameIsKeptAsGiven) {
  std::string attributes;
  // Writes one attribute per kind, using the kind's name as the key as well, which keeps the keys
  // distinct. The comma goes before each entry except the first, since JSON allows none after the
  // last.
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
  // The numbers are expected in the order of the table, because the attributes were written in
  // that order and the reader keeps it.
  EXPECT_EQ(kinds, (std::vector<int>{0, 1, 5, 17, 28, 76}));
}

// The clock runs from 0 to 2^63-1 and a date from -2^63 to 2^63-1, so values past 32 bits such as
// 2147483648 are good. 18446744073709551615 fits an unsigned 64-bit number but not a signed one
// and is refused for its range. 1e3 and 20e-1 equal 1000 and 2, yet they are refused because they
// are not written as whole numbers.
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
      // Past 64 bits, in either direction: the parser gives no whole number.
      {R"({"objects": [{"PLM_ExternalID": "A", "C_created": 18446744073709551616}]})",
       "r.json: objects[0].C_created (object \"A\"): a date must be from -9223372036854775808 "
       "to 9223372036854775807"},
      {R"({"objects": [{"PLM_ExternalID": "A", "C_created": -9223372036854775809}]})",
       "r.json: objects[0].C_created (object \"A\"): a date must be from -9223372036854775808 "
       "to 9223372036854775807"},
      {R"({"objects": [{"PLM_ExternalID": "A", "C_created": 20e-1}]})",
       "r.json: objects[0].C_created (object \"A\"): a date must be a whole number"},
      {R"({"objects": [{"PLM_ExternalID": "A", "C_created": [1]}]})",
       "r.json: objects[0].C_created (object \"A\"): a date must be a number, not a list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // A null error stands for a good file and is turned into the marker that ErrorOf returns for
    // one.
    EXPECT_EQ(ErrorOf(c.json), c.error ? c.error : "(accepted)");
  }
}

// Checks the path in front of each message as well as the wording. List positions count from 0,
// and the object's name is added in brackets once it is known: a bad V_user reads
// objects[0].V_user (object "A"), while a PLM_ExternalID that is itself a number has no name to
// show.
TEST(ResultsFileTest, FaultsAreReportedWhereTheyAre) {
  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      // A custom attribute that takes a built-in attribute's key.
      {R"({"custom_attributes": [{"key": "V_project", "label": "P", "kind": "value",
           "quadrant": 3}, {"key": "C_created", "label": "C", "kind": "value", "quadrant": 3}],
           "objects": [{"PLM_ExternalID": "A", "C_created": 5}]})",
       "r.json: custom_attributes[1].key: \"C_created\" is a built-in attribute; a custom "
       "attribute needs a key of its own"},
      {R"({"custom_attributes": [{"key": "PLM_ExternalID", "label": "N", "kind": "date",
           "quadrant": 1}], "objects": []})",
       "r.json: custom_attributes[0].key: \"PLM_ExternalID\" is a built-in attribute; a custom "
       "attribute needs a key of its own"},
      // Custom attributes after the objects still make their dates dates.
      {R"({"objects": [{"PLM_ExternalID": "A", "V_review": "soon"}],
           "custom_attributes": [{"key": "V_review", "label": "R", "kind": "date",
           "quadrant": 4}]})",
       "r.json: objects[0].V_review (object \"A\"): a date must be a number of seconds since "
       "1970 UTC, not text"},
      {R"({"objects": [{"PLM_ExternalID": "A", "V_review": 7}],
           "custom_attributes": [{"key": "V_review", "label": "R", "kind": "date",
           "quadrant": 4}]})",
       "(accepted)"},
      // Values that are neither text nor numbers, and items that are no objects.
      {R"({"objects": [{"PLM_ExternalID": "A", "V_user": {"id": 1}}]})",
       "r.json: objects[0].V_user (object \"A\"): must be text, not an object"},
      {R"({"objects": [{"PLM_ExternalID": "A", "V_user": true}]})",
       "r.json: objects[0].V_user (object \"A\"): must be text, not true or false"},
      {R"({"objects": [{"PLM_ExternalID": 12}]})",
       "r.json: objects[0].PLM_ExternalID: must be text, not a number"},
      {R"({"objects": [{"PLM_ExternalID": "A"}, "B"]})",
       "r.json: objects[1]: must be an object, not text"},
      {R"({"objects": [{"PLM_ExternalID": "A"}, [{"PLM_ExternalID": "B"}]]})",
       "r.json: objects[1]: must be an object, not a list"},
      {R"({"objects": {"PLM_ExternalID": "A"}})", "r.json: objects: must be a list, not an object"},
      {R"({"objects": [{"PLM_ExternalID": "A\u001b[2J"}]})",
       "r.json: objects[0].PLM_ExternalID: the text holds a control character"},
      {R"({"objects": [{"PLM_ExternalID": "A", "C_\u0000x": "y"}]})",
       "r.json: objects[0]: an attribute name holds a control character (object \"A\")"},
      {R"({"selection": ["A"], "objects": [{"PLM_ExternalID": "A"}]})", "(accepted)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // Compares the whole message, so any change of wording in the reader has to be made in this
    // table too.
    EXPECT_EQ(ErrorOf(c.json), c.error);
  }
}

// Reads the parsed objects back through the interface the bubble uses, with the dates at both ends
// of the 64-bit range. The second object gives its version before its name, to show that the name
// need not come first.
TEST(ResultsFileTest, ObjectsGiveTheirAttributesToTheBubbleAndShareRepeatedTexts) {
  ResultsData d = ParseResults(R"({"objects": [
      {"PLM_ExternalID": "A", "V_version": "B.1", "C_created": -9223372036854775808},
      {"V_version": "B.1", "PLM_ExternalID": "B", "C_modified": 9223372036854775807},
      {"PLM_ExternalID": "C", "V_user": "\u00e9l\u00e9onore"}]})",
                               "r.json");
  // The handle list counts from 1, which is why the cases below number their objects 1 to 3, while
  // d.objects itself is indexed from 0.
  const XALListValXALBaseUnknown_var& handles = d.objects.Handles();
  ASSERT_EQ(handles.Size(), 3);
  struct Case {
    int object;
    const char* name;
    const char* text;  // null: the object lacks it
  };
  // Each object is also asked for something it lacks or spells differently. C_modified belongs to
  // the second object only, and "v_user" differs from "V_user" in case alone, which is enough for
  // it not to be found.
  const Case cases[] = {
      {1, "PLM_ExternalID", "A"},
      {1, "V_version", "B.1"},
      {1, "C_created", "-9223372036854775808"},
      {1, "C_modified", nullptr},
      {2, "V_version", "B.1"},
      {2, "C_modified", "9223372036854775807"},
      {3, "V_user", "\xC3\xA9l\xC3\xA9onore"},
      {3, "V_version", nullptr},
      {3, "v_user", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.object) + " " + c.name);
    auto attributes = XALVar<XALILUMBubbleResultAttributes>::Query(handles[c.object].get());
    ASSERT_TRUE(attributes);
    // Filled beforehand so that a failed read can be told from one that returns an empty text: on
    // failure the caller's string must keep this value.
    XALUnicodeString text("unchanged");
    const HRESULT read = attributes->GetAttributeValue(c.name, text);
    if (c.text) {
      // An HRESULT reports success when it is zero or positive and failure when it is negative, so
      // the sign is tested and not one particular code.
      EXPECT_GE(read, 0);
      EXPECT_EQ(text.ConvertToChar().Std(), c.text);
    } else {
      EXPECT_LT(read, 0);
      EXPECT_EQ(text.ConvertToChar().Std(), "unchanged");
    }
  }
  // Find gives the position counted from 1, so "B" is 2, and 0 means that no object has the name.
  // Names differ by case, as "b" shows.
  EXPECT_EQ(d.objects.Find("B"), 2);
  EXPECT_EQ(d.objects.Find("b"), 0);
  // The names come in the order the file first uses them, each once, and without PLM_ExternalID.
  // V_version occurs in two objects but is listed a single time.
  EXPECT_EQ(d.objects.AttributeNames(),
            (std::vector<std::string>{"V_version", "C_created", "C_modified", "V_user"}));
  // The version text of both objects is one stored value.
  EXPECT_EQ(d.objects.AttributeAt(0, 1).text.data(), d.objects.AttributeAt(1, 0).text.data());
}

// Parses the same text with and without a progress stream and expects no difference in objects or
// faults. What is written to the stream is not checked.
TEST(ResultsFileTest, AReadThatShowsItsProgressGivesTheSameObjectsAndFaults) {
  std::string text = R"({"objects": [)";
  // The list is left open on purpose, so that the same text can be ended well with "]}" or badly
  // with ",}". The users repeat after seven objects, u0 to u6, which gives the reader repeated
  // texts to share in a large file.
  for (int i = 0; i < 9000; ++i) {
    text += std::string(i ? "," : "") + R"({"PLM_ExternalID": "N-)" + std::to_string(i) +
            R"(", "V_user": "u)" + std::to_string(i % 7) + R"(", "C_created": )" +
            std::to_string(i) + "}";
  }
  std::ostringstream progress;
  ResultsData plain = ParseResults(text + "]}", "r.json");
  ResultsData shown = ParseResults(text + "]}", "r.json", &progress);
  ASSERT_EQ(shown.objects.size(), 9000u);
  // Looks at the first and last objects and at the pair on either side of 4096. Comparing the
  // whole attribute lists covers names, order and values at once.
  for (std::size_t i : {0u, 4095u, 4096u, 8999u}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shown.objects[i].attributes, plain.objects[i].attributes);
  }
  // A fault is reported at the same place either way.
  const std::string broken = text + ",}";
  // Way 0 reads without progress and way 1 with it. A string stays empty if nothing is thrown, and
  // then the check of the prefix below fails.
  std::string errors[2];
  for (int way = 0; way < 2; ++way) {
    try {
      ParseResults(broken, "r.json", way ? &progress : nullptr);
    } catch (const InputError& e) {
      errors[way] = e.what();
    }
  }
  EXPECT_EQ(errors[0].rfind("r.json:1:", 0), 0u) << errors[0];
  EXPECT_EQ(errors[1], errors[0]);
}

// A repeated field is reported ahead of other faults in the same file: the second case also has a
// list and a number among its objects, and the message still names the repetition. These misplaced
// items count in the path, so the fourth item is objects[3]. Nested values are followed too, down
// to V_user.b[0].c.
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
      {R"({"objects": [{"PLM_ExternalID": "A", "V_user": {"a": 1, "b": [{"c": 1, "c": 2}]}}]})",
       "r.json: objects[0].V_user.b[0].c: the field is given twice"},
      {R"({"objects": [{"PLM_ExternalID": "A"}, [{"x": 1, "x": 2}]]})",
       "r.json: objects[1][0].x: the field is given twice"},
      {R"({"objects": [], "objects": []})", "r.json: objects: the field is given twice"},
      // The same field in two objects is no repetition.
      {R"({"objects": [{"PLM_ExternalID": "A"}, {"PLM_ExternalID": "B"}]})", "(accepted)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(ErrorOf(c.json), c.error);
  }
}

// Only the start of each message is fixed, since the rest is the JSON library's explanation. Lines
// and columns count from 1, and a column counts bytes.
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
      // Works whether char is signed or not: a byte from 80 up is either negative and fails the
      // first test, or large and fails the second. A line break fails as well, so the message is a
      // single line.
      return ch >= 0x20 && ch < 0x7F;
    })) << error;
    // The prefix alone would satisfy the checks above, so this makes sure that an explanation
    // follows it.
    EXPECT_GT(error.size(), std::string(c.start).size()) << error;
  }
}

}  // namespace
}  // namespace compassdemo
