// The order of text values when the groupings' catalog names a collation
// locale: a collator's sort keys for the sort, and its primary strength for
// the bounds of the name ranges.
//
// Without a locale (the key missing or its text empty) nothing here is used
// and text keeps the order of its upper-cased code points. With one, a value's
// text key is the collator's sort key written as text units whose code-point
// order (CompareTextKeys) is the order of the sort keys' bytes, so the key
// pool, the radix passes and every comparison of keys stay as they are. As
// with upper-cased text, two different values can have one key: here when
// the collator finds them equal (a decomposed é and é, a name and the same
// name with an ignorable control character).
//
// A grouping that is to make many keys lets the collation make them itself
// from the collator's collation elements (ElementKeys), when the collator's
// settings allow it: other bytes, the same order, and primary weights that
// bound the name ranges as the collator's do. One collation's keys all come
// from one source, since range bounds and result keys are compared.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/XALUnicodeString.h"

struct UCollator;

namespace lumgroup {

class ElementKeys;

/// The catalog key whose text names the collation locale ("fr", "de_AT",
/// "de-u-co-phonebk"); missing or empty: no collation.
inline constexpr const char* kCollationKey = "GroupByName.Collation";

/// Primary weights of a text, as the bytes of its key give them (the
/// collator's, or the collation's own codes of them).
using PrimaryWeights = std::string;

/// A collator for one locale, or none. Move-only; the collator is closed with
/// the last owner.
class Collation {
 public:
  /// No collator: today's order.
  Collation();
  ~Collation();
  Collation(Collation&& other) noexcept;
  Collation& operator=(Collation&& other) noexcept;
  Collation(const Collation&) = delete;
  Collation& operator=(const Collation&) = delete;

  /// The collator of `locale`. An empty text gives none without a word; a
  /// locale whose language no locale data knows, or that the collator cannot
  /// open, gives none and one diagnostic line naming it.
  static Collation Open(const std::string& locale);
  /// The collation that the groupings' catalog names under kCollationKey.
  static Collation FromCatalog();

  /// Whether a collator orders the text (false: today's order).
  bool Active() const { return _collator != nullptr; }
  /// The locale it was opened for (empty without a collator).
  const std::string& Locale() const { return _locale; }

  /// Appends the text key of `text` to `pool`: with a collator its sort key as
  /// text units, otherwise the upper-cased text. Gives how many units it
  /// appended. Keys of two texts compare by CompareTextKeys as the collator
  /// orders the texts (at tertiary strength: accents, then case, count after
  /// the letters).
  std::size_t AppendTextKey(std::u16string_view text, std::vector<char16_t>& pool) const;
  /// The text key of `text`, as AppendTextKey writes it.
  std::u16string TextKey(std::u16string_view text) const;
  /// How the collator orders `a` and `b`: negative, zero or positive as `a`
  /// sorts before, with or after `b`, as their text keys compare, but without
  /// making the keys. Only with a collator.
  int Compare(std::u16string_view a, std::u16string_view b) const;

  /// The primary weights of `text` (accents and case ignored: "É" as "E",
  /// "ß" as "SS"). Only with a collator.
  PrimaryWeights Primary(std::u16string_view text) const;
  /// The primary weights inside a text key that AppendTextKey wrote with a
  /// collator: the same as Primary of the text, without asking the collator
  /// again.
  static PrimaryWeights PrimaryOfTextKey(std::u16string_view key);

  /// The first sixteen bytes of the primary weights that the text key of
  /// `text` holds, zeros past their end, packed into two words, the first
  /// byte highest: two texts whose words differ order as those words do,
  /// whatever follows. With the collation's own keys, for a text whose
  /// characters are all below U+0100 and keep their own elements, and then
  /// gives true, without making the key; gives false, and leaves the words,
  /// otherwise.
  bool PrimaryPrefixes(std::u16string_view text, std::uint64_t& first,
                       std::uint64_t& second) const;
  /// The same two words, read from a text key that AppendTextKey wrote with
  /// a collator.
  static void PrimaryPrefixesOfTextKey(std::u16string_view key, std::uint64_t& first,
                                       std::uint64_t& second);

  /// Says that about `count` text keys are to be made next. Before the first
  /// key, enough of them (ElementKeysFrom()) let the collation make its own
  /// keys from the collator's elements when its settings allow it; they
  /// order as the collator's do, and cost less once their tables are made.
  /// The keys of one collation all come from one source: the first key made
  /// without this settles on the collator's, and once settled it stays.
  void ExpectKeys(std::size_t count) const;
  /// Whether the keys are the collation's own (see ExpectKeys); false
  /// until that is settled, and without a collator.
  bool OwnKeys() const { return _keySource == KeySource::Elements; }
  /// The tables the collation's own keys come from, or null while the keys
  /// are not its own: for readers of many primary prefixes at once.
  ElementKeys* OwnKeyTables() const { return OwnKeys() ? _elementKeys.get() : nullptr; }

 private:
  enum class KeySource : std::uint8_t { Unsettled, Collator, Elements };

  explicit Collation(UCollator* collator, std::string locale);
  // The sort key of `text` (without its closing zero) in _scratch, from the
  // source of this collation's keys; gives its length.
  std::size_t SortKey(std::u16string_view text) const;
  // The collator's own sort key, likewise.
  std::size_t CollatorSortKey(std::u16string_view text) const;

  UCollator* _collator = nullptr;
  std::string _locale;
  mutable std::vector<std::uint8_t> _scratch;
  mutable KeySource _keySource = KeySource::Unsettled;
  mutable std::unique_ptr<ElementKeys> _elementKeys;
};

/// Name-range bounds by primary strength. `name` is before the range that
/// starts at `start` when its weights sort before the start's.
inline bool PrimaryBefore(const PrimaryWeights& name, const PrimaryWeights& start) {
  return name < start;
}
/// `name` is within an end of the range when its weights, cut to as many as
/// the end has, do not sort after the end's: the collator's form of
/// comparing only as many characters of a name as the end text has, so "Cz"
/// ends within "C" and "Étrier" within "F". An empty end takes every name.
inline bool PrimaryWithinEnd(const PrimaryWeights& name, const PrimaryWeights& end) {
  return std::string_view(name).substr(0, end.size()) <= std::string_view(end);
}

}  // namespace lumgroup
