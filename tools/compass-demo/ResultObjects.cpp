#include "tools/compass-demo/ResultObjects.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <new>
#include <unordered_map>

#include "host/LUMOrvexBubble.h"
#include "host/XALObjectModel.h"
#include "tools/compass-demo/ResultsFile.h"

namespace compassdemo {

namespace results {

/// A text value, stored once for every object that has it.
struct PooledText {
  // The converted form is made once, when the text is pooled, and handed out by GetAttributeValue;
  // `utf8` is a view into the store's chunks.
  XALUnicodeString value;
  std::string_view utf8;
  bool printable = true;
};

/// One attribute of a set of attributes: its key and what the file gave.
struct Slot {
  std::uint32_t key;
  Kind kind;
};

/// The attributes an object has, in the order of the file; objects with the
/// same attributes share one.
struct Shape {
  std::vector<Slot> slots;
  /// The slots that have a text (texts and whole numbers) but the name's,
  /// in the order the file first met their keys: what a description lists.
  std::vector<std::uint32_t> listed;
};

// The union does not know which member is set: the Slot at the same index of the object's shape
// tells, by its kind.
union Value {
  const PooledText* text;
  std::int64_t integer;
  std::size_t other;  ///< index into Store::others
};

struct Store {
  /// Keeps a copy of `bytes` that never moves; gives it.
  std::string_view Keep(std::string_view bytes) {
    // A text over a quarter of a chunk (262144 bytes) gets its own allocation, so that starting a
    // new chunk leaves less than that quarter of the old one unused.
    if (bytes.size() > kChunk / 4) {
      auto own = std::make_unique<char[]>(bytes.size());
      std::copy(bytes.begin(), bytes.end(), own.get());
      std::string_view kept(own.get(), bytes.size());
      // The chunk being filled stays the last one, so that small copies go on
      // filling it.
      chunks.insert(chunks.empty() ? chunks.end() : chunks.end() - 1, std::move(own));
      // The only chunk is now the large copy, which is full. Marking it so makes the next small
      // copy open a chunk of its own instead of writing behind the text.
      if (chunks.size() == 1) used = kChunk;
      return kept;
    }
    if (chunks.empty() || used + bytes.size() > kChunk) {
      chunks.push_back(std::make_unique<char[]>(kChunk));
      used = 0;
    }
    char* at = chunks.back().get() + used;
    std::copy(bytes.begin(), bytes.end(), at);
    used += bytes.size();
    return {at, bytes.size()};
  }

  static constexpr std::size_t kChunk = 1 << 20;
  // Only the pointers move when this vector grows, not the bytes, so the views into the chunks
  // stay valid.
  std::vector<std::unique_ptr<char[]>> chunks;
  std::size_t used = 0;

  std::vector<std::string_view> keys;  ///< by id, in the order first met
  std::unordered_map<std::string_view, std::uint32_t> keyIds;
  // UINT32_MAX until the name attribute is first met; no key id equals it before then, so
  // AttributeNames leaves out nothing.
  std::uint32_t nameKey = UINT32_MAX;

  // A deque, because its elements stay where they are as it grows: `textIds` and the objects'
  // values point at them. `shapes` is one for the same reason.
  std::deque<PooledText> texts;
  std::unordered_map<std::string_view, const PooledText*> textIds;

  std::deque<Shape> shapes;
  std::map<std::vector<std::uint32_t>, const Shape*> shapeIds;

  std::vector<Other> others;

  /// Attribute slots looked at by the objects' lookups and listings, so
  /// that tests can tell the cost of a description from its size.
  mutable std::atomic<std::uint64_t> slotsRead{0};
  // By 0-based position in the list; the handle at that position is null.
  std::unordered_map<std::size_t, std::string> notObjects;
  // Holds views, not copies, so a name put in here must live as long as the store, as the text
  // given by AttributeAt does.
  std::unordered_map<std::string_view, std::size_t> byName;
};

}  // namespace results

namespace {

using results::Kind;
using results::Shape;
using results::Store;
using results::Value;

/// A result object of the demo: its set of attributes and, after the
/// object in the same allocation, one value per attribute.
class DemoResult final : public XALILUMBubbleResultAttributes {
 public:
  /// A new object with its creation reference, or null when memory runs
  /// out. The object keeps the store alive.
  static DemoResult* Create(std::shared_ptr<const Store> store, const Shape* shape,
                            const std::vector<Value>& values) {
    // Object and values share one block: with 8-byte values, three attributes add 24 bytes behind
    // the object.
    void* memory = XALBaseUnknown::operator new(sizeof(DemoResult) +
                                                values.size() * sizeof(Value));
    if (!memory) return nullptr;
    auto* made = ::new (memory) DemoResult(std::move(store), shape);
    std::copy(values.begin(), values.end(), made->Values());
    return made;
  }

  static const XALMetaClass* MetaObject() {
    static const XALMetaClass* const meta = vek::internal::fct_RetrieveMetaObject(
        "LUMCompassDemoResult", XALTypeOfClassImplementation,
        XALILUMBubbleResultAttributes::MetaObject(), "XALNull", "compass-demo",
        sizeof(DemoResult));
    return meta;
  }
  const XALMetaClass* GetMetaObject() const override { return MetaObject(); }

  HRESULT GetAttributeValue(const XALString& name, XALUnicodeString& text) override {
    const std::string& wanted = name.Std();
    const std::vector<results::Slot>& slots = _shape->slots;
    for (std::size_t i = 0; i < slots.size(); ++i) {
      if (_store->keys[slots[i].key] != wanted) continue;
      _store->slotsRead.fetch_add(i + 1, std::memory_order_relaxed);
      const Value& value = Values()[i];
      if (slots[i].kind == Kind::Text) {
        text = value.text->value;
      } else if (slots[i].kind == Kind::Integer) {
        text = Decimal(value.integer);
      } else {
        return E_FAIL;
      }
      return S_OK;
    }
    _store->slotsRead.fetch_add(slots.size(), std::memory_order_relaxed);
    return E_FAIL;
  }

  const Shape* GetShape() const { return _shape; }
  const Store* GetStore() const { return _store.get(); }
  const Value* Values() const { return reinterpret_cast<const Value*>(this + 1); }

 private:
  DemoResult(std::shared_ptr<const Store> store, const Shape* shape) noexcept
      : _store(std::move(store)), _shape(shape) {}
  Value* Values() { return reinterpret_cast<Value*>(this + 1); }

  static XALUnicodeString Decimal(std::int64_t value) {
    // Filled from the end: for -120 the digits 0, 2, 1 and then '-' are written, `at` ends at 20
    // and 4 characters are given. The longest result, the most negative value, takes 20 of the 24.
    char16_t digits[24];
    int at = 24;
    // The magnitude as unsigned, so that the most negative value fits.
    std::uint64_t rest = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                   : static_cast<std::uint64_t>(value);
    do {
      digits[--at] = static_cast<char16_t>(u'0' + rest % 10);
      rest /= 10;
    } while (rest != 0);
    if (value < 0) digits[--at] = u'-';
    return XALUnicodeString(digits + at, 24 - at);
  }

  std::shared_ptr<const Store> _store;
  const Shape* _shape;
};

// The values start right behind the object, so its size must keep them aligned; a new member that
// breaks this stops the build.
static_assert(sizeof(DemoResult) % alignof(Value) == 0);

// The list counts from 1, `i` from 0. The cast holds because the builder appends nothing but
// DemoResult objects and null handles; null comes back as null.
const DemoResult* At(const XALListValXALBaseUnknown_var& handles, std::size_t i) {
  return static_cast<const DemoResult*>(handles[static_cast<int>(i) + 1].get());
}

}  // namespace

ResultObjects::ResultObjects() : _store(std::make_shared<Store>()) {}
ResultObjects::~ResultObjects() = default;
ResultObjects::ResultObjects(ResultObjects&&) noexcept = default;
ResultObjects& ResultObjects::operator=(ResultObjects&&) noexcept = default;
// The copy points to the same store, so a name recorded through one copy is found through the
// other.
ResultObjects::ResultObjects(const ResultObjects&) = default;
ResultObjects& ResultObjects::operator=(const ResultObjects&) = default;

// An attribute of Kind::Other appears with an empty text, and an item that was not an object gives
// an empty ProductObject.
ProductObject ResultObjects::operator[](std::size_t i) const {
  ProductObject object;
  const std::size_t count = AttributeCount(i);
  for (std::size_t j = 0; j < count; ++j) {
    results::Attribute a = AttributeAt(i, j);
    std::string text = a.kind == Kind::Text      ? std::string(a.text)
                       : a.kind == Kind::Integer ? std::to_string(a.integer)
                                                 : std::string();
    if (a.key == kNameAttribute) object.name = text;
    object.attributes.emplace_back(std::string(a.key), std::move(text));
  }
  return object;
}

std::vector<std::string> ResultObjects::AttributeNames() const {
  std::vector<std::string> names;
  for (std::uint32_t id = 0; id < _store->keys.size(); ++id) {
    if (id != _store->nameKey) names.emplace_back(_store->keys[id]);
  }
  return names;
}

bool ResultObjects::Fields(const XALBaseUnknown* object, std::vector<TextField>& fields) const {
  const auto* result = dynamic_cast<const DemoResult*>(object);
  if (!result || result->GetStore() != _store.get()) return false;
  const Shape& shape = *result->GetShape();
  fields.clear();
  fields.reserve(shape.listed.size());
  for (std::uint32_t i : shape.listed) {
    const Value& value = result->Values()[i];
    TextField field;
    field.key = _store->keys[shape.slots[i].key];
    if (shape.slots[i].kind == Kind::Text) {
      field.text = value.text->value;
    } else {
      field.integer = value.integer;
      field.isInteger = true;
    }
    fields.push_back(std::move(field));
  }
  _store->slotsRead.fetch_add(shape.listed.size(), std::memory_order_relaxed);
  return true;
}

std::uint64_t ResultObjects::SlotsRead() const {
  return _store->slotsRead.load(std::memory_order_relaxed);
}

// The stored position counts from 0; adding 1 frees 0 to mean "not found", so the first object
// gives 1.
int ResultObjects::Find(std::string_view name) const {
  auto found = _store->byName.find(name);
  return found == _store->byName.end() ? 0 : static_cast<int>(found->second) + 1;
}

const std::string* ResultObjects::NotAnObject(std::size_t i) const {
  auto found = _store->notObjects.find(i);
  return found == _store->notObjects.end() ? nullptr : &found->second;
}

std::size_t ResultObjects::AttributeCount(std::size_t i) const {
  const DemoResult* object = At(_handles, i);
  return object ? object->GetShape()->slots.size() : 0;
}

// Item `i` must be an object and `j` less than AttributeCount(i); neither is checked here. The
// views and the pointer in the result belong to the store.
results::Attribute ResultObjects::AttributeAt(std::size_t i, std::size_t j) const {
  const DemoResult* object = At(_handles, i);
  const results::Slot& slot = object->GetShape()->slots[j];
  const Value& value = object->Values()[j];
  results::Attribute a;
  a.key = _store->keys[slot.key];
  a.kind = slot.kind;
  if (slot.kind == Kind::Text) {
    a.text = value.text->utf8;
    a.printable = value.text->printable;
  } else if (slot.kind == Kind::Integer) {
    a.integer = value.integer;
  } else {
    a.other = &_store->others[value.other];
  }
  return a;
}

bool ResultObjects::Name(std::size_t i, std::string_view name, std::size_t& previous) {
  // emplace leaves an existing entry alone, so the first object keeps the name and `previous`
  // gives its position. For a new name `previous` is `i` itself.
  auto [at, added] = _store->byName.emplace(name, i);
  previous = at->second;
  return added;
}

/// The object being read.
struct ResultObjectsBuilder::Current {
  // slots[n] describes values[n]; the three value methods add to both together.
  std::vector<results::Slot> slots;
  std::vector<Value> values;
  std::vector<std::uint32_t> shapeKey;
  /// Per key id, the number of the object that last had it: a key given
  /// twice in one object is found without a search.
  std::vector<std::size_t> lastObject;
  // Raised before each object, so the first has number 1 and the 0 in `lastObject` means "not seen
  // yet".
  std::size_t serial = 0;
  std::uint32_t key = 0;
};

ResultObjectsBuilder::ResultObjectsBuilder() : _current(std::make_unique<Current>()) {}
ResultObjectsBuilder::~ResultObjectsBuilder() = default;

void ResultObjectsBuilder::StartObject() {
  _current->slots.clear();
  _current->values.clear();
  ++_current->serial;
}

bool ResultObjectsBuilder::Key(std::string_view key) {
  Store& store = *_objects._store;
  auto found = store.keyIds.find(key);
  std::uint32_t id = 0;
  if (found == store.keyIds.end()) {
    // The key is copied into the store before it goes into the map, since the map keeps only a
    // view and the caller's string does not last.
    std::string_view kept = store.Keep(key);
    id = static_cast<std::uint32_t>(store.keys.size());
    store.keys.push_back(kept);
    store.keyIds.emplace(kept, id);
    if (kept == kNameAttribute) store.nameKey = id;
    _current->lastObject.push_back(0);
  } else {
    id = found->second;
  }
  if (_current->lastObject[id] == _current->serial) return false;
  _current->lastObject[id] = _current->serial;
  _current->key = id;
  return true;
}

// Completes the attribute begun by the last Key. A text met before is reused, so a maturity given
// for thousands of objects is stored and converted once.
void ResultObjectsBuilder::Text(std::string_view utf8) {
  Store& store = *_objects._store;
  auto found = store.textIds.find(utf8);
  const results::PooledText* text = nullptr;
  if (found != store.textIds.end()) {
    text = found->second;
  } else {
    results::PooledText& pooled = store.texts.emplace_back();
    pooled.utf8 = store.Keep(utf8);
    pooled.printable = IsPrintable(utf8);
    // A text with a NUL is refused by the checks; what it holds before the
    // NUL is enough until then.
    pooled.value = XALUnicodeString(std::string(utf8).c_str());
    store.textIds.emplace(pooled.utf8, &pooled);
    text = &pooled;
  }
  Value value;
  value.text = text;
  _current->slots.push_back({_current->key, Kind::Text});
  _current->values.push_back(value);
}

void ResultObjectsBuilder::Integer(std::int64_t integer) {
  Value value;
  value.integer = integer;
  _current->slots.push_back({_current->key, Kind::Integer});
  _current->values.push_back(value);
}

void ResultObjectsBuilder::Other(const results::Other& other) {
  Store& store = *_objects._store;
  Value value;
  value.other = store.others.size();
  store.others.push_back(other);
  _current->slots.push_back({_current->key, Kind::Other});
  _current->values.push_back(value);
}

void ResultObjectsBuilder::EndObject() {
  Store& store = *_objects._store;
  std::vector<std::uint32_t>& key = _current->shapeKey;
  key.clear();
  for (const results::Slot& slot : _current->slots) {
    key.push_back(slot.key << 2 | static_cast<std::uint32_t>(slot.kind));
  }
  auto found = store.shapeIds.find(key);
  const Shape* shape = nullptr;
  if (found != store.shapeIds.end()) {
    shape = found->second;
  } else {
    Shape& made = store.shapes.emplace_back();
    made.slots = _current->slots;
    for (std::uint32_t i = 0; i < made.slots.size(); ++i) {
      const results::Slot& slot = made.slots[i];
      if (slot.key != store.nameKey && slot.kind != Kind::Other) made.listed.push_back(i);
    }
    // Key ids are numbered in the order the file first met the keys.
    std::sort(made.listed.begin(), made.listed.end(), [&](std::uint32_t a, std::uint32_t b) {
      return made.slots[a].key < made.slots[b].key;
    });
    store.shapeIds.emplace(key, &made);
    shape = &made;
  }
  DemoResult* object = DemoResult::Create(_objects._store, shape, _current->values);
  if (!object) throw std::bad_alloc();
  _objects._handles.Append(XALBaseUnknown_var::Adopt(object));
}

void ResultObjectsBuilder::NotAnObject(std::string typeName) {
  // Recorded before the append, while size() is still the position this item is about to get.
  _objects._store->notObjects.emplace(_objects.size(), std::move(typeName));
  _objects._handles.Append(XALBaseUnknown_var());
}

std::size_t ResultObjectsBuilder::Count() const { return _objects.size(); }

// Moves the store out as well, so the builder must not be given anything more after this.
ResultObjects ResultObjectsBuilder::Take() { return std::move(_objects); }

}  // namespace compassdemo
