/*
 * Checks the groups a bubble shows after a legend entry was activated against groups worked out
 * here from the results' attribute texts. CheckActivation takes a snapshot of the groups with
 * GroupsOf and picks a check by attribute code or custom kind. Most checks build the full expected
 * list and leave the verdict to CompareGroups, while the merged value grouping is tested by its
 * order, its group limit and its titles. Titles come from the message catalog through LegendText,
 * so the catalog used for the grouping must still be in place. Each check returns an empty string
 * on success and otherwise a description of the first fault it meets.
 */
#include "fuzz/GroupingChecks.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <unordered_map>
#include <utility>

#include <unicode/ucol.h>

#include "fuzz/FuzzSupport.h"
#include "host/LUMOrvexBubble.h"
#include "host/XALMsgCatalog.h"

namespace lumfuzz {

namespace {

constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 86400;
/// 1971-01-01 00:00:00 UTC: an object dated before it is undated.
constexpr std::int64_t kFirstDatedSecond = 365 * kDay;

/// The code point at `i` (a lone surrogate stands for itself); advances `i`.
char32_t NextCodePoint(std::u16string_view s, std::size_t& i) {
  // A valid pair is joined: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The bounds
  // test comes before the second unit is read, so a high surrogate at the end of the text is
  // returned alone.
  const char16_t c = s[i++];
  if (c >= 0xD800 && c <= 0xDBFF && i < s.size() && s[i] >= 0xDC00 && s[i] <= 0xDFFF)
    return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (s[i++] - 0xDC00);
  return c;
}

/// Positions 0..n-1 of `handles` in stable order of `less`.
template <class Key, class Less>
std::vector<std::size_t> StableOrder(const std::vector<Key>& keys, Less less) {
  // Sorting positions instead of keys lets the caller apply the order to parallel vectors. Equal
  // keys keep their input order: keys b, a, a give positions 1, 2, 0.
  std::vector<std::size_t> order(keys.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return less(keys[a], keys[b]); });
  return order;
}

std::string Where(std::size_t group) { return "group " + std::to_string(group + 1) + ": "; }

/// Each non-null result in exactly one group, and nothing else in them
/// (null handles may be filed too, at most as many as there are).
std::string CheckPartition(const std::vector<SeenGroup>& groups,
                           const std::vector<XALBaseUnknown*>& results) {
  // Counts how often each pointer occurs, so a result listed twice has to be filed twice. Filing
  // counts down, and a count below zero means one filing too many.
  std::unordered_map<XALBaseUnknown*, int> left;
  for (XALBaseUnknown* r : results) ++left[r];
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (groups[g].members.empty()) return Where(g) + "no objects";
    for (XALBaseUnknown* m : groups[g].members) {
      auto found = left.find(m);
      if (found == left.end()) return Where(g) + "an object that is not a result";
      if (--found->second < 0) return m ? "an object in two groups" : "more null handles than results";
    }
  }
  // What is still above zero was never filed. Only null handles may be left over.
  for (const auto& [object, count] : left)
    if (object && count > 0) return "a result in no group";
  return {};
}

/// Compares the groups with the expected ones, titles and members in order.
std::string CompareGroups(const std::vector<SeenGroup>& groups,
                          const std::vector<SeenGroup>& expected) {
  // Objects are compared by pointer and position, so the right members in another order are a
  // fault too. The UTF-16 titles are not compared.
  if (groups.size() != expected.size())
    return std::to_string(groups.size()) + " groups, not " + std::to_string(expected.size());
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (groups[g].title != expected[g].title)
      return Where(g) + "titled '" + groups[g].title + "', not '" + expected[g].title + "'";
    if (groups[g].members.size() != expected[g].members.size())
      return Where(g) + std::to_string(groups[g].members.size()) + " objects, not " +
             std::to_string(expected[g].members.size());
    for (std::size_t i = 0; i < groups[g].members.size(); ++i)
      if (groups[g].members[i] != expected[g].members[i])
        return Where(g) + "object " + std::to_string(i + 1) + " is not the expected one";
  }
  return {};
}

}  // namespace

// An object that does not offer the attribute interface gives an empty text, the same as one whose
// value is empty; HasAttributes tells the two apart.
std::u16string AttributeText(XALBaseUnknown* object, std::string_view attribute) {
  XALUnicodeString text;
  if (auto attributes = XALVar<XALILUMBubbleResultAttributes>::Query(object))
    attributes->GetAttributeValue(
        XALString(attribute.data(), static_cast<int>(attribute.size())), text);
  return text.Std();
}

bool HasAttributes(XALBaseUnknown* object) {
  return static_cast<bool>(XALVar<XALILUMBubbleResultAttributes>::Query(object));
}

std::u16string Upper(std::u16string_view text) {
  XALUnicodeString upper{std::u16string(text)};
  upper.ToUpper();
  return upper.Std();
}

// Comparing UTF-16 units would put U+1F600 (D83D DE00) before U+FF5E, because D83D is below FF5E;
// by code point it comes after. When one text is a prefix of the other, the shorter one comes
// first.
int CompareCodePoints(std::u16string_view a, std::u16string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const char32_t x = NextCodePoint(a, i);
    const char32_t y = NextCodePoint(b, j);
    if (x != y) return x < y ? -1 : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

// Opens two collators for the locale: one at its default strength for sorting, one at primary
// strength, which ignores case and accents, for range bounds. The members are set only after both
// were opened.
TextOrder::TextOrder(const std::string& locale) {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* tertiary = ucol_open(locale.c_str(), &status);
  LUMFUZZ_CHECK(U_SUCCESS(status) && tertiary, "no collator for '" + locale + "'");
  UCollator* primary = ucol_open(locale.c_str(), &status);
  LUMFUZZ_CHECK(U_SUCCESS(status) && primary, "no collator for '" + locale + "'");
  ucol_setStrength(primary, UCOL_PRIMARY);
  _tertiary = tertiary;
  _primary = primary;
}

TextOrder::~TextOrder() {
  if (_tertiary) ucol_close(static_cast<UCollator*>(_tertiary));
  if (_primary) ucol_close(static_cast<UCollator*>(_primary));
}

// The source is left without collators, so each one is closed once. A moved-from order falls back
// to upper-casing.
TextOrder::TextOrder(TextOrder&& other) noexcept
    : _tertiary(std::exchange(other._tertiary, nullptr)),
      _primary(std::exchange(other._primary, nullptr)) {}

// The collators held until now go to `other`, whose destructor closes them; assigning an object to
// itself changes nothing.
TextOrder& TextOrder::operator=(TextOrder&& other) noexcept {
  std::swap(_tertiary, other._tertiary);
  std::swap(_primary, other._primary);
  return *this;
}

std::u16string TextOrder::SortKey(void* collator, std::u16string_view text) const {
  auto* c = static_cast<UCollator*>(collator);
  const auto* units = reinterpret_cast<const UChar*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  // The first call has no buffer and only asks for the length, closing zero included; the second
  // fills a buffer of exactly that size.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(ucol_getSortKey(c, units, length, nullptr, 0)));
  ucol_getSortKey(c, units, length, bytes.data(), static_cast<int32_t>(bytes.size()));
  // One unit per byte, without the closing zero: code-point order is byte order.
  std::u16string key;
  for (std::uint8_t b : bytes)
    if (b != 0) key.push_back(static_cast<char16_t>(b));
  return key;
}

// Without a collator the upper-cased text is the key. Keys of the two kinds can't be compared with
// each other, so a check has to take all its keys from one TextOrder.
std::u16string TextOrder::Key(std::u16string_view text) const {
  return _tertiary ? SortKey(_tertiary, text) : Upper(text);
}

// The key for testing a name against a range bound. At primary strength "é" and "E" give the same
// key, so neither accents nor case move a name out of its range.
std::u16string TextOrder::BoundKey(std::u16string_view text) const {
  return _primary ? SortKey(_primary, text) : Upper(text);
}

// The 0 set here remains when the conversion stores nothing. As 0 lies before kFirstDatedSecond,
// such an object counts as undated.
std::int64_t DateOf(XALBaseUnknown* object, std::string_view attribute) {
  std::int64_t seconds = 0;
  XALUnicodeString(AttributeText(object, attribute)).ConvertToNum(&seconds, "%ld");
  return seconds;
}

std::string Utf8(std::u16string_view text) {
  return XALUnicodeString(std::u16string(text)).ConvertToChar().Std();
}

// The host's lists count from 1. Members are plain pointers without a reference, so the snapshot
// is valid only while the objects live. An element of another type gets a placeholder title and no
// members, which the checks then report as a fault.
std::vector<SeenGroup> GroupsOf(const lumref::QueryDeco& deco) {
  std::vector<SeenGroup> groups;
  for (int g = 1; g <= deco.Groups().Size(); ++g) {
    auto* group = dynamic_cast<lumref::BubbleGroup*>(deco.Groups()[g].get());
    SeenGroup seen;
    if (!group) {
      seen.title = "(not a group)";
    } else {
      seen.title16 = group->Title().Std();
      seen.title = Utf8(seen.title16);
      for (int i = 1; i <= group->Objects().Size(); ++i)
        seen.members.push_back(group->Objects()[i].get());
    }
    groups.push_back(std::move(seen));
  }
  return groups;
}

// Null handles are kept, so positions here match those in the host's list. No reference is taken.
std::vector<XALBaseUnknown*> Handles(const XALListValXALBaseUnknown_var& results) {
  std::vector<XALBaseUnknown*> handles;
  for (int i = 1; i <= results.Size(); ++i) handles.push_back(results[i].get());
  return handles;
}

// Three forms are possible. Without a span text it is "attribute: value", even for an empty value.
// With one and a second value, spanBefore "From ", spanAfter " to ", value "A" and second "C" give
// "From A to C". With one but no second value, an empty value is replaced by the catalog's text
// for it.
std::string ValueTitle(const TitleTexts& texts, const std::string& value,
                       const std::string& second) {
  if (!texts.span) return texts.attribute + ": " + value;
  if (!second.empty())
    return texts.spanBefore + (texts.spanTakesValue ? value : "") + texts.spanAfter + second;
  return texts.attribute + ": " + (value.empty() ? texts.empty : value);
}

// For Chunks the whole list is rebuilt and compared. For the other filings the groups are tested
// as they stand: keys ascending, one key per group, and a last group that may merge the remaining
// values once there are `mergedCount` groups. The titles of the first `skipTitles` groups are left
// to the caller.
std::string CheckValueGroups(const std::vector<SeenGroup>& groups,
                             const std::vector<XALBaseUnknown*>& results, std::string_view attribute,
                             ValueFiling filing, const TitleTexts& titles, int skipTitles,
                             std::size_t mergedCount, const TextOrder& order) {
  // Has to pass before anything else: afterwards each member is a known result, so the lookups
  // below can't throw, and no group is empty, so front() and back() are valid.
  if (std::string fault = CheckPartition(groups, results); !fault.empty()) return fault;
  // Each result's text and upper-cased key, read once.
  std::unordered_map<XALBaseUnknown*, std::size_t> index;
  std::vector<std::u16string> texts;
  std::vector<std::u16string> keys;
  for (XALBaseUnknown* r : results) {
    // A result that occurs again, null included, shares the entry of its first occurrence.
    if (!index.emplace(r, texts.size()).second) continue;
    texts.push_back(AttributeText(r, attribute));
    keys.push_back(order.Key(texts.back()));
  }
  auto textOf = [&](XALBaseUnknown* object) -> const std::u16string& {
    return texts[index.at(object)];
  };
  auto keyOf = [&](XALBaseUnknown* object) -> const std::u16string& {
    return keys[index.at(object)];
  };

  if (filing == ValueFiling::Chunks) {
    // Exactly the sorted results cut into runs of the chunk size.
    std::vector<std::u16string> resultKeys;
    // One key per position, not per distinct object, so repeated results each keep their place in
    // the sorted list.
    for (XALBaseUnknown* r : results) resultKeys.push_back(keyOf(r));
    const std::vector<std::size_t> sorted = StableOrder(
        resultKeys, [](const std::u16string& a, const std::u16string& b) {
          return CompareCodePoints(a, b) < 0;
        });
    const std::size_t n = results.size();
    // A twelfth of the results rounded up, but at least 2, which keeps the number of chunks at 12
    // or below. 25 results give 36 / 12 = 3, so eight chunks of three and one of one; 10 results
    // give five chunks of two.
    const std::size_t chunk = std::max<std::size_t>(2, (n + 11) / 12);
    std::vector<SeenGroup> expected;
    for (std::size_t first = 0; first < n; first += chunk) {
      SeenGroup group;
      for (std::size_t i = first; i < std::min(n, first + chunk); ++i)
        group.members.push_back(results[sorted[i]]);
      // The title names the first and the last value of the chunk, in their own spelling. If the
      // last text is empty, ValueTitle falls back to the form for one value.
      group.title = ValueTitle(titles, Utf8(textOf(group.members.front())),
                               Utf8(textOf(group.members.back())));
      expected.push_back(std::move(group));
    }
    return CompareGroups(groups, expected);
  }

  // One after another in ascending order of the upper-cased values.
  const std::u16string* previous = nullptr;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    for (XALBaseUnknown* m : groups[g].members) {
      const std::u16string& k = keyOf(m);
      // Equal keys may follow each other. `previous` points into `keys`, which no longer grows, so
      // it stays valid from one group to the next.
      if (previous && CompareCodePoints(*previous, k) > 0)
        return Where(g) + "'" + Utf8(k) + "' after '" + Utf8(*previous) + "'";
      previous = &k;
    }
  }
  // Only a full set of groups has a merged one, and it is the last. With a limit of 13, twelve
  // groups hold one value each and the thirteenth takes all the others; with fewer groups each
  // holds a single value.
  const bool merged = filing == ValueFiling::MergedRecords && groups.size() == mergedCount;
  if (filing == ValueFiling::MergedRecords && groups.size() > mergedCount)
    return "more than " + std::to_string(mergedCount) + " groups";
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const SeenGroup& group = groups[g];
    const std::string first = Utf8(textOf(group.members.front()));
    if (merged && g + 1 == mergedCount) {
      // The values from the thirteenth on: titled with the first and the
      // last of them.
      const std::u16string& lastKey = keyOf(group.members.back());
      if (!titles.span) {
        // Without a span key the title still spans the first and the last
        // value.
        const std::string expected =
            UnspannedMergedTitle(titles, first, Utf8(textOf(group.members.back())));
        if (group.title != expected)
          return Where(g) + "merged group titled '" + group.title + "', not '" + expected + "'";
        continue;
      }
      // An empty key sorts before all others and the order was checked above, so an empty last key
      // means that the whole group has empty keys. There is no second value to span to, and the
      // title has the form for one value.
      if (lastKey.empty()) {
        if (group.title != ValueTitle(titles, first, "")) return Where(g) + "merged group titled '" + group.title + "'";
        continue;
      }
      // The first value has to appear in its exact spelling, but the last is compared by key.
      // Without a collator, a title that ends in "c" is therefore accepted when the last object's
      // text is "C".
      const std::u16string start =
          XALUnicodeString(titles.spanBefore.c_str()).Std() +
          (titles.spanTakesValue ? textOf(group.members.front()) : std::u16string()) +
          XALUnicodeString(titles.spanAfter.c_str()).Std();
      // The prefix test has to come first: it fails for a title shorter than `start`, for which
      // substr would throw.
      if (!titles.span || group.title16.compare(0, start.size(), start) != 0 ||
          order.Key(std::u16string_view(group.title16).substr(start.size())) != lastKey)
        return Where(g) + "merged group titled '" + group.title + "', its last object '" +
               Utf8(textOf(group.members.back())) + "'";
      continue;
    }
    // A group of one value (up to letter case), titled with it.
    for (XALBaseUnknown* m : group.members)
      if (keyOf(m) != keyOf(group.members.front()))
        return Where(g) + "holds '" + Utf8(textOf(m)) + "' and '" + first + "'";
    // The members of a skipped group were still checked above; only its title is passed over.
    if (static_cast<int>(g) < skipTitles) continue;
    const std::string title = ValueTitle(titles, first, "");
    if (group.title != title)
      return Where(g) + "titled '" + group.title + "', not '" + title + "'";
  }
  return {};
}

// The title of a merged group when there is no span text of its own. A single value gives
// "attribute: value"; otherwise the catalog's "GroupByValue.Span" is used with attribute, first
// and last as parameters, and failing that a plain form such as "Color: A – C".
std::string UnspannedMergedTitle(const TitleTexts& texts, const std::string& first,
                                 const std::string& last) {
  if (first == last) return texts.attribute + ": " + first;
  const XALUnicodeString parameters[3] = {XALUnicodeString(texts.attribute.c_str()),
                                          XALUnicodeString(first.c_str()),
                                          XALUnicodeString(last.c_str())};
  const std::string span =
      Utf8(XALMsgCatalog::BuildMessage(XALString("XALLUMBubbleCompassLegendBubble"),
                                       XALString("GroupByValue.Span"), parameters, 3,
                                       XALUnicodeString(""))
               .Std());
  if (!span.empty()) return span;
  return texts.attribute + ": " + first + " \u2013 " + last;
}

// Replays the filing step by step: sort by key, cut into chunks, file each chunk into records by
// label, rank the records by size, merge what goes beyond the limit. The outcome must match the
// groups exactly, in titles, members and order.
std::string CheckCountGroups(const std::vector<SeenGroup>& groups,
                             const std::vector<XALBaseUnknown*>& results,
                             std::string_view attribute, const TitleTexts& titles,
                             const CountOrder& order, const TextOrder& textOrder) {
  if (std::string fault = CheckPartition(groups, results); !fault.empty()) return fault;
  const std::size_t n = results.size();
  std::vector<std::u16string> texts;
  std::vector<std::u16string> keys;
  for (XALBaseUnknown* r : results) {
    texts.push_back(AttributeText(r, attribute));
    keys.push_back(textOrder.Key(texts.back()));
  }
  const std::vector<std::size_t> sorted =
      StableOrder(keys, [](const std::u16string& a, const std::u16string& b) {
        return CompareCodePoints(a, b) < 0;
      });

  // The records, in the order of their first filing.
  struct Record {
    std::u16string label;
    std::vector<std::size_t> members;  // result indices, in filing order
  };
  std::vector<Record> records;
  std::map<std::u16string, std::size_t> byLabel;
  // Records are told apart by the exact text, not by the key, so "a" and "A" are two records
  // although they sort together without a collator. The map holds each record's index, which stays
  // right while the vector grows.
  auto file = [&](const std::u16string& label, std::size_t result) {
    auto [at, inserted] = byLabel.emplace(label, records.size());
    if (inserted) records.push_back({label, {}});
    records[at->second].members.push_back(result);
  };
  // Takes index 0 for the empty label before anything is filed, so objects with an empty value
  // always land there and the code below can find the record by its position.
  if (order.reservedEmpty) {
    byLabel.emplace(u"", 0);
    records.push_back({u"", {}});
  }
  // The same chunk size as for ValueFiling::Chunks: 30 results give 41 / 12 = 3.
  const std::size_t chunk = std::max<std::size_t>(2, (n + 11) / 12);
  for (std::size_t first = 0; first < n; first += chunk) {
    const std::size_t end = std::min(n, first + chunk) - 1;
    const std::u16string& value = texts[sorted[first]];
    // A chunk whose first and last texts are equal is filed as a whole under that text. Without a
    // collator the texts between are not looked at: "a", "A", "a" share one key, keep their result
    // order and all go to the record "a". With a collator the inner texts must be equal too.
    bool whole = value == texts[sorted[end]];
    if (whole && textOrder.Collated())
      for (std::size_t i = first + 1; i < end; ++i) whole = whole && texts[sorted[i]] == value;
    for (std::size_t i = first; i <= end; ++i) {
      if (whole) {
        file(value, sorted[i]);
      } else if (results[sorted[i]]) {
        // A null handle in a mixed chunk is filed nowhere, whereas a whole chunk takes its null
        // handles along.
        file(texts[sorted[i]], sorted[i]);
      }
    }
  }

  // The reserved record first, then the rest by count.
  std::vector<std::size_t> own;
  const std::size_t from = order.reservedEmpty ? 1 : 0;
  // The reserved record leads whatever its size, but an empty one gives no group.
  if (order.reservedEmpty && !records[0].members.empty()) own.push_back(0);
  std::vector<std::size_t> ranked;
  for (std::size_t r = from; r < records.size(); ++r)
    if (!records[r].members.empty()) ranked.push_back(r);
  // Larger records come first; the stable sort leaves records of equal size in the order of their
  // first filing.
  std::stable_sort(ranked.begin(), ranked.end(), [&](std::size_t a, std::size_t b) {
    return records[a].members.size() > records[b].members.size();
  });
  // At most twelve groups stand on their own, the reserved one among them if it has members.
  // Fifteen records without a reserved one give twelve groups and a thirteenth that merges three.
  // Without `merge` each record keeps its group.
  const std::size_t slots = order.merge ? 12 - own.size() : ranked.size();
  std::vector<std::size_t> rest;
  for (std::size_t k = 0; k < ranked.size(); ++k)
    (k < slots ? own : rest).push_back(ranked[k]);
  // Back from the order by size to the order of filing, which decides both the order of the merged
  // members and the first and last label in the title.
  std::sort(rest.begin(), rest.end());

  std::vector<SeenGroup> expected;
  for (std::size_t r : own) {
    SeenGroup group;
    // The title for unlocked objects belongs to the reserved record only. Index 0 alone does not
    // tell, since without a reserved record it is an ordinary one.
    group.title = r == 0 && order.reservedEmpty && !order.unlockedTitle.empty()
                      ? order.unlockedTitle
                      : ValueTitle(titles, Utf8(records[r].label), "");
    for (std::size_t m : records[r].members) group.members.push_back(results[m]);
    expected.push_back(std::move(group));
  }
  if (!rest.empty()) {
    SeenGroup group;
    for (std::size_t r : rest)
      for (std::size_t m : records[r].members) group.members.push_back(results[m]);
    const std::string first = Utf8(records[rest.front()].label);
    const std::string last = Utf8(records[rest.back()].label);
    if (!order.others.empty()) {
      group.title = order.others;
      // The placeholder stands for the number of merged records, not of objects: "Others ({1})"
      // with three records becomes "Others (3)".
      const std::size_t at = group.title.find("{1}");
      if (at != std::string::npos) group.title.replace(at, 3, std::to_string(rest.size()));
    } else if (titles.span) {
      group.title = ValueTitle(titles, first, last);
    } else {
      group.title = UnspannedMergedTitle(titles, first, last);
    }
    expected.push_back(std::move(group));
  }
  return CompareGroups(groups, expected);
}

// Rebuilds the date groups in order: an optional group for dates after `now`, up to four rows for
// the last hour, day, 7 days and 30 days, and a last group for what remains. `rowTitles` is used
// from index 1 to 5; index 0 is not read. An empty `futureTitle` means there is no future group.
std::string CheckDateGroups(const std::vector<SeenGroup>& groups,
                            const std::vector<XALBaseUnknown*>& results, std::string_view attribute,
                            std::int64_t now, const std::string (&rowTitles)[6],
                            const std::string& undatedTitle, const std::string& futureTitle) {
  const std::size_t n = results.size();
  std::vector<std::int64_t> dates;
  std::vector<bool> dated;  // the object gives attributes
  for (XALBaseUnknown* r : results) {
    dates.push_back(DateOf(r, attribute));
    dated.push_back(HasAttributes(r));
  }
  // Newest first; equal dates keep their order.
  const std::vector<std::size_t> order =
      StableOrder(dates, [](std::int64_t a, std::int64_t b) { return a > b; });
  // The index is the row number, so entry 0 only fills the place.
  const std::int64_t starts[5] = {0, now - kHour, now - kDay, now - 7 * kDay, now - 30 * kDay};
  std::vector<bool> used(n, false);
  std::vector<SeenGroup> expected;
  const bool future = !futureTitle.empty();
  if (future) {
    // The dates after now, newest first, before every bucket.
    SeenGroup group{futureTitle, {}};
    for (std::size_t p : order)
      if (dated[p] && dates[p] > now) {
        used[p] = true;
        group.members.push_back(results[p]);
      }
    if (!group.members.empty()) expected.push_back(std::move(group));
  }
  bool undatedMade = false;
  for (int row = 1; row <= 4; ++row) {
    // Each row ends one second before the previous one starts; the first
    // takes every later date too, unless those have a group of their own.
    const std::int64_t start = starts[row];
    const bool open = row == 1 && !future;
    // The rows don't overlap: row 2 runs from now - 86400 to now - 3601, since row 1 starts at now
    // - 3600. In an open first row this end is not applied.
    const std::int64_t end = row == 1 ? now : starts[row - 1] - 1;
    std::vector<std::size_t> members;
    std::vector<std::size_t> undated;
    for (std::size_t p : order) {
      if (used[p] || !dated[p]) continue;
      const std::int64_t t = dates[p];
      if (t >= start && (open || t <= end))
        members.push_back(p);
      else if (t < start && t < kFirstDatedSecond)
        undated.push_back(p);
    }
    // The undated objects have no fixed place: they take that of the first row without dated
    // members, and only once. If nothing is dated within the last hour, they come where row 1
    // would be; if all four rows have members, they end in the last group.
    const bool undatedGroup = members.empty();
    const std::vector<std::size_t>& made = undatedGroup ? undated : members;
    if (made.empty() || (undatedGroup && undatedMade)) continue;
    undatedMade = undatedMade || undatedGroup;
    SeenGroup group{undatedGroup ? undatedTitle : rowTitles[row], {}};
    for (std::size_t p : made) {
      used[p] = true;
      group.members.push_back(results[p]);
    }
    expected.push_back(std::move(group));
  }
  SeenGroup rest{rowTitles[5], {}};
  // Collects what no row took: dates older than 30 days, undated objects that found no empty row,
  // and objects without attributes.
  for (std::size_t p : order)
    if (!used[p]) rest.members.push_back(results[p]);
  if (!rest.members.empty()) expected.push_back(std::move(rest));
  return CompareGroups(groups, expected);
}

// Rebuilds the name ranges in catalog order, followed by one group for the names that no range
// took. `ends` needs at least as many entries as `starts`, because both are read with the same
// index.
std::string CheckNameGroups(const std::vector<SeenGroup>& groups,
                            const std::vector<XALBaseUnknown*>& results, std::string_view attribute,
                            const std::vector<std::string>& starts,
                            const std::vector<std::string>& ends, const std::string& prefix,
                            const std::string& otherTitle, const TextOrder& textOrder) {
  const std::size_t n = results.size();
  std::vector<std::u16string> keys;
  std::vector<std::u16string> bounds;
  for (XALBaseUnknown* r : results) {
    const std::u16string name = AttributeText(r, attribute);
    keys.push_back(textOrder.Key(name));
    bounds.push_back(textOrder.BoundKey(name));
  }
  const std::vector<std::size_t> order = StableOrder(
      keys, [](const std::u16string& a, const std::u16string& b) {
        return CompareCodePoints(a, b) < 0;
      });
  std::vector<bool> taken(n, false);
  std::vector<SeenGroup> expected;
  std::size_t scanStart = 0;  // in `order`
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::u16string start = textOrder.BoundKey(XALUnicodeString(starts[i].c_str()).Std());
    const std::u16string end = textOrder.BoundKey(XALUnicodeString(ends[i].c_str()).Std());
    SeenGroup group{prefix + "(" + starts[i] + " - " + ends[i] + ")", {}};
    std::size_t last = 0;
    for (std::size_t s = scanStart; s < n; ++s) {
      const std::size_t p = order[s];
      // Left for the last group: the missing name would otherwise be tested against the range as
      // an empty text.
      if (!HasAttributes(results[p])) continue;
      const std::u16string_view name = bounds[p];
      if (CompareCodePoints(name, start) < 0) continue;
      // Only as much of the name as the end bound is long is compared, so the end takes in all
      // names that begin with it. In upper-cased keys "CUBE" is cut to "C" and belongs to the
      // range A - C.
      if (CompareCodePoints(end, name.substr(0, end.size())) < 0) continue;
      group.members.push_back(results[p]);
      taken[p] = true;
      last = s;
    }
    if (group.members.empty()) continue;
    // The next range starts behind the last object taken, so an object passed over before that
    // point can only end in the last group. A range that took nothing leaves the start where it
    // was.
    scanStart = last + 1;
    expected.push_back(std::move(group));
  }
  SeenGroup other{otherTitle, {}};
  for (std::size_t p : order)
    if (!taken[p]) other.members.push_back(results[p]);
  if (!other.members.empty()) expected.push_back(std::move(other));
  return CompareGroups(groups, expected);
}

// Callers treat an empty result as a text the catalog does not give and choose another one. A null
// `parameter` builds the message with no parameters at all, which differs from passing an empty
// one.
std::string LegendText(const std::string& key, const std::string* parameter) {
  const XALUnicodeString value(parameter ? parameter->c_str() : "");
  return Utf8(XALMsgCatalog::BuildMessage(XALString("XALLUMBubbleCompassLegendBubble"),
                                          XALString(key.c_str()), parameter ? &value : nullptr,
                                          parameter ? 1 : 0, XALUnicodeString(""))
                  .Std());
}

namespace {

/// The title texts of a value grouping given its span key and attribute key.
TitleTexts TitlesFor(const std::string& spanKey, const std::string& attributeKey) {
  TitleTexts texts;
  texts.span = !spanKey.empty();
  // Without a span key, `attributeKey` is not looked up but is itself the text to show, such as
  // the display name of a custom attribute.
  texts.attribute = texts.span ? LegendText(attributeKey) : attributeKey;
  texts.empty = LegendText("EmptyString");
  if (texts.span) {
    // The marker is passed as the message's parameter to find where the value goes. "From {1} to "
    // comes back with the marker in place of {1} and is split into "From " and " to ". If the
    // marker is absent, the message takes no value and all of it becomes spanBefore.
    const std::string marker = "\x01\x02";
    const std::string message = LegendText(spanKey, &marker);
    const std::size_t at = message.find(marker);
    texts.spanTakesValue = at != std::string::npos;
    texts.spanBefore = texts.spanTakesValue ? message.substr(0, at) : message;
    texts.spanAfter = texts.spanTakesValue ? message.substr(at + marker.size()) : "";
  }
  return texts;
}

/// The title a group keeps when the text meant to replace it is empty.
std::string FirstTitle(const std::string& spanKey, const std::string& attributeKey) {
  return ValueTitle(TitlesFor(spanKey, attributeKey), "", "");
}

std::string CheckDates(const std::vector<SeenGroup>& groups,
                       const std::vector<XALBaseUnknown*>& results, std::string_view attribute,
                       const std::string& keyA, const std::string& keyB, std::int64_t now) {
  std::string titles[6];
  // One row label of the attribute's own is enough to use that set; the shared labels, which take
  // `keyB` as their parameter, are read only when all five are empty.
  bool any = false;
  for (int row = 1; row <= 5; ++row) {
    titles[row] = LegendText(keyB + std::to_string(row));
    any = any || !titles[row].empty();
  }
  if (!any)
    for (int row = 1; row <= 5; ++row)
      titles[row] = LegendText("CreatedDateModified" + std::to_string(row), &keyB);
  const std::string first = FirstTitle(keyA, keyB);
  // A row still without a label keeps the title it would have had as a value group. Entry 0 is
  // filled as well but not used.
  for (std::string& title : titles)
    if (title.empty()) title = first;
  std::string undated = LegendText("GroupByName.Limit_Other");
  if (undated.empty()) undated = first;
  // Dates after now have their own group when the labels in use have one.
  const std::string future = any ? LegendText(keyB + "0") : LegendText("CreatedDateModified0", &keyB);
  return CheckDateGroups(groups, results, attribute, now, titles, undated, future);
}

std::string CheckNames(const lumref::QueryDeco& deco, const std::vector<SeenGroup>& groups,
                       const std::vector<XALBaseUnknown*>& results, std::string_view attribute,
                       const std::string& spanKey, const std::string& attributeKey,
                       bool parentFlagged) {
  // With `parentFlagged` set the names are expected in plain chunks, and neither the bubble's flag
  // nor the catalog's ranges are looked at.
  if (parentFlagged)
    return CheckValueGroups(groups, results, attribute, ValueFiling::Chunks,
                            TitlesFor(spanKey, attributeKey));
  if (deco.GroupedByNameRange() != 1) return "the bubble is not flagged as grouped by name";
  // Stays 0 when the conversion stores nothing. With no ranges all results are expected in the one
  // group for other names.
  int count = 0;
  XALUnicodeString(LegendText("GroupByName.Size").c_str()).ConvertToNum(&count, "%d");
  std::vector<std::string> starts, ends;
  for (int i = 1; i <= count; ++i) {
    starts.push_back(LegendText("GroupByName.Limit_Start_" + std::to_string(i)));
    ends.push_back(LegendText("GroupByName.Limit_End_" + std::to_string(i)));
  }
  std::string other = LegendText("GroupByName.Limit_Other");
  if (other.empty()) other = FirstTitle(spanKey, attributeKey);
  return CheckNameGroups(groups, results, attribute, starts, ends,
                         LegendText("GroupByName_NameMs"), other);
}

/// Whether the catalog asks for value groups by count, and how they look.
bool ByCount(CountOrder& order) {
  if (LegendText("GroupByValue.Order") != "count") return false;
  // The marker shows where the count goes, and {1} is then put back in its place, because the
  // count is known only once CheckCountGroups has merged the records.
  const std::string marker = "\x01\x02";
  order.others = LegendText("GroupByValue.Others", &marker);
  const std::size_t at = order.others.find(marker);
  if (at != std::string::npos) order.others.replace(at, marker.size(), "{1}");
  return true;
}

/// A value grouping of the records, in the catalog's order.
std::string CheckRecords(const std::vector<SeenGroup>& groups,
                         const std::vector<XALBaseUnknown*>& results, std::string_view attribute,
                         const TitleTexts& titles) {
  CountOrder order;
  if (ByCount(order)) return CheckCountGroups(groups, results, attribute, titles, order);
  return CheckValueGroups(groups, results, attribute, ValueFiling::MergedRecords, titles);
}

std::string CheckLock(const std::vector<SeenGroup>& groups,
                      const std::vector<XALBaseUnknown*>& results, std::string_view attribute,
                      const std::string& spanKey, const std::string& attributeKey) {
  // The unlocked objects (empty lock user) come first, under their own
  // title when the catalog has one.
  const std::string unlockedTitle = LegendText("North_Lock_No");
  // One member with an empty text is enough to take the first group for the unlocked one. That no
  // other values are mixed in is left to the checks below.
  bool unlockedFirst = false;
  if (!groups.empty())
    for (XALBaseUnknown* m : groups.front().members)
      unlockedFirst = unlockedFirst || AttributeText(m, attribute).empty();
  // The title is settled here, which is why the value check below is told to skip the title of the
  // first group.
  if (unlockedFirst && !unlockedTitle.empty() && groups.front().title != unlockedTitle)
    return "the unlocked objects are titled '" + groups.front().title + "'";
  CountOrder order;
  if (ByCount(order)) {
    // The count check builds its own expected list, so it needs the reserved record and the title
    // but no adjusted limit.
    order.reservedEmpty = true;
    order.unlockedTitle = unlockedTitle;
    return CheckCountGroups(groups, results, attribute, TitlesFor(spanKey, attributeKey), order);
  }
  // The record of unlocked objects comes first and counts among the twelve
  // records before the merge even when it got no objects.
  return CheckValueGroups(groups, results, attribute, ValueFiling::MergedRecords,
                          TitlesFor(spanKey, attributeKey),
                          unlockedFirst && !unlockedTitle.empty() ? 1 : 0, unlockedFirst ? 13 : 12);
}

}  // namespace

// The entry point: `code` picks the attribute, the kind of grouping and the catalog keys.
// `customKey`, `customKind` and `display` matter only for code 50, `now` only for date groupings,
// and `parentFlagged` only for groupings by name.
std::string CheckActivation(const lumref::QueryDeco& deco,
                            const std::vector<XALBaseUnknown*>& results, int code,
                            const std::string& customKey, int customKind,
                            const std::string& display, std::int64_t now, bool parentFlagged) {
  const std::vector<SeenGroup> groups = GroupsOf(deco);
  // The values groupings of the built-in entries: attribute, span key,
  // attribute key.
  struct Value {
    int code;
    std::string_view attribute;
    const char* spanKey;
    const char* attributeKey;
  };
  static const Value kValues[] = {
      {30, "V_version", "South_VersionMs", "South_Version"},
      {31, "V_discipline", "South_DisciplineMs", "South_Discipline"},
      {32, "V_maturity", "South_MaturityMs", "South_Maturity"},
      {41, "V_user", "North_UserMes", "North_User"},
      {42, "V_organization", "North_OrganizationMs", "North_Organization"},
  };
  for (const Value& v : kValues)
    if (v.code == code)
      return CheckRecords(groups, results, v.attribute, TitlesFor(v.spanKey, v.attributeKey));
  switch (code) {
    case 0:
      return CheckNames(deco, groups, results, "PLM_ExternalID", "All_NameMs", "All_Name",
                        parentFlagged);
    case 1:
      return CheckDates(groups, results, "C_modified", "West_Modified", "West_DateModified", now);
    case 2:
      return CheckDates(groups, results, "C_created", "West_Created", "West_DateCreated", now);
    case 40:
      return CheckLock(groups, results, "LOCKUSER", "North_LockMes", "North_LockStatus");
    case 50:
      // A custom attribute is read under `customKey`. Apart from the lock kind, which uses the
      // catalog's lock texts, it has no span key, so `display` is its title text.
      switch (customKind) {
        case 1:
          return CheckNames(deco, groups, results, customKey, "", display, parentFlagged);
        case 5:
          return CheckValueGroups(groups, results, customKey, ValueFiling::Chunks,
                                  TitlesFor("", display));
        case 17:
          return CheckDates(groups, results, customKey, "", display, now);
        case 28:
          return CheckRecords(groups, results, customKey, TitlesFor("", display));
        case 76:
          return CheckLock(groups, results, customKey, "North_LockMes",
                           "North_LockStatus");
        default:
          // A kind that has no grouping must leave the bubble without groups.
          return groups.empty() ? "" : "a custom attribute of kind " + std::to_string(customKind) +
                                           " grouped the bubble";
      }
    default:
      // Reported even when there are no groups, so this check is meant only for codes that do
      // group the bubble.
      return "an entry of code " + std::to_string(code) + " grouped the bubble";
  }
}

}  // namespace lumfuzz
