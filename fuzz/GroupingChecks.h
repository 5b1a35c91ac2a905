// What a grouping of the bubble must give, stated from the results alone:
// the fuzz targets hand these checks the decoration after a grouping and the
// results it started from, and each check works out the expected groups
// with its own reading, upper-casing, ordering and bucket arithmetic instead
// of the product's. A check gives an empty text when the groups are right,
// else what is wrong.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/XALVar.h"
#include "reference/bubble/LUMBubbleReference.h"

namespace lumfuzz {

/// The attribute's text as the object gives it; empty for a null handle or
/// an object that gives no attributes.
std::u16string AttributeText(XALBaseUnknown* object, std::string_view attribute);
/// Whether the object gives its attributes at all.
bool HasAttributes(XALBaseUnknown* object);
/// Upper-cased with full case mapping (the host's ICU conversion).
std::u16string Upper(std::u16string_view text);
/// Sign of the comparison of two UTF-16 texts by code point.
int CompareCodePoints(std::u16string_view a, std::u16string_view b);
/// The attribute read as a date: decimal seconds since 1970, 0 when it does
/// not parse.
std::int64_t DateOf(XALBaseUnknown* object, std::string_view attribute);
std::string Utf8(std::u16string_view text);

/// How the checks order text: by the code points of the upper-cased text, or,
/// for a collation locale, by ICU's collator of that locale (its sort keys
/// for the order, its primary weights for the bounds of the name ranges).
/// Move-only; the collator is closed with the last owner.
class TextOrder {
 public:
  /// Upper-cased code points.
  TextOrder() = default;
  /// The collator of `locale`; ends the run when ICU cannot open it.
  explicit TextOrder(const std::string& locale);
  ~TextOrder();
  TextOrder(TextOrder&& other) noexcept;
  TextOrder& operator=(TextOrder&& other) noexcept;
  TextOrder(const TextOrder&) = delete;
  TextOrder& operator=(const TextOrder&) = delete;

  /// A key whose code-point order (CompareCodePoints) is the text's order;
  /// texts the order finds equal have one key.
  std::u16string Key(std::u16string_view text) const;
  /// The key by which a name is compared with the bounds of a range: the
  /// upper-cased text, or the collator's primary weights (accents and case
  /// ignored).
  std::u16string BoundKey(std::u16string_view text) const;
  /// Whether a collator orders the text (false: upper-cased code points).
  bool Collated() const { return _tertiary != nullptr; }

 private:
  std::u16string SortKey(void* collator, std::u16string_view text) const;
  void* _tertiary = nullptr;  // UCollator*
  void* _primary = nullptr;   // UCollator*
};

/// A group as the bubble holds it.
struct SeenGroup {
  std::string title;
  std::vector<XALBaseUnknown*> members;
  std::u16string title16 = {};  // the title as the bubble holds it
};
/// The decoration's groups, in order; a handle that is no group of the
/// bubble gives a group titled "(not a group)" without members.
std::vector<SeenGroup> GroupsOf(const lumref::QueryDeco& deco);
/// The result handles in list order (null ones included).
std::vector<XALBaseUnknown*> Handles(const XALListValXALBaseUnknown_var& results);

/// The catalog texts that make the title of a value group.
struct TitleTexts {
  /// The attribute key's message, or the key's own characters when there is
  /// no span key.
  std::string attribute;
  bool span = true;
  /// The span key's message on either side of its one parameter.
  std::string spanBefore;
  std::string spanAfter;
  /// The "EmptyString" message.
  std::string empty;
  /// Whether the span key's message takes its parameter.
  bool spanTakesValue = true;
};
/// The title of a group whose first value is `value` and whose second value
/// (of a group spanning values) is `second`.
std::string ValueTitle(const TitleTexts& texts, const std::string& value,
                       const std::string& second);

/// How a value grouping files the results.
enum class ValueFiling {
  Records,        // one group per value
  MergedRecords,  // one group per value, the values from the thirteenth merged
  Chunks,         // the sorted results cut into at most twelve runs
};

/// A grouping by the text of `attribute`: the non-null results each in
/// exactly one group, the groups one after another in ascending upper-cased
/// order, each record group holding one value and titled with it, each chunk
/// exactly its run of the sorted results; `skipTitles` groups at the start
/// (the lock grouping's group of unlocked objects) keep their own titles;
/// with merging, a `mergedCount`-th group is the merged one (12 for the lock
/// grouping without unlocked objects, whose empty record still counts).
std::string CheckValueGroups(const std::vector<SeenGroup>& groups,
                             const std::vector<XALBaseUnknown*>& results, std::string_view attribute,
                             ValueFiling filing, const TitleTexts& titles, int skipTitles = 0,
                             std::size_t mergedCount = 13, const TextOrder& order = TextOrder());

/// How a value or lock grouping orders its groups by count.
struct CountOrder {
  /// Whether the values past the twelve largest share one last group.
  bool merge = true;
  /// The lock grouping: the record of the empty value (the unlocked
  /// objects) is there before any object is filed, and its group comes
  /// first, titled `unlockedTitle` when that is not empty.
  bool reservedEmpty = false;
  std::string unlockedTitle;
  /// The "GroupByValue.Others" text, with its "{1}"; empty when missing.
  std::string others;
};

/// A value grouping whose groups come by count: the results filed as the
/// twelve chunks of the sorted list file them (a chunk whose two ends hold
/// the same text whole under it, unless a collation orders the text and
/// another text lies between; any other chunk object by object, a null
/// handle nowhere and an object without attributes under the empty text),
/// one record per distinct text in the order of first filing; the groups are
/// the records by falling number of objects (equal numbers in record order),
/// the twelve largest with merging, and one last group of every other record
/// in record order, titled by `order.others` with the number of records.
std::string CheckCountGroups(const std::vector<SeenGroup>& groups,
                             const std::vector<XALBaseUnknown*>& results,
                             std::string_view attribute, const TitleTexts& titles,
                             const CountOrder& order, const TextOrder& textOrder = TextOrder());

/// The title of a merged group without a span key: the attribute, ": " and
/// the first value, then the "GroupByValue.Span" text of the three when the
/// catalog has it, else " – " and the last value; a group of one value is
/// titled with it alone.
std::string UnspannedMergedTitle(const TitleTexts& texts, const std::string& first,
                                 const std::string& last);

/// A grouping by the age of `attribute` at the time `now`: the last hour
/// (and anything newer), day, seven days, thirty days each in a group of its
/// own titled `rowTitles[1..4]`, newest first; then, in the place of the
/// first of them without objects, the objects dated in 1970 or before titled
/// `undatedTitle`; last every result left over, titled `rowTitles[5]`. With a
/// `futureTitle`, the results dated after `now` come first in a group of
/// their own and the last hour ends at `now`.
std::string CheckDateGroups(const std::vector<SeenGroup>& groups,
                            const std::vector<XALBaseUnknown*>& results, std::string_view attribute,
                            std::int64_t now, const std::string (&rowTitles)[6],
                            const std::string& undatedTitle, const std::string& futureTitle = "");

/// A grouping into the name ranges `starts[i]` to `ends[i]` (as the catalog
/// gives them): in ascending `order` of the names, each range in turn takes
/// the names from where the previous range with names ended whose bound key
/// does not sort before its start's and, cut to as many units as the end's
/// has, does not sort after its end's, titled `prefix` + "(start - end)";
/// every result no range took comes last, titled `otherTitle`.
std::string CheckNameGroups(const std::vector<SeenGroup>& groups,
                            const std::vector<XALBaseUnknown*>& results, std::string_view attribute,
                            const std::vector<std::string>& starts,
                            const std::vector<std::string>& ends, const std::string& prefix,
                            const std::string& otherTitle, const TextOrder& order = TextOrder());

/// The text of `key` in the legend catalog, with `parameter` when given;
/// empty when the key is missing.
std::string LegendText(const std::string& key, const std::string* parameter = nullptr);

/// A legend entry's activation as the grouping its attribute implies: the
/// entry of attribute code `code` (for code 50 a custom attribute with the
/// key `customKey`, kind `customKind` and display text `display`), the
/// results it grouped, the clock, and whether a decoration above the
/// current one was grouped by name ranges. Every text comes from the
/// legend catalog as the host reads it. An activation that reads another
/// attribute than the one its code stands for, or groups another way, fails
/// the check.
std::string CheckActivation(const lumref::QueryDeco& deco,
                            const std::vector<XALBaseUnknown*>& results, int code,
                            const std::string& customKey, int customKind,
                            const std::string& display, std::int64_t now, bool parentFlagged);

}  // namespace lumfuzz
