/*
 * Reads a results file into ResultsData, or throws InputError naming the place and the problem.
 * ReadResultsFile loads a regular file within the size limit, and ParseResults runs the JSON
 * parser over the text with DocumentBuilder as its event handler. The builder sends the items of
 * the top-level "objects" list to a ResultObjectsBuilder and puts the rest into a small JSON
 * document. Reader then checks both against the rules of the format, in an order that matters:
 * custom attributes decide which object attributes are dates, and checking the objects records the
 * names that the selection is looked up by.
 */
#include "tools/compass-demo/ResultsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <unordered_map>

namespace compassdemo {

using nlohmann::json;

// The names are what a file may write as "kind", the numbers what is stored for them. The messages
// list the names in this order.
const std::vector<CustomKind>& CustomKinds() {
  static const std::vector<CustomKind> kinds = {
      {"none", 0}, {"name-ranges", 1}, {"value-chunks", 5},
      {"date", 17}, {"value", 28},     {"lock", 76},
  };
  return kinds;
}

bool IsPrintable(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and count as
    // control characters. They pass, so "é" (C3 A9) is accepted.
    auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
  });
}

namespace {

// Reader::Read spells the same names out in its message for an unknown field; the two must be
// changed together.
const char* const kTopLevelFields[] = {"description",       "now",       "title", "extension_class",
                                       "custom_attributes", "selection", "objects"};
// Used in both directions: another field is refused, and each of these must be present.
const char* const kCustomFields[] = {"key", "label", "kind", "quadrant"};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

/// The attributes the plug-in reads by their own names.
bool IsBuiltInAttribute(const std::string& key) {
  // A custom attribute may not use one of these as its key.
  static const std::set<std::string> kBuiltIn = {
      kNameAttribute, "C_modified", "C_created", "V_version",     "V_discipline",
      "V_maturity",   "LOCKUSER",   "V_user",    "V_organization"};
  return kBuiltIn.count(key) != 0;
}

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
    // Works for signed and unsigned char alike: a byte from 0x80 up is either negative, and so
    // below 0x20, or at least 0x7F.
    if (c < 0x20 || c >= 0x7F) c = '?';
  }
  return problem;
}

/// Builds the document from the parser's events, except for the items of
/// the top-level "objects" list: those go straight into result objects,
/// checked once the whole file is read. A field that repeats within one
/// object is refused: JSON allows it, but a second "V_version" would
/// silently replace the first. A malformed text is reported at its line and
/// column. While a load takes more than about a second, its progress shows
/// on `progress`.
class DocumentBuilder : public nlohmann::json_sax<json> {
 public:
  // Keeps a view of the text and a reference to the name, so both must outlive the builder. A null
  // `progress` shows nothing; a null `cursor` leaves out the percentage.
  DocumentBuilder(std::string_view text, const std::string& shownName, std::ostream* progress,
                  const char* const* cursor)
      : _text(text), _shownName(shownName), _progress(progress), _cursor(cursor) {}
  // Runs when an InputError leaves the parse too, so the progress line is wiped before a message
  // can follow it.
  ~DocumentBuilder() override { EndProgress(); }

  json TakeDocument() { return std::move(_root); }
  bool HasObjects() const { return _hasObjects; }
  ResultObjects TakeObjects() { return _objects.Take(); }

  // The value events share one pattern: the value of an item's attribute goes to the object
  // builder, any other to Put. They return true throughout; what stops the parse is an exception.
  bool null() override {
    if (InRecord()) return Other({"null"});
    return Put(nullptr) != nullptr;
  }
  bool boolean(bool value) override {
    if (InRecord()) return Other({"true or false"});
    return Put(value) != nullptr;
  }
  bool number_integer(number_integer_t value) override {
    if (InRecord()) {
      _objects.Integer(value);
      return true;
    }
    return Put(value) != nullptr;
  }
  bool number_unsigned(number_unsigned_t value) override {
    if (InRecord()) {
      // The parser reports whole numbers without a minus sign here and negative ones to
      // number_integer. 9223372036854775808 is one more than an object can hold and is recorded as
      // out of range, for CheckObjects to refuse.
      if (value > static_cast<number_unsigned_t>(INT64_MAX)) return Other({"a number", false, true});
      _objects.Integer(static_cast<std::int64_t>(value));
      return true;
    }
    return Put(value) != nullptr;
  }
  bool number_float(number_float_t value, const string_t& raw) override {
    if (InRecord()) {
      // Digits alone are a whole number too large for 64 bits.
      const bool whole = raw.find_first_of(".eE") == std::string::npos;
      // 1.5 and 1e3 count as having a fraction; 18446744073709551616, too large for the parser's
      // integers, arrives here as digits alone and is marked as outside 64 bits.
      return Other({"a number", !whole, whole});
    }
    return Put(value) != nullptr;
  }
  bool string(string_t& value) override {
    if (InRecord()) {
      _objects.Text(value);
      return true;
    }
    return Put(std::move(value)) != nullptr;
  }
  bool binary(binary_t& value) override { return Put(json::binary(std::move(value))) != nullptr; }
  bool start_object(std::size_t) override {
    // No frame is pushed for an item, so the stack stays at two entries (document and list) while
    // its attributes are read. AtRecordItem and the depths kept by Start build on this.
    if (AtRecordItem()) {
      _objects.StartObject();
      _inRecord = true;
      return true;
    }
    _stack.push_back({Start(json::object()), {}});
    return true;
  }
  bool key(string_t& key) override {
    if (InRecord()) {
      if (!_objects.Key(key)) {
        // Count() is the 0-based position of the item being read, as an object is added only by
        // EndObject.
        throw InputError(_shownName + ": objects[" + std::to_string(_objects.Count()) + "]." +
                         key + ": the field is given twice");
      }
      // Kept for Path, which needs it to name a field repeated inside this attribute's own value.
      _recordKey = key;
      return true;
    }
    Frame& top = _stack.back();
    // A key enters the object when its value is placed, so finding it here means an earlier field
    // had the same name.
    if (top.value->contains(key)) {
      throw InputError(_shownName + ": " + Path() + key + ": the field is given twice");
    }
    top.key = std::move(key);
    return true;
  }
  bool end_object() override {
    // Inside a nested value InRecord is false, so the end of an object within an attribute goes to
    // End and does not finish the item.
    if (InRecord()) {
      _objects.EndObject();
      _inRecord = false;
      Progress();
      return true;
    }
    return End();
  }
  bool start_array(std::size_t) override {
    // Only the "objects" field of the outermost object counts; a list of that name deeper down has
    // more frames above it and is built as an ordinary list.
    if (!_stack.empty() && _stack.size() == 1 && _root.is_object() && _stack[0].key == "objects") {
      // The list of objects: an empty list in the document stands for it.
      _hasObjects = true;
      _recordList = true;
      _stack.push_back({Put(json::array()), {}});
      return true;
    }
    _stack.push_back({Start(json::array()), {}});
    return true;
  }
  bool end_array() override {
    // Must be tested before End pops the frame: two entries mean that the objects list itself is
    // closing, while a list inside an item stands at three or more.
    if (_recordList && _stack.size() == 2 && !_nested) _recordList = false;
    return End();
  }
  bool parse_error(std::size_t position, const std::string&, const json::exception& e) override {
    // Throws rather than returning false, so the caller of the parser need not look at its result.
    auto [line, column] = LineAndColumn(_text, position);
    throw InputError(_shownName + ":" + std::to_string(line) + ":" + std::to_string(column) +
                     ": malformed JSON: " + ParseProblem(e.what()));
  }

 private:
  struct Frame {
    // Not owned: points into `_root`, `_nested` or `_item`.
    json* value;
    std::string key;  ///< the field being read, for an object
  };

  /// An item of the objects list is being read (and no list or object
  /// inside one of its attributes).
  bool InRecord() const { return _inRecord && !_nested; }
  /// The next value is an item of the objects list.
  bool AtRecordItem() const { return _recordList && !_inRecord && _stack.size() == 2; }

  bool Other(const results::Other& other) {
    _objects.Other(other);
    return true;
  }

  /// Starts a list or object. Inside an attribute of an item it is built
  /// apart (so that a field repeated in it is still found) and becomes one
  /// value that is neither text nor a number; an item of the list that is
  /// not an object is recorded as such.
  json* Start(json&& container) {
    // The depth is taken before the caller pushes the frame, so End finds the value complete when
    // popping brings the stack back to it. Lists and objects inside the nested value fall through
    // to Put, since neither condition holds for them.
    if (InRecord()) {
      _nested = std::make_unique<json>(std::move(container));
      _nestedDepth = _stack.size();
      return _nested.get();
    }
    if (AtRecordItem()) {
      _item = std::make_unique<json>(std::move(container));
      _itemDepth = _stack.size();
      return _item.get();
    }
    return Put(std::move(container));
  }

  bool End() {
    // Popped first, then compared. For an attribute [[1]] the depth is 2 and the stack grows to 4;
    // closing the inner list leaves 3, which does not match, and closing the outer leaves 2, which
    // records "a list".
    _stack.pop_back();
    if (_nested && _stack.size() == _nestedDepth) {
      _objects.Other({TypeName(*_nested)});
      _nested.reset();
    } else if (_item && _stack.size() == _itemDepth) {
      _objects.NotAnObject(_item->is_array() ? "a list" : "an object");
      _item.reset();
    }
    return true;
  }

  /// Places a value where the parse is; gives its address in the document,
  /// which stays valid while the value is being filled (its container gets
  /// no other element meanwhile).
  json* Put(json&& value) {
    if (_stack.empty()) {
      _root = std::move(value);
      return &_root;
    }
    if (AtRecordItem()) {
      // A plain value as an item of the objects list.
      _objects.NotAnObject(TypeName(value));
      // The value is dropped, only its type is kept; the address merely has to be something other
      // than null.
      return &_scratch;
    }
    json& container = *_stack.back().value;
    if (container.is_object()) {
      // Creates the entry under the key that key() stored in the frame, which is what makes a
      // later repetition visible there.
      json& slot = container[_stack.back().key];
      slot = std::move(value);
      return &slot;
    }
    container.push_back(std::move(value));
    return &container.back();
  }

  /// The path to the top object's fields, ending in '.' when not empty.
  std::string Path() const {
    // The last frame is left out, as the caller adds the repeated key itself. For "label" given
    // twice in the second custom attribute this gives "custom_attributes[1]." and the message
    // names custom_attributes[1].label.
    std::string path;
    for (std::size_t i = 0; i + 1 < _stack.size(); ++i) {
      const Frame& f = _stack[i];
      if (_recordList && i == 1) {
        // The list in the document stays empty, so the position comes from the object builder. A
        // field repeated inside attribute "x" of the fourth item is reported under
        // "objects[3].x.".
        path += "[" + std::to_string(_objects.Count()) + "]";
        if (_inRecord) path += "." + _recordKey;
      } else if (f.value->is_object()) {
        if (!path.empty()) path += '.';
        path += f.key;
      } else {
        path += "[" + std::to_string(f.value->size() - 1) + "]";
      }
    }
    return path.empty() ? path : path + ".";
  }

  void Progress() {
    // The clock is read only once in 4096 objects, to keep the cost out of the parse.
    if (!_progress || (_objects.Count() & 4095) != 0) return;
    const auto now = std::chrono::steady_clock::now();
    // The second is counted from the first time this point is reached, not from the start of the
    // parse.
    if (_started == std::chrono::steady_clock::time_point()) _started = now;
    // From one second on, a few times a second.
    if (now - _started < std::chrono::seconds(1) ||
        now - _lastShown < std::chrono::milliseconds(200)) {
      return;
    }
    _lastShown = now;
    std::string line =
        "\r" + Printable(_shownName) + ": " + std::to_string(_objects.Count()) + " objects";
    if (_cursor && !_text.empty()) {
      // The cursor is where the parser has read to: 512 of 2048 bytes shows as 25%.
      const auto done = static_cast<std::size_t>(*_cursor - _text.data());
      line += ", " + std::to_string(done * 100 / _text.size()) + "%";
    }
    *_progress << line << std::flush;
    // The line does not get shorter, as the count and the percentage only grow, so the last length
    // is enough for EndProgress to blank it all.
    _shownProgress = line.size();
  }

  void EndProgress() {
    if (_progress && _shownProgress) {
      *_progress << "\r" << std::string(_shownProgress, ' ') << "\r" << std::flush;
    }
  }

  std::string_view _text;
  const std::string& _shownName;
  std::ostream* _progress;
  const char* const* _cursor;
  std::chrono::steady_clock::time_point _started{};
  // Starts at the clock's zero point, so that the 200 milliseconds do not hold back the first
  // line.
  std::chrono::steady_clock::time_point _lastShown{};
  std::size_t _shownProgress = 0;
  json _root;
  json _scratch;
  std::vector<Frame> _stack;

  ResultObjectsBuilder _objects;
  bool _hasObjects = false;
  bool _recordList = false;   ///< inside the objects list
  bool _inRecord = false;     ///< inside one of its items
  std::string _recordKey;
  std::unique_ptr<json> _nested;  ///< a list or object inside an item's attribute
  std::size_t _nestedDepth = 0;
  std::unique_ptr<json> _item;  ///< an item of the list that is a list
  std::size_t _itemDepth = 0;
};

/// A pointer into the text that the parser reads through, so that the
/// progress can say how far it is.
class CountingReader {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  // The begin reader has a cursor; the end reader is given null and stands at `end`.
  CountingReader(const char** cursor, const char* end) : _cursor(cursor), _end(end) {}
  const char& operator*() const { return **_cursor; }
  CountingReader& operator++() {
    // Moves the shared cursor, not a position of its own: all copies of a reader advance together,
    // so the text can be read in a single pass only.
    ++*_cursor;
    return *this;
  }
  CountingReader operator++(int) {
    CountingReader before = *this;
    ++*_cursor;
    return before;
  }
  bool operator==(const CountingReader& other) const { return Where() == other.Where(); }
  bool operator!=(const CountingReader& other) const { return !(*this == other); }

 private:
  // The end reader has no cursor to look at, so comparing it with the begin reader compares the
  // cursor with the end of the text.
  const char* Where() const { return _cursor ? *_cursor : _end; }
  const char** _cursor;
  const char* _end;
};

// Checks the parsed document field by field and stops at the first problem with an InputError. It
// keeps only a reference to the shown name, which must outlive it.
class Reader {
 public:
  explicit Reader(const std::string& shownName) : _shownName(shownName) {}

  ResultsData Read(const json& root, bool hasObjects, ResultObjects objects) {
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
    // Checked like the other texts, but the result is not kept.
    if (auto it = root.find("description"); it != root.end()) Text(*it, "description");
    if (auto it = root.find("now"); it != root.end()) data.now = Now(*it);
    if (auto it = root.find("title"); it != root.end()) data.title = Text(*it, "title");
    if (auto it = root.find("extension_class"); it != root.end()) {
      data.extensionClass = ClassName(*it);
    }
    if (auto it = root.find("custom_attributes"); it != root.end()) {
      data.customAttributes = CustomAttributes(*it);
    }
    // Custom attributes need a class to go with them; the default is used only when the file names
    // none.
    if (!data.customAttributes.empty() && data.extensionClass.empty()) {
      data.extensionClass = kDefaultExtensionClass;
    }
    auto list = root.find("objects");
    if (list == root.end()) Fail("objects", "missing (the file must list its objects)");
    // The builder sets `hasObjects` only for a list, so a field that is there without it holds
    // some other type.
    if (!hasObjects) Fail("objects", "must be a list, not " + TypeName(*list));
    // Comes after the custom attributes, whose kinds it needs, and before the selection, which can
    // find an object only by a name recorded here.
    CheckObjects(objects, data.customAttributes);
    data.objects = std::move(objects);
    if (auto it = root.find("selection"); it != root.end()) {
      data.selection = Selection(*it, data.objects);
    }
    return data;
  }

 private:
  [[noreturn]] void Fail(const std::string& field, const std::string& problem) const {
    // An empty `field` stands for the file as a whole and leaves out the field part of the
    // message.
    throw InputError(_shownName + ": " + (field.empty() ? "" : field + ": ") + problem);
  }

  std::string Text(const json& value, const std::string& field) const {
    if (!value.is_string()) Fail(field, "must be text, not " + TypeName(value));
    const std::string& text = value.get_ref<const std::string&>();
    // Refuses line breaks and tabs too, as they are control characters.
    if (!IsPrintable(text)) Fail(field, "the text holds a control character");
    return text;
  }

  /// A whole number within [low, high].
  std::int64_t Integer(const json& value, const std::string& field, std::int64_t low,
                       std::int64_t high, const std::string& what) const {
    // Asked first, so that 1.5 is told to be whole instead of being refused as something that is
    // not a number.
    if (value.is_number_float()) Fail(field, what + " must be a whole number");
    if (!value.is_number_integer()) Fail(field, what + " must be a number, not " + TypeName(value));
    // An unsigned value is compared as unsigned, since one above INT64_MAX would turn negative as
    // a signed number and slip under `high`. A `low` of 0 or less is skipped there, as a negative
    // one would become huge. `high` must not be negative. For a quadrant, 1 to 4, both 0 and 5
    // fail.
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
    // all_of is true for an empty text, hence the separate test. The ranges are written out, so
    // the locale has no say in what a letter is.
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
      // Unknown fields are looked for before missing ones, so a misspelt "lable" is reported by
      // its own name and not as a missing "label".
      for (const auto& [key, value] : item.items()) {
        (void)value;
        if (std::find(std::begin(kCustomFields), std::end(kCustomFields), key) ==
            std::end(kCustomFields)) {
          Fail(at + "." + key, "unknown field (fields: key, label, kind, quadrant)");
        }
      }
      // Needed before the lookups below: reading an absent key from a constant JSON object with []
      // is not allowed.
      for (const char* field : kCustomFields) {
        if (!item.contains(field)) Fail(at + "." + field, "missing");
      }
      CustomAttributeEntry custom;
      custom.key = Text(item["key"], at + ".key");
      if (custom.key.empty()) Fail(at + ".key", "the key is empty");
      if (IsBuiltInAttribute(custom.key)) {
        Fail(at + ".key", Quoted(custom.key) +
                              " is a built-in attribute; a custom attribute needs a key of its own");
      }
      // insert tells whether the key was new, so one step both records it and finds a repetition.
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
      // The number is stored, not the name: "date" becomes 17.
      custom.kind = known->value;
      custom.quadrant =
          static_cast<int>(Integer(item["quadrant"], at + ".quadrant", 1, 4, "the quadrant"));
      attributes.push_back(std::move(custom));
    }
    return attributes;
  }

  /// What a value that is not text is, as the messages name it.
  static std::string NotText(const results::Attribute& a) {
    // Not for Kind::Text: `other` is null there.
    return a.kind == results::Kind::Integer ? "a number" : a.other->typeName;
  }

  void CheckObjects(ResultObjects& objects, const std::vector<CustomAttributeEntry>& custom) const {
    // These two are dates in every file; custom attributes of the date kind join them. std::less<>
    // lets a string_view be looked up without making a string.
    std::set<std::string, std::less<>> dates = {"C_modified", "C_created"};
    for (const CustomAttributeEntry& attribute : custom) {
      // 17 is the number that CustomKinds gives to "date"; the two must stay the same.
      if (attribute.kind == 17) dates.insert(attribute.key);
    }
    const std::string kInt64Range = "a date must be from " + std::to_string(INT64_MIN) + " to " +
                                    std::to_string(INT64_MAX);
    for (std::size_t i = 0; i < objects.size(); ++i) {
      const std::string at = "objects[" + std::to_string(i) + "]";
      if (const std::string* type = objects.NotAnObject(i)) {
        Fail(at, "must be an object, not " + *type);
      }
      const std::size_t count = objects.AttributeCount(i);
      // `count` stands for "no name yet" and also ends the search at the first hit. There can be
      // no second one, as the builder refuses a repeated key.
      std::size_t nameAt = count;
      for (std::size_t j = 0; j < count && nameAt == count; ++j) {
        if (objects.AttributeAt(i, j).key == kNameAttribute) nameAt = j;
      }
      if (nameAt == count) {
        Fail(at, std::string("has no ") + kNameAttribute + " (every object needs a name)");
      }
      const results::Attribute name = objects.AttributeAt(i, nameAt);
      const std::string nameField = at + "." + kNameAttribute;
      if (name.kind != results::Kind::Text) Fail(nameField, "must be text, not " + NotText(name));
      if (!name.printable) Fail(nameField, "the text holds a control character");
      // Testing for spaces is enough: tabs and line breaks were refused just above as control
      // characters. An empty text is caught here too.
      if (name.text.find_first_not_of(' ') == std::string::npos) {
        Fail(nameField, "the name is empty");
      }
      std::size_t previous = 0;
      // Checks and records in one step. The view may be kept, because it points into the store
      // that the objects share.
      if (!objects.Name(i, name.text, previous)) {
        Fail(nameField, Quoted(std::string(name.text)) + " is already the name of objects[" +
                            std::to_string(previous) + "]");
      }
      // Put into the messages from here on, so that an object can be found by name as well as by
      // position.
      const std::string named = " (object " + Quoted(std::string(name.text)) + ")";
      for (std::size_t j = 0; j < count; ++j) {
        const results::Attribute a = objects.AttributeAt(i, j);
        if (a.key.empty()) Fail(at, "an attribute has an empty name" + named);
        if (!IsPrintable(a.key)) Fail(at, "an attribute name holds a control character" + named);
        const std::string field = at + "." + std::string(a.key) + named;
        // A date of Kind::Integer needs no further check, since every signed 64-bit value is
        // accepted, negative ones included.
        if (dates.count(a.key)) {
          if (a.kind == results::Kind::Text) {
            Fail(field, "a date must be a number of seconds since 1970 UTC, not text");
          }
          if (a.kind == results::Kind::Other) {
            // The most exact explanation comes first: 1.5 must be a whole number,
            // 9223372036854775808 is out of range, and null is "not a number" by its type name.
            if (a.other->fraction) Fail(field, "a date must be a whole number");
            if (a.other->outside64) Fail(field, kInt64Range);
            Fail(field, "a date must be a number, not " + a.other->typeName);
          }
        } else {
          // Outside the dates a number is refused even when it is whole; it must be written as
          // text in the file.
          if (a.kind != results::Kind::Text) Fail(field, "must be text, not " + NotText(a));
          if (!a.printable) Fail(field, "the text holds a control character");
        }
      }
    }
  }

  std::vector<std::string> Selection(const json& list, const ResultObjects& objects) const {
    if (!list.is_array()) Fail("selection", "must be a list of names, not " + TypeName(list));
    std::vector<std::string> selection;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < list.size(); ++i) {
      std::string at = "selection[" + std::to_string(i) + "]";
      std::string name = Text(list[i], at);
      // Find counts from 1, so 0 can only mean that no object has the name.
      if (objects.Find(name) == 0) Fail(at, "no object is named " + Quoted(name));
      if (!seen.insert(name).second) Fail(at, Quoted(name) + " is selected twice");
      // Keeps the order of the file; the set serves only to find repetitions.
      selection.push_back(std::move(name));
    }
    return selection;
  }

  const std::string& _shownName;
};

}  // namespace

ResultsData ParseResults(std::string_view text, const std::string& shownName,
                         std::ostream* progress) {
  // Moved by the reader as the parser goes and looked at by the builder's progress. `text` is
  // needed only during this call, as the objects keep copies.
  const char* cursor = text.data();
  DocumentBuilder builder(text, shownName, progress, progress ? &cursor : nullptr);
  if (progress) {
    // Only a load that shows its progress reads through the counting reader.
    const char* end = text.data() + text.size();
    // The result can be ignored: the handler's events do not return false, and malformed text
    // throws from parse_error.
    json::sax_parse(CountingReader(&cursor, end), CountingReader(nullptr, end), &builder);
  } else {
    json::sax_parse(text.begin(), text.end(), &builder);
  }
  const bool hasObjects = builder.HasObjects();
  // Taken once, after the parse. The builder itself lives until the return, so a progress line is
  // wiped only after the checks below.
  ResultObjects objects = builder.TakeObjects();
  return Reader(shownName).Read(builder.TakeDocument(), hasObjects, std::move(objects));
}

ResultsData ReadResultsFile(const std::string& path, const std::string& shownName,
                            const ReadLimits& limits) {
  // Opened without waiting (a FIFO would block the open), then checked to be
  // a regular file before anything is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw InputError(shownName + ": cannot read: " + std::strerror(errno));
  // Closes the descriptor on every way out, including the exceptions below.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  // Asks about the open descriptor and not the path, so what is checked is what is read, even if
  // the path is replaced meanwhile.
  if (::fstat(fd, &info) != 0) throw InputError(shownName + ": cannot read: " + std::strerror(errno));
  if (S_ISDIR(info.st_mode)) throw InputError(shownName + ": is a folder, not a results file");
  if (!S_ISREG(info.st_mode)) {
    const char* what = S_ISFIFO(info.st_mode)                          ? "a FIFO"
                       : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? "a device"
                       : S_ISSOCK(info.st_mode)                        ? "a socket"
                                                                       : "not a plain file";
    throw InputError(shownName + ": is " + what + ", not a results file (only a regular file is "
                                 "read)");
  }
  const auto size = static_cast<std::uint64_t>(info.st_size);
  // Compared before the buffer is made, so an oversized file costs no memory. The message shifts
  // by 20 bits to get MiB: 67108864 shows as 64.
  if (size > limits.maxBytes) {
    throw InputError(shownName + ": " + std::to_string(size) + " bytes is over the limit of " +
                     std::to_string(limits.maxBytes >> 20) +
                     " MiB for a results file (--max-results-mib)");
  }
  std::string content(static_cast<std::size_t>(size), '\0');
  std::size_t done = 0;
  while (done < content.size()) {
    // One call may give fewer bytes than asked for, so reading goes on behind what has arrived.
    const ssize_t got = ::read(fd, content.data() + done, content.size() - done);
    // A signal interrupted the call before any byte was read; it is simply made again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw InputError(shownName + ": cannot read: " + std::strerror(errno));
    if (got == 0) break;  // the file got shorter meanwhile
    done += static_cast<std::size_t>(got);
  }
  // Cuts off the zero bytes left when the file got shorter, which the parser would otherwise meet
  // as malformed text. Bytes added since the size was taken are not read.
  content.resize(done);
  return ParseResults(content, shownName, limits.progress);
}

}  // namespace compassdemo
