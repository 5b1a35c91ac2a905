// Any bytes as the demo's results file. The reader either refuses the text
// with one InputError line that names the file and passes the printing rule
// (no C0 or C1 control, no DEL, valid UTF-8), or gives data that
// keeps every rule of the format; accepted data written back as a results
// file reads back the same.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz/FuzzSupport.h"
#include "tools/compass-demo/Printable.h"
#include "tools/compass-demo/ResultsFile.h"

namespace {

using compassdemo::ResultsData;
using nlohmann::json;

constexpr const char* kShownName = "fuzz.json";

// dump() throws under its default error handler when a string is not valid UTF-8, so the exception
// itself is the answer and the dumped text is dropped.
bool IsUtf8(std::string_view s) {
  // nlohmann's own check, through a round trip of the text.
  try {
    (void)json(std::string(s)).dump();
    return true;
  } catch (const json::exception&) {
    return false;
  }
}

// Holds only for the one spelling that std::to_string gives back: "12" and "-5" pass, while "012",
// "+5", " 5" and "5x" fail. That lets Write turn the text into a number and expect the same text
// on reading it back.
bool IsDecimal(const std::string& text, std::int64_t low, std::int64_t high) {
  std::size_t used = 0;
  try {
    const long long value = std::stoll(text, &used);
    return used == text.size() && value >= low && value <= high && std::to_string(value) == text;
  } catch (const std::exception&) {
    // std::stoll throws on text without a leading number and on a value beyond long long; both
    // count as not decimal.
    return false;
  }
}

// Gives nullptr for a value that is not in the table. CheckRules tests for that, which is why
// Write can use the name without a test of its own.
const char* KindName(int value) {
  for (const compassdemo::CustomKind& kind : compassdemo::CustomKinds())
    if (kind.value == value) return kind.name;
  return nullptr;
}

// The keys whose attribute text stands for a number: two fixed ones and the custom attributes of
// the date kind. CheckRules and Write both ask here, so the texts that are checked as decimal are
// exactly those written as numbers.
std::set<std::string> DateAttributes(const ResultsData& data) {
  std::set<std::string> dates = {"C_modified", "C_created"};
  for (const compassdemo::CustomAttributeEntry& custom : data.customAttributes) {
    const char* name = KindName(custom.kind);
    // The null test comes first because a string_view cannot be made from a null pointer; the view
    // then compares characters, not addresses.
    if (name && std::string_view(name) == "date") dates.insert(custom.key);
  }
  return dates;
}

void CheckText(const std::string& text, const std::string& what) {
  LUMFUZZ_CHECK(compassdemo::IsPrintable(text), what + " holds a control character");
  LUMFUZZ_CHECK(IsUtf8(text), what + " is not UTF-8");
}

// Must run before Write, which relies on what is proved here: known kinds, decimal dates, valid
// UTF-8 and no attribute twice in an object, since a JSON object would keep just one of the two.
void CheckRules(const ResultsData& data) {
  if (data.now)
    LUMFUZZ_CHECK(*data.now >= 0, "the clock is out of range");
  CheckText(data.title, "the title");
  // An empty class passes, as there is no character to refuse. The ranges are spelled out so that
  // the locale has no say.
  for (char c : data.extensionClass) {
    const bool plain =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    LUMFUZZ_CHECK(plain, "the extension class is not a plain name");
  }
  std::set<std::string> keys;
  for (const compassdemo::CustomAttributeEntry& custom : data.customAttributes) {
    LUMFUZZ_CHECK(!custom.key.empty(), "a custom attribute has an empty key");
    // insert gives false in second when the key is already in the set, so one call both tests and
    // records it.
    LUMFUZZ_CHECK(keys.insert(custom.key).second, "two custom attributes share the key " + custom.key);
    CheckText(custom.key, "a custom key");
    CheckText(custom.label, "a custom label");
    LUMFUZZ_CHECK(KindName(custom.kind) != nullptr, "a custom attribute has an unknown kind");
    LUMFUZZ_CHECK(custom.quadrant >= 1 && custom.quadrant <= 4, "a custom quadrant is out of range");
  }
  const std::set<std::string> dates = DateAttributes(data);
  std::set<std::string> names;
  for (const compassdemo::ProductObject& object : data.objects) {
    // A name made of spaces alone counts as missing: "  " fails, " a" passes.
    LUMFUZZ_CHECK(object.name.find_first_not_of(' ') != std::string::npos, "an object has no name");
    LUMFUZZ_CHECK(names.insert(object.name).second, "two objects are named " + object.name);
    CheckText(object.name, "a name");
    // Started afresh for each object: an attribute may recur across objects, but not within one.
    std::set<std::string> seen;
    bool named = false;
    for (const auto& [key, text] : object.attributes) {
      LUMFUZZ_CHECK(!key.empty(), "an attribute has an empty name");
      LUMFUZZ_CHECK(seen.insert(key).second, "an object has the attribute " + key + " twice");
      CheckText(key, "an attribute name");
      CheckText(text, "an attribute text");
      if (dates.count(key))
        LUMFUZZ_CHECK(IsDecimal(text, INT64_MIN, INT64_MAX),
                      "the date " + text + " is out of range");
      // Write puts out the attributes and never object.name itself, so the name survives the round
      // trip only if this attribute carries the same text.
      if (key == compassdemo::kNameAttribute) {
        LUMFUZZ_CHECK(text == object.name, "the name differs from its attribute");
        named = true;
      }
    }
    LUMFUZZ_CHECK(named, "an object lacks its name attribute");
  }
  // Runs after the object loop because it needs the full set of names.
  std::set<std::string> selected;
  for (const std::string& name : data.selection) {
    LUMFUZZ_CHECK(names.count(name) != 0, "the selection names an unknown object " + name);
    LUMFUZZ_CHECK(selected.insert(name).second, "the selection names " + name + " twice");
  }
}

/// The data written back in the file's format.
std::string Write(const ResultsData& data) {
  // Empty fields are left out rather than written as empty, so the comparison in SameData also
  // shows that a missing field reads as an empty one.
  json root = json::object();
  if (data.now) root["now"] = *data.now;
  if (!data.title.empty()) root["title"] = data.title;
  if (!data.extensionClass.empty()) root["extension_class"] = data.extensionClass;
  if (!data.customAttributes.empty()) {
    json list = json::array();
    for (const compassdemo::CustomAttributeEntry& custom : data.customAttributes)
      list.push_back({{"key", custom.key},
                      {"label", custom.label},
                      {"kind", KindName(custom.kind)},
                      {"quadrant", custom.quadrant}});
    root["custom_attributes"] = list;
  }
  if (!data.selection.empty()) root["selection"] = data.selection;
  const std::set<std::string> dates = DateAttributes(data);
  json objects = json::array();
  for (const compassdemo::ProductObject& object : data.objects) {
    json item = json::object();
    for (const auto& [key, text] : object.attributes) {
      // A date goes out as a JSON number, 12 and not "12"; stoll cannot throw here because
      // IsDecimal has accepted the text.
      if (dates.count(key))
        item[key] = std::stoll(text);
      else
        item[key] = text;
    }
    objects.push_back(item);
  }
  // Written even when there are no objects, unlike the optional fields above.
  root["objects"] = objects;
  return root.dump();
}

// The sizes are compared before the loops, so one index is valid in both lists. Custom attributes
// and objects must match position by position.
bool SameData(const ResultsData& a, const ResultsData& b) {
  if (a.now != b.now || a.title != b.title || a.extensionClass != b.extensionClass ||
      a.selection != b.selection || a.customAttributes.size() != b.customAttributes.size() ||
      a.objects.size() != b.objects.size())
    return false;
  for (std::size_t i = 0; i < a.customAttributes.size(); ++i) {
    const auto& x = a.customAttributes[i];
    const auto& y = b.customAttributes[i];
    if (x.key != y.key || x.label != y.label || x.kind != y.kind || x.quadrant != y.quadrant)
      return false;
  }
  for (std::size_t i = 0; i < a.objects.size(); ++i) {
    // Attributes compare as sets: a JSON object does not order its fields.
    const auto& x = a.objects[i];
    const auto& y = b.objects[i];
    if (x.name != y.name) return false;
    std::set<std::pair<std::string, std::string>> ax(x.attributes.begin(), x.attributes.end());
    std::set<std::pair<std::string, std::string>> ay(y.attributes.begin(), y.attributes.end());
    if (ax != ay) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  ResultsData data;
  try {
    data = compassdemo::ParseResults(text, kShownName);
  } catch (const compassdemo::InputError& error) {
    const std::string message = error.what();
    LUMFUZZ_CHECK(message.rfind(std::string(kShownName) + ":", 0) == 0,
                  "an error that does not name the file: " + message);
    // One line on the terminal: no line break, nor any other control
    // character that the file's own bytes could put there. The printing
    // rule leaves such a line as it is; it would change one with a C0 or C1
    // control (U+0080 to U+009F included), a DEL or bytes that are not UTF-8.
    LUMFUZZ_CHECK(compassdemo::IsPrintable(message),
                  "an error line with a control character: " + message);
    LUMFUZZ_CHECK(compassdemo::Printable(message) == message,
                  "an error line that breaks the printing rule: " + message);
    return 0;
  }
  CheckRules(data);

  const std::string written = Write(data);
  ResultsData again;
  try {
    again = compassdemo::ParseResults(written, kShownName);
  } catch (const compassdemo::InputError& error) {
    lumfuzz::Fail(__FILE__, __LINE__,
                  std::string("accepted data written back is refused: ") + error.what());
  }
  LUMFUZZ_CHECK(SameData(data, again), "accepted data written back reads differently: " + written);
  // The objects are components: once both readings are gone, none is left.
  data = ResultsData();
  again = ResultsData();
  lumfuzz::CheckNoLiveComponents();
  return 0;
}
