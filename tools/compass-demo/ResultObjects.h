// The demo's result objects, made straight from the results file as it is
// parsed: each is a component that the plug-in reads through
// XALILUMBubbleResultAttributes. Attribute names, the sets of attributes
// objects have, and text values that repeat are stored once and shared; a
// date is kept as its number and given as decimal text when read.
#pragma once

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/XALLists.h"

namespace compassdemo {

/// One product object: its attributes as display texts (UTF-8), dates
/// written as decimal seconds since 1970 UTC, in the order of the file.
struct ProductObject {
  std::string name;  ///< its "PLM_ExternalID"
  std::vector<std::pair<std::string, std::string>> attributes;
};

namespace results {

struct Store;

/// What the file gave for an attribute.
enum class Kind : std::uint8_t { Text, Integer, Other };

/// A value that is neither text nor a whole number of 64 bits.
struct Other {
  std::string typeName;     ///< "a number", "null", "a list", ...
  bool fraction = false;    ///< a number with a fraction or an exponent
  bool outside64 = false;   ///< a whole number outside 64 signed bits
};

/// One attribute of an object as read, for the checks of the file's rules.
struct Attribute {
  std::string_view key;
  Kind kind = Kind::Text;
  std::string_view text;  ///< Kind::Text: UTF-8
  bool printable = true;  ///< Kind::Text: no control character
  std::int64_t integer = 0;
  const Other* other = nullptr;
};

}  // namespace results

/// The objects of a results file, in its order. A copy shares the objects
/// (each handle adds a reference) and what they store.
class ResultObjects {
 public:
  ResultObjects();
  ~ResultObjects();
  ResultObjects(ResultObjects&&) noexcept;
  ResultObjects& operator=(ResultObjects&&) noexcept;
  ResultObjects(const ResultObjects&);
  ResultObjects& operator=(const ResultObjects&);

  std::size_t size() const { return static_cast<std::size_t>(_handles.Size()); }
  bool empty() const { return size() == 0; }
  /// A copy of object `i` (0-based), for checks and tests.
  ProductObject operator[](std::size_t i) const;

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = ProductObject;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = ProductObject;
    const_iterator(const ResultObjects* owner, std::size_t i) : _owner(owner), _i(i) {}
    ProductObject operator*() const { return (*_owner)[_i]; }
    const_iterator& operator++() {
      ++_i;
      return *this;
    }
    bool operator==(const const_iterator& other) const { return _i == other._i; }

   private:
    const ResultObjects* _owner;
    std::size_t _i;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  /// The objects as the bubble gets them (1-based; a null handle stands for
  /// an item of the file that was not an object).
  const XALListValXALBaseUnknown_var& Handles() const { return _handles; }
  /// Every attribute name but the object's name, in the order first met.
  std::vector<std::string> AttributeNames() const;
  /// One attribute of an object as a description lists it.
  struct TextField {
    std::string_view key;
    XALUnicodeString text;  ///< a text attribute
    std::int64_t integer = 0;
    bool isInteger = false;  ///< a whole number: `integer`
  };
  /// The attributes of `object`, one of these objects, that have a text (its
  /// texts and whole numbers) but its name, in the order the file first met
  /// their names; the cost is that of the attributes the object has. False,
  /// with nothing given, when `object` is not one of these objects.
  bool Fields(const XALBaseUnknown* object, std::vector<TextField>& fields) const;
  /// How many attribute slots the objects' lookups and listings have looked
  /// at so far.
  std::uint64_t SlotsRead() const;

  /// The 1-based position of the object named `name`, or 0.
  int Find(std::string_view name) const;

  // Reading the objects as parsed, for the checks of the file's rules.
  /// The type of item `i` when it is not an object, else null.
  const std::string* NotAnObject(std::size_t i) const;
  std::size_t AttributeCount(std::size_t i) const;
  results::Attribute AttributeAt(std::size_t i, std::size_t j) const;
  /// Records `name` as the name of object `i`; false when another object
  /// has it (`previous` then says which).
  bool Name(std::size_t i, std::string_view name, std::size_t& previous);

 private:
  friend class ResultObjectsBuilder;
  std::shared_ptr<results::Store> _store;
  XALListValXALBaseUnknown_var _handles;
};

/// Makes the objects one attribute at a time, as a parser reads them.
/// Throws std::bad_alloc when memory runs out.
class ResultObjectsBuilder {
 public:
  ResultObjectsBuilder();
  ~ResultObjectsBuilder();

  void StartObject();
  /// False when the current object has `key` already.
  bool Key(std::string_view key);
  void Text(std::string_view utf8);
  void Integer(std::int64_t value);
  void Other(const results::Other& other);
  void EndObject();
  /// An item of the list that is not an object.
  void NotAnObject(std::string typeName);

  std::size_t Count() const;
  ResultObjects Take();

 private:
  struct Current;
  ResultObjects _objects;
  std::unique_ptr<Current> _current;
};

}  // namespace compassdemo
