#include "tools/compass-demo/ResultsFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <unordered_map>

namespace compassdemo {

using nlohmann::json;

const std::vector<CustomKind>& CustomKinds() {
  static const std::vector<CustomKind> kinds = {
      {"none", 0}, {"name-ranges", 1}, {"value-chunks", 5},
      {"date", 17}, {"value", 28},     {"lock", 76},
  };
  return kinds;
}

bool IsPrintable(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
  });
}

namespace {

const char* const kTopLevelFields[] = {"description",       "now",       "title", "extension_class",
                                       "custom_attributes", "selection", "objects"};
const char* const kCustomFields[] = {"key", "label", "kind", "quadrant"};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string KnownKindNames() {
  std::string names;
  for (const CustomKind& k : CustomKinds()) {
    if (!names.empty()) names += ", ";
    names += k.name;
  }
  return names;
}

/// The type of a JSON value as the messages name it.
std::string TypeName(const json& value) {
  switch (value.type()) {
    case json::value_t::string: return "text";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float: return "a number";
    case json::value_t::boolean: return "true or false";
    case json::value_t::null: return "null";
    case json::value_t::array: return "a list";
    case json::value_t::object: return "an object";
    default: return "something else";
  }
}

/// Line and column (1-based) of the byte at 1-based offset `byte`; the
/// column counts characters, not bytes.
std::pair<std::size_t, std::size_t> LineAndColumn(std::string_view text, std::size_t byte) {
  std::size_t end = std::min(byte == 0 ? 0 : byte - 1, text.size());
  std::size_t line = 1;
  std::size_t column = 1;
  for (std::size_t i = 0; i < end; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      ++line;
      column = 1;
    } else if ((c & 0xC0) != 0x80) {
      ++column;
    }
  }
  return {line, column};
}

/// The parser's own explanation, without its "[json.exception...] parse
/// error at line L, column C: " prefix.
/// The parser quotes what it last read, which may be any bytes of the file:
/// those that are not printable ASCII become '?'.
std::string ParseProblem(const std::string& what) {
  std::size_t column = what.find("column ");
  std::size_t colon = what.find(": ", column == std::string::npos ? 0 : column);
  std::size_t bracket = what.find("] ");
  std::string problem = colon != std::string::npos     ? what.substr(colon + 2)
                        : bracket != std::string::npos ? what.substr(bracket + 2)
                                                       : what;
  for (char& c : problem) {
    if (c < 0x20 || c >= 0x7F) c = '?';
  }
  return problem;
}

/// Builds the document from the parser's events, refusing a field that
/// repeats within one object: JSON allows it, but a second "V_version" would
/// silently replace the first. A malformed text is reported at its line and
/// column.
class DocumentBuilder : public nlohmann::json_sax<json> {
 public:
  DocumentBuilder(std::string_view text, const std::string& shownName)
      : _text(text), _shownName(shownName) {}

  json TakeDocument() { return std::move(_root); }

  bool null() override { return Put(nullptr) != nullptr; }
  bool boolean(bool value) override { return Put(value) != nullptr; }
  bool number_integer(number_integer_t value) override { return Put(value) != nullptr; }
  bool number_unsigned(number_unsigned_t value) override { return Put(value) != nullptr; }
  bool number_float(number_float_t value, const string_t&) override {
    return Put(value) != nullptr;
  }
  bool string(string_t& value) override { return Put(std::move(value)) != nullptr; }
  bool binary(binary_t& value) override { return Put(json::binary(std::move(value))) != nullptr; }
  bool start_object(std::size_t) override {
    _stack.push_back({Put(json::object()), {}});
    return true;
  }
  bool key(string_t& key) override {
    Frame& top = _stack.back();
    if (top.value->contains(key)) {
      throw InputError(_shownName + ": " + Path() + key + ": the field is given twice");
    }
    top.key = std::move(key);
    return true;
  }
  bool end_object() override {
    _stack.pop_back();
    return true;
  }
  bool start_array(std::size_t) override {
    _stack.push_back({Put(json::array()), {}});
    return true;
  }
  bool end_array() override {
    _stack.pop_back();
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const json::exception& e) override {
    auto [line, column] = LineAndColumn(_text, position);
    throw InputError(_shownName + ":" + std::to_string(line) + ":" + std::to_string(column) +
                     ": malformed JSON: " + ParseProblem(e.what()));
  }

 private:
  struct Frame {
    json* value;
    std::string key;  ///< the field being read, for an object
  };

  /// Places a value where the parse is; gives its address in the document,
  /// which stays valid while the value is being filled (its container gets
  /// no other element meanwhile).
  json* Put(json&& value) {
    if (_stack.empty()) {
      _root = std::move(value);
      return &_root;
    }
    json& container = *_stack.back().value;
    if (container.is_object()) {
      json& slot = container[_stack.back().key];
      slot = std::move(value);
      return &slot;
    }
    container.push_back(std::move(value));
    return &container.back();
  }

  /// The path to the top object's fields, ending in '.' when not empty.
  std::string Path() const {
    std::string path;
    for (std::size_t i = 0; i + 1 < _stack.size(); ++i) {
      const Frame& f = _stack[i];
      if (f.value->is_object()) {
        if (!path.empty()) path += '.';
        path += f.key;
      } else {
        path += "[" + std::to_string(f.value->size() - 1) + "]";
      }
    }
    return path.empty() ? path : path + ".";
  }

  std::string_view _text;
  const std::string& _shownName;
  json _root;
  std::vector<Frame> _stack;
};

class Reader {
 public:
  explicit Reader(const std::string& shownName) : _shownName(shownName) {}

  ResultsData Read(const json& root) {
    if (!root.is_object()) Fail("", "the file must hold an object ({...}), not " + TypeName(root));
    for (const auto& [key, value] : root.items()) {
      (void)value;
      if (std::find(std::begin(kTopLevelFields), std::end(kTopLevelFields), key) ==
          std::end(kTopLevelFields)) {
        Fail(key, "unknown field (fields: description, now, title, extension_class, "
                  "custom_attributes, selection, objects)");
      }
    }
    ResultsData data;
    if (auto it = root.find("description"); it != root.end()) Text(*it, "description");
    if (auto it = root.find("now"); it != root.end()) data.now = Now(*it);
    if (auto it = root.find("title"); it != root.end()) data.title = Text(*it, "title");
    if (auto it = root.find("extension_class"); it != root.end()) {
      data.extensionClass = ClassName(*it);
    }
    if (auto it = root.find("custom_attributes"); it != root.end()) {
      data.customAttributes = CustomAttributes(*it);
    }
    if (!data.customAttributes.empty() && data.extensionClass.empty()) {
      data.extensionClass = kDefaultExtensionClass;
    }
    auto objects = root.find("objects");
    if (objects == root.end()) Fail("objects", "missing (the file must list its objects)");
    data.objects = Objects(*objects, data.customAttributes);
    if (auto it = root.find("selection"); it != root.end()) {
      data.selection = Selection(*it, data.objects);
    }
    return data;
  }

 private:
  [[noreturn]] void Fail(const std::string& field, const std::string& problem) const {
    throw InputError(_shownName + ": " + (field.empty() ? "" : field + ": ") + problem);
  }

  std::string Text(const json& value, const std::string& field) const {
    if (!value.is_string()) Fail(field, "must be text, not " + TypeName(value));
    const std::string& text = value.get_ref<const std::string&>();
    if (!IsPrintable(text)) Fail(field, "the text holds a control character");
    return text;
  }

  /// A whole number within [low, high].
  std::int64_t Integer(const json& value, const std::string& field, std::int64_t low,
                       std::int64_t high, const std::string& what) const {
    if (value.is_number_float()) Fail(field, what + " must be a whole number");
    if (!value.is_number_integer()) Fail(field, what + " must be a number, not " + TypeName(value));
    bool fits = value.is_number_unsigned()
                    ? value.get<std::uint64_t>() <= static_cast<std::uint64_t>(high) &&
                          (low <= 0 ||
                           value.get<std::uint64_t>() >= static_cast<std::uint64_t>(low))
                    : value.get<std::int64_t>() >= low && value.get<std::int64_t>() <= high;
    if (!fits) {
      Fail(field, what + " must be from " + std::to_string(low) + " to " + std::to_string(high));
    }
    return value.get<std::int64_t>();
  }

  std::int64_t Now(const json& value) const {
    return Integer(value, "now", 0, INT64_MAX, "the clock (seconds since 1970 UTC)");
  }

  std::string ClassName(const json& value) const {
    std::string name = Text(value, "extension_class");
    bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
      return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
             c == '_';
    });
    if (!plain) Fail("extension_class", "must be a class name made of letters, digits and '_'");
    return name;
  }

  std::vector<CustomAttributeEntry> CustomAttributes(const json& list) const {
    if (!list.is_array()) Fail("custom_attributes", "must be a list, not " + TypeName(list));
    std::vector<CustomAttributeEntry> attributes;
    std::set<std::string> keys;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const json& item = list[i];
      std::string at = "custom_attributes[" + std::to_string(i) + "]";
      if (!item.is_object()) Fail(at, "must be an object, not " + TypeName(item));
      for (const auto& [key, value] : item.items()) {
        (void)value;
        if (std::find(std::begin(kCustomFields), std::end(kCustomFields), key) ==
            std::end(kCustomFields)) {
          Fail(at + "." + key, "unknown field (fields: key, label, kind, quadrant)");
        }
      }
      for (const char* field : kCustomFields) {
        if (!item.contains(field)) Fail(at + "." + field, "missing");
      }
      CustomAttributeEntry custom;
      custom.key = Text(item["key"], at + ".key");
      if (custom.key.empty()) Fail(at + ".key", "the key is empty");
      if (!keys.insert(custom.key).second) {
        Fail(at + ".key", Quoted(custom.key) + " is already the key of another custom attribute");
      }
      custom.label = Text(item["label"], at + ".label");
      const json& kind = item["kind"];
      if (!kind.is_string()) {
        Fail(at + ".kind", "must be text (" + KnownKindNames() + "), not " + TypeName(kind));
      }
      const std::string& kindName = kind.get_ref<const std::string&>();
      auto known = std::find_if(CustomKinds().begin(), CustomKinds().end(),
                                [&](const CustomKind& k) { return kindName == k.name; });
      if (known == CustomKinds().end()) {
        Fail(at + ".kind", "unknown kind " + Quoted(kindName) + " (kinds: " + KnownKindNames() + ")");
      }
      custom.kind = known->value;
      custom.quadrant =
          static_cast<int>(Integer(item["quadrant"], at + ".quadrant", 1, 4, "the quadrant"));
      attributes.push_back(std::move(custom));
    }
    return attributes;
  }

  std::vector<ProductObject> Objects(const json& list,
                                     const std::vector<CustomAttributeEntry>& custom) const {
    if (!list.is_array()) Fail("objects", "must be a list, not " + TypeName(list));
    std::set<std::string, std::less<>> dates = {"C_modified", "C_created"};
    for (const CustomAttributeEntry& attribute : custom) {
      if (attribute.kind == 17) dates.insert(attribute.key);
    }
    std::vector<ProductObject> objects;
    objects.reserve(list.size());
    std::unordered_map<std::string, std::size_t> byName;
    byName.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      const json& item = list[i];
      std::string at = "objects[" + std::to_string(i) + "]";
      if (!item.is_object()) Fail(at, "must be an object, not " + TypeName(item));
      auto nameField = item.find(kNameAttribute);
      if (nameField == item.end()) {
        Fail(at, std::string("has no ") + kNameAttribute + " (every object needs a name)");
      }
      ProductObject object;
      object.name = Text(*nameField, at + "." + kNameAttribute);
      if (object.name.find_first_not_of(' ') == std::string::npos) {
        Fail(at + "." + kNameAttribute, "the name is empty");
      }
      auto [previous, added] = byName.emplace(object.name, i);
      if (!added) {
        Fail(at + "." + kNameAttribute, Quoted(object.name) + " is already the name of objects[" +
                                            std::to_string(previous->second) + "]");
      }
      std::string named = " (object " + Quoted(object.name) + ")";
      object.attributes.reserve(item.size());
      for (const auto& [key, value] : item.items()) {
        std::string field = at + "." + key;
        if (key.empty()) Fail(at, "an attribute has an empty name" + named);
        if (!IsPrintable(key)) Fail(at, "an attribute name holds a control character" + named);
        if (dates.count(key)) {
          if (value.is_string()) {
            Fail(field + named, "a date must be a number of seconds since 1970 UTC, not text");
          }
          std::int64_t seconds = Integer(value, field + named, INT64_MIN, INT64_MAX, "a date");
          object.attributes.emplace_back(key, std::to_string(seconds));
        } else {
          if (!value.is_string()) Fail(field + named, "must be text, not " + TypeName(value));
          const std::string& text = value.get_ref<const std::string&>();
          if (!IsPrintable(text)) Fail(field + named, "the text holds a control character");
          object.attributes.emplace_back(key, text);
        }
      }
      objects.push_back(std::move(object));
    }
    return objects;
  }

  std::vector<std::string> Selection(const json& list,
                                     const std::vector<ProductObject>& objects) const {
    if (!list.is_array()) Fail("selection", "must be a list of names, not " + TypeName(list));
    std::set<std::string, std::less<>> names;
    for (const ProductObject& o : objects) names.insert(o.name);
    std::vector<std::string> selection;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < list.size(); ++i) {
      std::string at = "selection[" + std::to_string(i) + "]";
      std::string name = Text(list[i], at);
      if (!names.count(name)) Fail(at, "no object is named " + Quoted(name));
      if (!seen.insert(name).second) Fail(at, Quoted(name) + " is selected twice");
      selection.push_back(std::move(name));
    }
    return selection;
  }

  const std::string& _shownName;
};

}  // namespace

ResultsData ParseResults(std::string_view text, const std::string& shownName) {
  DocumentBuilder builder(text, shownName);
  json::sax_parse(text.begin(), text.end(), &builder);
  return Reader(shownName).Read(builder.TakeDocument());
}

ResultsData ReadResultsFile(const std::string& path, const std::string& shownName) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    throw InputError(shownName + ": is a folder, not a results file");
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) throw InputError(shownName + ": cannot read: " + std::strerror(errno));
  std::ostringstream content;
  content << file.rdbuf();
  if (file.bad()) throw InputError(shownName + ": cannot read: " + std::strerror(errno));
  return ParseResults(content.str(), shownName);
}

}  // namespace compassdemo
