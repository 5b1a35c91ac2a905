// The one order of the bubble's results: reading a value, the sort keys, the
// sort every grouping orders its results with, and the comparator with its
// sort context.
//
// The comparator is split into its two halves: a key read from one object
// (the upper-cased text, or a collation's key for it, or the date in seconds)
// and a comparison of two keys. CompareResultsByAttribute is exactly
// compare(key(a), key(b)); the groupings sort with SortResults, which reads
// each result's key once and orders the list as a stable sort by that same
// comparison would. The comparator's fixed signature leaves it only the sort
// context to learn the attribute, the value kind and the collation from;
// SortResults is given them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "grouping/LargeBuffers.h"
#include "grouping/TextKeys.h"
#include "grouping/ValueKind.h"
#include "host/LUMOrvexBubble.h"
#include "registration/OptionalHost.h"

class XALLUMBubbleCompassLegendBubble;

namespace lumgroup {
class Collation;
}

/// The comparator of the list's QuickSort. With the sort context set, a goes
/// before b when it is negative: by ascending upper-cased text for value
/// kind 1 (in the collation's order when the context has one), newest date
/// first for kind 2, all equal for any other kind. A null handle (or a null
/// pointer) compares as an object whose value is empty. Without a sort
/// context it gives 0.
int CompareResultsByAttribute(XALBaseUnknown_var* a, XALBaseUnknown_var* b);

namespace lumgroup {

/// The legend entry whose attribute name and value kind the comparator reads;
/// null except while a caller of CompareResultsByAttribute sorts with it. Not
/// owned.
XALLUMBubbleCompassLegendBubble* SortContext();

/// The collation that orders text while the sort context is set; null for
/// the order of upper-cased code points. Not owned.
const Collation* SortCollation();

/// Sets the sort context (and the collation of text, when one is given and
/// open) for its lifetime and puts the previous ones back when it ends, on
/// every path. The collation must outlive the scope.
class SortContextScope {
 public:
  explicit SortContextScope(XALLUMBubbleCompassLegendBubble& entry,
                            const Collation* collation = nullptr);
  ~SortContextScope();
  SortContextScope(const SortContextScope&) = delete;
  SortContextScope& operator=(const SortContextScope&) = delete;

 private:
  XALLUMBubbleCompassLegendBubble* _previous;
  const Collation* _previousCollation;
};

/// Reads the display text of `attributeName` from `object` into `value`.
/// Gives false, and leaves `value` as the caller preset it, when the handle is
/// null or the object does not give XALILUMBubbleResultAttributes; gives true
/// otherwise (an attribute the object lacks also leaves `value` unchanged).
bool ReadResultValue(const XALBaseUnknown_var& object, const XALString& attributeName,
                     XALUnicodeString& value);

/// Text keys compare by code point (a UTF-16 string's units are reordered so
/// that surrogates sort above U+FFFF's neighbours); shorter sorts first when
/// one is a prefix of the other. Gives -1, 0 or 1.
int CompareTextKeys(std::u16string_view a, std::u16string_view b);
/// The rank of a text key unit in the order CompareTextKeys gives units.
std::uint16_t TextKeyRank(char16_t unit);
/// The unit of rank `rank` (the inverse of TextKeyRank): keys written as
/// sequences of ranks compare, by CompareTextKeys, as the sequences do.
char16_t TextKeyUnitOfRank(std::uint16_t rank);
/// Date keys: newest first. Gives 1 when a is earlier than b, 0 when equal,
/// -1 otherwise.
inline int CompareDateKeys(std::int64_t a, std::int64_t b) { return a < b ? 1 : (a == b ? 0 : -1); }

/// The text key of one object: its value upper-cased (empty when the object
/// gives no value).
XALUnicodeString ReadTextKey(const XALBaseUnknown_var& object, const XALString& attributeName);
/// The date key of one object: its value read as decimal seconds since
/// 1970-01-01 UTC (64-bit); 0 when it gives no value or the text does not
/// parse.
std::int64_t ReadDateKey(const XALBaseUnknown_var& object, const XALString& attributeName);
/// The date in seconds that `text` writes, or 0: the whole text must be one
/// decimal integer in 64 bits, with optional ASCII spaces around it and an
/// optional sign, as the host's ConvertToNum with "%ld" reads it. Reads the
/// units directly, without looking at a format on every value.
std::int64_t ParseDate(std::u16string_view text);
inline std::int64_t ParseDate(const XALUnicodeString& text) { return ParseDate(text.Std()); }

/// One result's place in a sort: what the sort compares at its current stage
/// (a packed part of the text key, the number of the result's value while the
/// values are numbered, or the date made to sort newest first as an unsigned
/// number), the result's index in the list the keys were read
/// from, and whether it gave attributes together with the length of its text
/// key.
struct KeyEntry {
  std::uint64_t key;
  std::uint32_t index;
  std::uint32_t info;
  static constexpr std::uint32_t kHasAttributes = 1u << 31;
  std::uint32_t Length() const { return info & ~kHasAttributes; }
};

/// Entries of a sort: each is written before it is read, so making room for
/// them does not zero them.
using KeyEntries = std::vector<KeyEntry, UnsetAllocator<KeyEntry>>;

/// The keys of a result list, one per result, read once each. Positions are
/// 1-based positions in sorted order; Source() gives where each result is in
/// the list the keys were read from. While the results have few distinct
/// values, each distinct value and its key are kept once and numbered, and a
/// result holds its value's number: the key is made once per distinct value,
/// and the sort counts results by the rank of their number. Past that the
/// texts are kept per result, in list order: reading them in sorted order
/// reads at random, which PrefetchTexts() lets a walk start early. When the
/// values are kept, texts kept per result are first compared with the one
/// before as they are read (by the collator, or upper-cased letter by
/// letter): while they stand in order, or exactly backwards, only the values
/// are kept, no key is made for them and no sort is needed, and TextKey()
/// makes the key of a position when it is asked for. Without a collation, a
/// kept value whose upper case is its units upper-cased one for one below
/// U+0100 gets no key of its own either: the sort reads the value. With the
/// collation's own keys, a kept value whose characters are all below U+0100
/// and keep their own elements gets none either: the sort orders by the
/// first sixteen bytes of its primary weights, read from the value, and makes
/// the keys only of the values those leave tied.
class ResultKeys {
 public:
  /// The value kind the keys were read for: 1 text, 2 date, 0 none read.
  short Kind() const { return _kind; }
  const XALString& AttributeName() const { return _attributeName; }
  int Size() const { return static_cast<int>(_entries.size()); }
  /// Whether the result at `position` gave its attributes.
  bool HasAttributes(int position) const {
    return (At(position).info & KeyEntry::kHasAttributes) != 0;
  }
  /// Text key at `position` (kind 1): the value upper-cased, or its
  /// collation key when the keys were read with a collation; valid while the
  /// keys live.
  std::u16string_view TextKey(int position) const {
    const KeyEntry& entry = At(position);
    if (_keysOnDemand) return KeyOnDemand(entry.index);
    if (_distinct) return PoolKey(TextSlot(entry));
    return KeyOf(entry);
  }
  /// The collation the text keys were read with; null for upper-cased text.
  const Collation* TextCollation() const { return _collation; }
  /// The text key that `value` would have among these keys.
  std::u16string TextKeyOf(std::u16string_view value) const;
  /// Date key at `position` (kind 2).
  std::int64_t DateKey(int position) const {
    return static_cast<std::int64_t>(~At(position).key ^ (std::uint64_t{1} << 63));
  }
  /// Whether the key at `position` differs from the one before it (true for
  /// the first position): the first position of each run of equal keys.
  /// Known only for text keys a sort has put in order.
  bool StartsRun(int position) const { return _runStarts[Slot(position)]; }
  /// Whether the values themselves were kept (text keys only).
  bool HasValues() const { return _keepValues; }
  /// The value at `position` as the object gave it (empty when it gave
  /// none); only when HasValues().
  std::u16string_view Value(int position) const {
    return View(_valuePool, _valueEnds, TextSlot(At(position)));
  }
  /// Lets the texts (keys and values) go; the order, the dates and Source()
  /// stay.
  void ReleaseTexts() {
    std::vector<char16_t>().swap(_pool);
    std::vector<std::uint64_t>().swap(_ends);
    std::vector<char16_t>().swap(_valuePool);
    std::vector<std::uint64_t>().swap(_valueEnds);
    _madeKeys.clear();
    _keepValues = false;
    _keysFromValues = false;
    _primaryPrefixes = false;
    _keysOnDemand = false;
    _distinct = false;
  }
  /// Whether the values are numbered: equal values have equal numbers,
  /// different values different ones (only while there are few distinct
  /// values).
  bool HasValueNumbers() const { return _distinct; }
  /// The number of the value at `position`; only when HasValueNumbers().
  std::uint32_t ValueNumber(int position) const {
    return static_cast<std::uint32_t>(At(position).key);
  }
  /// The 1-based position of the result at `position` in the list the keys
  /// were read from.
  int Source(int position) const { return static_cast<int>(At(position).index) + 1; }
  /// Starts fetching what TextKey() and Value() read for `position`, for a
  /// walk in sorted order that reaches it a little later; nothing outside
  /// 1..Size().
  void PrefetchTexts(int position) const {
    if (_distinct || position < 1 || position > Size()) return;
    const std::uint32_t i = At(position).index;
    const bool values = _keepValues || _keysOnDemand;
    const std::uint64_t* ends = values ? _valueEnds.data() : _ends.data();
    if (i > 0 && ends) __builtin_prefetch(ends + i - 1);
  }
  /// The second step of PrefetchTexts(): the text itself, once its end is at
  /// hand.
  void PrefetchText(int position) const {
    if (_distinct || position < 1 || position > Size()) return;
    const std::uint32_t i = At(position).index;
    const bool values = _keepValues || _keysOnDemand;
    const std::vector<char16_t>& pool = values ? _valuePool : _pool;
    const std::vector<std::uint64_t>& ends = values ? _valueEnds : _ends;
    if (i < ends.size()) __builtin_prefetch(pool.data() + Start(ends, i));
  }

 private:
  friend void SortKeys(const XALListValXALBaseUnknown_var& results, const XALString& attributeName,
                       short kind, ResultKeys& keys, bool keepValues, const Collation* collation);
  /// Reads the key of every result of `results`, in list order; with
  /// `keepValues` (text only) the values are kept as well, and so they are
  /// whenever the collation makes its own keys. Text keys are the
  /// collation's when `collation` is given and open.
  void Read(const XALListValXALBaseUnknown_var& results, const XALString& attributeName, short kind,
            bool keepValues, const Collation* collation);
  const KeyEntry& At(int position) const {
    return _entries[static_cast<std::size_t>(position - 1)];
  }
  static std::uint32_t Slot(int position) { return static_cast<std::uint32_t>(position - 1); }
  /// Where an entry's texts are: its value's number while the values are
  /// numbered, else its index in the list.
  std::uint32_t TextSlot(const KeyEntry& entry) const {
    return _distinct ? static_cast<std::uint32_t>(entry.key) : entry.index;
  }
  /// The key at `slot` of the key pool: empty past the last end noted (the
  /// keys made from values note none, until a key is written after them).
  std::u16string_view PoolKey(std::uint32_t slot) const {
    return slot < _ends.size() ? View(_pool, _ends, slot) : std::u16string_view();
  }
  static std::uint64_t Start(const std::vector<std::uint64_t>& ends, std::uint32_t i) {
    return i == 0 ? 0 : ends[i - 1];
  }
  static std::u16string_view View(const std::vector<char16_t>& pool,
                                  const std::vector<std::uint64_t>& ends, std::uint32_t i) {
    return PoolText(pool, ends, i);
  }
  /// Appends `text` to `pool` and its end to `ends`.
  static void AppendText(std::vector<char16_t>& pool, std::vector<std::uint64_t>& ends,
                         std::u16string_view text) {
    pool.insert(pool.end(), text.begin(), text.end());
    ends.push_back(pool.size());
  }
  /// From numbered values to texts per result: the first `numbered` entries,
  /// read so far, get their own copies of their numbers' texts, and the key
  /// prefix the sort starts from.
  void KeepTextsPerResult(std::size_t numbered);
  /// Appends the key of `value` to the key pool (`scratch` serves ToUpper);
  /// gives its length.
  std::size_t AppendTextKey(std::u16string_view value, XALUnicodeString& scratch);
  /// Appends the key of a kept value as AppendTextKey does; but when the keys
  /// are made from the values and this one upper-cases one for one, or when
  /// the prefixes are primary weights that the collation reads from this
  /// value, its place in the key pool stays empty. Gives the key's length (the
  /// value's, when its place stays empty).
  std::size_t AppendKeyOfKept(std::uint32_t index, std::u16string_view value,
                              XALUnicodeString& scratch);
  /// For the value at list index `index`, kept in the value pool, when its
  /// prefixes come from the value (it upper-cases one for one while the keys
  /// are made from the values and the prefixes are narrow, or the collation
  /// reads its primary prefixes from it): leaves its place in the key pool
  /// empty, gives its entry the value's length and first prefix and notes
  /// the second, and gives true; else does nothing and gives false.
  bool KeyFromValue(std::uint32_t index, std::u16string_view value, const NarrowUpper& upper);
  /// Whether the key of `value`, kept per result, is made from the value
  /// rather than written: it upper-cases one for one while the keys are made
  /// from the values, or the collation reads its primary prefixes from it.
  bool KeyComesFromValue(std::u16string_view value) const;
  /// The whole text key of `entry`, a key per result: an empty place for a
  /// key that is not empty is a key made from the value (and kept).
  std::u16string_view KeyOf(const KeyEntry& entry) const {
    const std::u16string_view key = PoolKey(entry.index);
    if (key.empty() && (_keysFromValues || _primaryPrefixes) && entry.Length() != 0)
      return KeyOnDemand(entry.index);
    return key;
  }
  /// The room OrderTiedEntries works in, kept from one run to the next.
  struct TiedKeys {
    struct Place {
      bool made;
      std::size_t start;
      std::size_t length;
    };
    std::vector<char16_t> made;  // the keys made for the run
    std::vector<Place> places;
    std::vector<std::u16string_view> keys;
    std::vector<std::uint32_t> order;
    std::vector<KeyEntry> tied;
  };
  /// Puts entries [first, last), whose prefixes of primary weights are all
  /// equal and which stand in list order, in the order of their whole keys,
  /// equal keys in list order, and sets their keys to kRunStart where a run
  /// of equal keys starts, to kInRun elsewhere.
  void OrderTiedEntries(KeyEntry* first, KeyEntry* last, TiedKeys& scratch) const;
  /// For a value of at most sixteen units, in a pool that holds sixteen units
  /// from its start and ends at `poolEnd`, that is ASCII, or below U+0100 and
  /// upper-cases one for one while `upper` is Latin-1's own: appends its key
  /// (the value upper-cased), gives the key's two narrow prefixes and gives
  /// true. Gives false, and does nothing, for any other value.
  bool AppendShortNarrowKey(std::u16string_view value, const char16_t* poolEnd,
                            const NarrowUpper& upper, std::uint64_t& first,
                            std::uint64_t& second);
  /// Gives the entry at list index `index` its first prefix, and notes its
  /// second.
  void SetPrefixes(std::uint32_t index, std::uint64_t first, std::uint64_t second);
  /// The prefixes of the keys per result, `narrow` or not.
  KeyPrefixes Prefixes(bool narrow) const;
  /// The sort of numbered values: by the rank of each value's key.
  void SortByValueNumbers();
  /// Notes how the value at list index `i` compares with the one before it
  /// (`order` negative, zero or positive as that one sorts before, with or
  /// after it), while the values are kept without keys; gives
  /// whether they still stand in order or exactly backwards.
  bool NoteOrder(std::size_t i, int order) {
    _rises = _rises || order < 0;
    _falls = _falls || order > 0;
    if (order != 0) _runStarts[i] = true;
    return !(_rises && _falls);
  }
  /// The values stand in no order after all: the first `kept`
  /// entries, kept so far without keys, get theirs, and the keys are made as
  /// usual from here on.
  void MakeKeysOfKeptValues(std::size_t kept, XALUnicodeString& scratch);
  /// The text key of the value at list index `index`, made on first use
  /// and kept while the keys live.
  std::u16string_view KeyOnDemand(std::uint32_t index) const;
  /// Gives the entry at list index `index` the first prefix of its key, just
  /// made: eight units a byte each while every key so far is below U+0100,
  /// the sort's first level as it is; four units each once one is not (the
  /// entries before it are made again so). The units that follow are noted
  /// as its second prefix.
  void SetFirstPrefix(std::uint32_t index);

  short _kind = 0;
  bool _keepValues = false;
  const Collation* _collation = nullptr;
  XALString _attributeName;
  // In sorted order once sorted; the pools stay in list order (or in the
  // order the distinct values were first met).
  KeyEntries _entries;
  std::vector<bool> _runStarts;      // by position, once sorted
  std::vector<char16_t> _pool;       // every text key, one after the other
  std::vector<std::uint64_t> _ends;  // end of each text key in the pool
  std::vector<char16_t> _valuePool;  // the values as given, when kept
  std::vector<std::uint64_t> _valueEnds;
  // The texts are those of the distinct values, and an entry's key is its
  // value's number.
  bool _distinct = false;
  // Every text key is below U+0100 and the entries' keys are their first
  // eight units (NarrowTextPrefix); else the first four (TextPrefix).
  bool _narrowPrefixes = false;
  // Values kept per result without a collation: a key that is its value
  // upper-cased one for one is not written, its place in the key pool stays
  // empty, and it is made from the value where it is needed. As with the
  // primary prefixes below, only a key that is written notes its end.
  bool _keysFromValues = false;
  // Values kept per result with the collation's own keys: every entry's
  // prefixes are the first sixteen bytes of its key's primary weights
  // (Collation::PrimaryPrefixes), and the key of a value whose prefixes
  // come from the value is not written: its place in the key pool stays
  // empty, and it is made where it is needed. Only a key that is written
  // notes its end, and the ends of the empty places before it.
  bool _primaryPrefixes = false;
  // The second prefix of each key by list index (the units after those of
  // its first, packed alike), made with its first while the key is at hand,
  // for the sort's second level. Gone once the keys are sorted.
  std::vector<std::uint64_t, UnsetAllocator<std::uint64_t>> _secondPrefixes;
  // Values kept per result, in order or exactly backwards, with no
  // key pool: _runStarts holds, by list index, where a value differs from the
  // one before it until the sort turns it into the starts by position.
  bool _keysOnDemand = false;
  bool _rises = false;
  bool _falls = false;
  mutable std::unordered_map<std::uint32_t, std::u16string> _madeKeys;
};

/// For tests and fuzzing: while it lives, the values are numbered only while
/// at most `few` distinct ones were read, or at most `most` and no more than
/// half the results read so far (by default 4096 and 65536); the previous
/// limits come back when it ends. The order and the keys do not depend on
/// them, only the way the keys are kept.
class DistinctLimitsScope {
 public:
  DistinctLimitsScope(std::size_t few, std::size_t most);
  ~DistinctLimitsScope();
  DistinctLimitsScope(const DistinctLimitsScope&) = delete;
  DistinctLimitsScope& operator=(const DistinctLimitsScope&) = delete;

 private:
  std::size_t _previousFew;
  std::size_t _previousMost;
};

/// Reads the key of every result of `results` by `attributeName` read as
/// `kind`, once each, into `keys`, and sorts the keys into the order a stable
/// sort with CompareResultsByAttribute gives under a sort context of that
/// attribute and kind; the list itself stays as it is. With `keepValues`
/// (text only) the values are kept as well (HasValues()); they are kept too,
/// whatever `keepValues` says, when the collation makes its own keys
/// (Collation::OwnKeys()), since the sort reads its prefixes from them. Text
/// sorts by `collation` when it is given and open, else by the upper-cased
/// text; the keys keep a pointer to `collation`, which must outlive them. For
/// a value kind other than 1 and 2 nothing is read and `keys` is empty
/// (Kind() 0).
void SortKeys(const XALListValXALBaseUnknown_var& results, const XALString& attributeName,
              short kind, ResultKeys& keys, bool keepValues = false,
              const Collation* collation = nullptr);

/// Sorts `results` in place by `attributeName` read as `kind`, reading each
/// result's key once; the order is the one a stable sort with
/// CompareResultsByAttribute gives under a sort context of that attribute and
/// kind (and of `collation`). For a value kind other than 1 and 2 the list
/// stays as it is. Text sorts by `collation` when it is given and open, else
/// by the upper-cased text. When `keys` is given it receives the keys in the
/// new order (Kind() 0 when none were read), with the values themselves when
/// `keepValues` is set (or the collation makes its own keys); their Source()
/// is then where each result was before
/// the sort, and they keep a pointer to `collation`, which must outlive them.
/// The groupings use SortKeys, which leaves the list in its order; this one is
/// for callers that want the list itself sorted.
void SortResults(XALListValXALBaseUnknown_var& results, const XALString& attributeName, short kind,
                 ResultKeys* keys = nullptr, bool keepValues = false,
                 const Collation* collation = nullptr);

}  // namespace lumgroup
