// The collation's own keys, made from the collator's elements: the order and
// the primary bounds of the collator, for the locales whose settings allow
// them, and the collator's keys for the others.
#include <gtest/gtest.h>
#include <unicode/ucol.h>
#include <unicode/uset.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "grouping/Collation.h"
#include "grouping/ElementKeys.h"
#include "grouping/ResultSort.h"

namespace {

using lumgroup::Collation;

std::u16string U(const char* utf8) { return XALUnicodeString(utf8).Std(); }

int Sign(int v) { return (v > 0) - (v < 0); }

const char* const kLocales[] = {"fr", "de", "root", "sv", "es", "pl", "cs",
                                "tr", "de-u-co-phonebk", "hu", "lt", "is"};

// A collation that makes its own keys from its first one on.
Collation OwnKeyed(const char* locale) {
  const lumgroup::ElementKeysFromScope from(1);
  Collation collation = Collation::Open(locale);
  collation.ExpectKeys(1);
  return collation;
}

// The collator of `locale`, closed with the owner.
struct Collator {
  explicit Collator(const char* locale, UColAttributeValue strength = UCOL_TERTIARY) {
    UErrorCode status = U_ZERO_ERROR;
    collator = ucol_open(locale, &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    ucol_setStrength(collator, strength);
  }
  ~Collator() { ucol_close(collator); }
  Collator(const Collator&) = delete;
  Collator& operator=(const Collator&) = delete;

  int Compare(const std::u16string& a, const std::u16string& b) const {
    const UCollationResult order =
        ucol_strcoll(collator, reinterpret_cast<const UChar*>(a.data()),
                     static_cast<int32_t>(a.size()), reinterpret_cast<const UChar*>(b.data()),
                     static_cast<int32_t>(b.size()));
    return order == UCOL_LESS ? -1 : (order == UCOL_EQUAL ? 0 : 1);
  }
  // The key's bytes without the closing zero.
  std::string Key(const std::u16string& text) const {
    const auto* units = reinterpret_cast<const UChar*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    std::string bytes(static_cast<std::size_t>(ucol_getSortKey(collator, units, length, nullptr, 0)),
                      '\0');
    ucol_getSortKey(collator, units, length, reinterpret_cast<std::uint8_t*>(bytes.data()),
                    static_cast<int32_t>(bytes.size()));
    bytes.pop_back();
    return bytes;
  }

  UCollator* collator = nullptr;
};

// Texts that test the codes: accents, case, letters that expand or contract
// in one of the locales, ignorables, long runs of common weights, and
// characters outside the tables.
std::vector<std::u16string> TrickyTexts() {
  const char* const utf8[] = {
      "", "a", "A", "\xc3\xa0", "\xc3\x80", "\xc3\xa1", "ab", "aB", "Ab", "\xc3\xa1" "b",
      "a\xc3\xa1", "cote", "cot\xc3\xa9", "c\xc3\xb4te", "c\xc3\xb4t\xc3\xa9", "ss",
      "\xc3\x9f", "SS", "s\xc3\x9f", "\xc3\xa6", "ae", "AE", "\xc3\x86", "\xc3\xb8", "o",
      "\xc3\xb6", "oe", "\xc3\xa5", "aa", "z", "L\xc2\xb7l", "l\xc2\xb7", "L\xc2\xb7", "ll", "l",
      "ch", "Ch", "CH", "cz", "cs", "dz", "dzs", "DZS", "ly", "lly", "ny", "nny", "h", "i",
      "\xc4\xb1", "\xc4\xb0", "\xc3\xb0", "\xc3\xbe", "th", "y", "\xc3\xbd", "\xc3\xbc", "ue",
      "\xc3\xb1", "n", "\xc4\x8d", "\xc5\x82", "\xc5\x9b", "\xc3\xb3", "e\xcc\x81",
      "\xc3\xa9", "E\xcc\x81", "\x01", "a\x01" "b", "a\x1f", "\xc2\xad", "a\xc2\xad" "b",
      "\xc2\xa0", " ", "-", "a-b", "a b", "9", "\xc2\xb2", "\xc2\xbd", "1/2", "\xe2\x80\x8b",
      "\xf0\x9d\x94\xb8", "\xf0\xa0\x80\x80", "\xe4\xb8\x80", "\xee\x80\x80", "\xef\xbf\xbd",
      "\xef\xbf\xbf", "\xef\xbf\xbe", "\xce\xb1", "\xd0\xb4", "ab\xcc\x8c", "Zz9",
  };
  std::vector<std::u16string> texts;
  for (const char* t : utf8) texts.push_back(U(t));
  texts.push_back(std::u16string(1, u'\0'));
  texts.push_back(std::u16string(u"a\0b", 3));
  // Runs of common weights past the length one code holds, with an accent
  // or a capital after them or none.
  for (std::size_t n : {31u, 32u, 33u, 64u, 65u, 70u}) {
    const std::u16string run(n, u'a');
    texts.push_back(run);
    texts.push_back(run + u"\u00e0");
    texts.push_back(run + u"A");
    texts.push_back(run + u"\u00e0" + run);
    texts.push_back(u"\u00e0" + run);
  }
  return texts;
}

// Random texts, mostly of characters below U+0100, some with wider ones.
std::vector<std::u16string> RandomTexts(std::mt19937& random, std::size_t count) {
  const std::u16string letters =
      u"aAbBcCdDeEhHiIlLnNoOsSyYzZ \u00b7\u00ad\u00c0\u00c5\u00c6\u00c9\u00d6\u00d8\u00df"
      u"\u00e0\u00e1\u00e4\u00e5\u00e6\u00e7\u00e9\u00f0\u00f1\u00f6\u00f8\u00fc\u00fe"
      u"\u0001\u001f-9";
  const std::u16string wide =
      u"\u0100\u0131\u0130\u010d\u0142\u0301\u0308\u030c\u03b1\u4e00\ue000\uffef\ufffd";
  std::vector<std::u16string> texts;
  for (std::size_t i = 0; i < count; ++i) {
    std::u16string text;
    const bool mixed = random() % 3 == 0;
    const std::size_t length = random() % 10;
    for (std::size_t j = 0; j < length; ++j) {
      const unsigned pick = random() % 40;
      if (mixed && pick == 0) {
        text += u"\U0001d538";
      } else if (mixed && pick < 6) {
        text += wide[random() % wide.size()];
      } else if (pick < 10) {
        text += static_cast<char16_t>(random() % 0x100);
      } else {
        text += letters[random() % letters.size()];
      }
    }
    texts.push_back(text);
  }
  return texts;
}

std::vector<std::u16string> AllTexts(unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::u16string> texts = TrickyTexts();
  const std::vector<std::u16string> more = RandomTexts(random, 300);
  texts.insert(texts.end(), more.begin(), more.end());
  return texts;
}

TEST(ElementKeysTest, OwnKeysOrderEveryPairAsTheCollatorDoes) {
  const std::vector<std::u16string> texts = AllTexts(7);
  for (const char* locale : kLocales) {
    SCOPED_TRACE(locale);
    const Collation collation = OwnKeyed(locale);
    ASSERT_TRUE(collation.OwnKeys());
    const Collator collator(locale);
    std::vector<std::u16string> keys;
    for (const std::u16string& t : texts) keys.push_back(collation.TextKey(t));
    int mismatches = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      for (std::size_t j = 0; j < texts.size(); ++j) {
        const int expected = collator.Compare(texts[i], texts[j]);
        const int got = Sign(lumgroup::CompareTextKeys(keys[i], keys[j]));
        // The collation's own comparison, without keys, orders them alike.
        const int compared = Sign(collation.Compare(texts[i], texts[j]));
        if ((got != expected || compared != expected) && ++mismatches <= 5)
          ADD_FAILURE() << "texts " << i << " and " << j << ": " << got << " by keys, "
                        << compared << " compared, for " << expected;
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
}

// The first sixteen bytes of primary weights, read from a text, are those
// its key holds; texts whose sixteen bytes differ order as the collator
// orders them, whatever follows.
TEST(ElementKeysTest, PrimaryPrefixesAreThoseOfTheKeyAndKeepTheOrder) {
  std::vector<std::u16string> texts = AllTexts(11);
  // Texts past the sixteen bytes, some alike in all of them, some with a
  // letter of two primaries across their end or as their last two, some with
  // punctuation between the words.
  for (const char* t : {"Shared beginning, then a", "Shared beginning, then b", "Shared beginning",
                        "shared beginninG!", "stra\xc3\x9f" "enbahnhaltestelle",
                        "Strassenbahnhaltestellf", "Strassenbahnhal\xc3\x9f",
                        "Strassenbahnha\xc3\x9ft", "Saint-Jean-de-Luz-sur-Mer", "a-b-c-d-e-f-g-h-i",
                        "Alna-0001234", "Alna-0001235",
                        "x\xc3\xa6\xc3\xa6\xc3\xa6\xc3\xa6\xc3\xa6\xc3\xa6\xc3\xa6\xc3\xa6\xc3\xa6", "\xc3\xa6\xc3\xa6\xc3\xa6\xc3\xa6\xc3\xa6\xc3\xa6\xc3\xa6\xc3\xa6\xc3\xa6"})
    texts.push_back(U(t));
  struct Prefixes {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    bool operator==(const Prefixes&) const = default;
  };
  for (const char* locale : kLocales) {
    SCOPED_TRACE(locale);
    const Collation collation = OwnKeyed(locale);
    ASSERT_TRUE(collation.OwnKeys());
    const Collator collator(locale);
    Prefixes wide;
    EXPECT_FALSE(collation.PrimaryPrefixes(U("a\xe4\xb8\x80"), wide.first, wide.second));
    std::vector<Prefixes> ofKeys(texts.size());
    int read = 0;
    int mismatches = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      Collation::PrimaryPrefixesOfTextKey(collation.TextKey(texts[i]), ofKeys[i].first,
                                          ofKeys[i].second);
      Prefixes ofText;
      if (!collation.PrimaryPrefixes(texts[i], ofText.first, ofText.second)) continue;
      ++read;
      if (!(ofText == ofKeys[i]) && ++mismatches <= 5)
        ADD_FAILURE() << "text " << i << ": not the prefixes of its key";
    }
    // Digits keep their own elements in every locale.
    EXPECT_GT(read, 0);
    EXPECT_TRUE(collation.PrimaryPrefixes(U("2026-12-31 0123456789"), wide.first, wide.second));
    for (std::size_t i = 0; i < texts.size(); ++i) {
      for (std::size_t j = 0; j < texts.size(); ++j) {
        const Prefixes& a = ofKeys[i];
        const Prefixes& b = ofKeys[j];
        if (a == b) continue;
        const int byPrefixes =
            a.first != b.first ? (a.first < b.first ? -1 : 1) : (a.second < b.second ? -1 : 1);
        if (byPrefixes != collator.Compare(texts[i], texts[j]) && ++mismatches <= 5)
          ADD_FAILURE() << "texts " << i << " and " << j << " out of order by their prefixes";
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
}

// The sixteen-unit reading of short texts takes the common case, and only
// that, and then gives what PrimaryPrefixes gives: every unit below U+0100
// (and one above) at every place of texts of every length up to sixteen,
// the units past the end above U+00FF.
TEST(ElementKeysTest, ShortPrimaryPrefixesAreThoseOfPrimaryPrefixesOrRefused) {
  for (const char* locale : {"fr", "sv", "tr"}) {
    SCOPED_TRACE(locale);
    const Collation collation = OwnKeyed(locale);
    const lumgroup::ElementKeys* tables = collation.OwnKeyTables();
    ASSERT_NE(tables, nullptr);
    int taken = 0;
    for (std::size_t size = 1; size <= 16; ++size) {
      for (std::size_t at = 0; at < size; ++at) {
        for (unsigned unit = 0; unit <= 0x100; ++unit) {
          std::u16string units(16, u'\u4e00');
          for (std::size_t i = 0; i < size; ++i) units[i] = static_cast<char16_t>(u'a' + i % 3);
          units[at] = static_cast<char16_t>(unit == 0x100 ? 0x0131 : unit);
          const std::u16string text = units.substr(0, size);
          std::uint64_t first = 0;
          std::uint64_t second = 0;
          // Also the one that learns each character's codes.
          const bool read = collation.PrimaryPrefixes(text, first, second);
          std::uint64_t shortFirst = 1;
          std::uint64_t shortSecond = 1;
          if (!tables->ShortPrimaryPrefixes(units.data(), size, shortFirst, shortSecond)) continue;
          ++taken;
          SCOPED_TRACE(testing::Message() << "unit " << unit << " at " << at << " of " << size);
          ASSERT_TRUE(read);
          ASSERT_EQ(shortFirst, first);
          ASSERT_EQ(shortSecond, second);
        }
      }
    }
    EXPECT_GT(taken, 100 * 16 * 8);
    // Letters, digits and a hyphen, of one primary byte each, are the common
    // case at every length.
    const std::u16string plain = U("alna-0001234-xyz") + std::u16string(16, u'\u4e00');
    for (std::size_t size = 1; size <= 16; ++size) {
      std::uint64_t first = 0;
      std::uint64_t second = 0;
      EXPECT_TRUE(tables->ShortPrimaryPrefixes(plain.data(), size, first, second)) << size;
    }
  }
}

TEST(ElementKeysTest, ContractionsOfThreeWhoseFirstTwoMakeNoneKeepTheOrder) {
  // "xyz" sorts after "a", but "xy" and "yz" are x, y and z one after the
  // other: no pair of characters shows the contraction.
  const std::u16string rules = u"&a < xyz &e < kkk";
  UErrorCode status = U_ZERO_ERROR;
  UCollator* tailored = ucol_openRules(reinterpret_cast<const UChar*>(rules.data()),
                                       static_cast<int32_t>(rules.size()), UCOL_DEFAULT,
                                       UCOL_DEFAULT, nullptr, &status);
  ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  {
    const std::unique_ptr<lumgroup::ElementKeys> keys = lumgroup::ElementKeys::For(tailored);
    ASSERT_NE(keys, nullptr);
    std::vector<std::u16string> texts = TrickyTexts();
    for (const char* t : {"xyz", "xy", "xyzz", "xxyz", "axyz", "xz", "b", "yz", "kkk", "kk",
                          "kkkk", "kkke", "f", "XYZ", "xyZ"})
      texts.push_back(U(t));
    std::vector<std::string> bytes;
    std::vector<std::uint8_t> scratch;
    for (const std::u16string& t : texts) {
      const std::size_t length = keys->SortKey(t, scratch);
      bytes.emplace_back(scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(length));
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
      for (std::size_t j = 0; j < texts.size(); ++j) {
        const UCollationResult order = ucol_strcoll(
            tailored, reinterpret_cast<const UChar*>(texts[i].data()),
            static_cast<int32_t>(texts[i].size()), reinterpret_cast<const UChar*>(texts[j].data()),
            static_cast<int32_t>(texts[j].size()));
        const int expected = order == UCOL_LESS ? -1 : (order == UCOL_EQUAL ? 0 : 1);
        ASSERT_EQ(Sign(bytes[i].compare(bytes[j])), expected) << "texts " << i << " and " << j;
      }
    }
  }
  ucol_close(tailored);
}

TEST(ElementKeysTest, PrimaryBoundsAreTheCollatorsAtPrimaryStrength) {
  const std::vector<std::u16string> texts = AllTexts(11);
  for (const char* locale : kLocales) {
    SCOPED_TRACE(locale);
    const Collation collation = OwnKeyed(locale);
    const Collator primary(locale, UCOL_PRIMARY);
    std::vector<lumgroup::PrimaryWeights> own;
    std::vector<lumgroup::PrimaryWeights> icu;
    for (const std::u16string& t : texts) {
      own.push_back(Collation::PrimaryOfTextKey(collation.TextKey(t)));
      EXPECT_EQ(own.back(), collation.Primary(t));
      icu.push_back(primary.Key(t));
    }
    // A bound is a prefix of a text as often as a text of its own: names
    // start with the letters of a range's ends.
    std::vector<std::size_t> bounds;
    for (std::size_t i = 0; i < texts.size(); ++i) bounds.push_back(i);
    std::vector<std::u16string> prefixes;
    for (const std::u16string& t : texts)
      for (std::size_t n = 1; n < t.size() && n <= 3; ++n) prefixes.push_back(t.substr(0, n));
    for (const std::u16string& p : prefixes) {
      own.push_back(Collation::PrimaryOfTextKey(collation.TextKey(p)));
      icu.push_back(primary.Key(p));
      bounds.push_back(own.size() - 1);
    }
    int mismatches = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      for (std::size_t b : bounds) {
        const bool before = lumgroup::PrimaryBefore(own[i], own[b]);
        const bool within = lumgroup::PrimaryWithinEnd(own[i], own[b]);
        if ((before != lumgroup::PrimaryBefore(icu[i], icu[b]) ||
             within != lumgroup::PrimaryWithinEnd(icu[i], icu[b])) &&
            ++mismatches <= 5)
          ADD_FAILURE() << "text " << i << " against bound " << b;
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
}

TEST(ElementKeysTest, LocalesWhoseSettingsTheElementsDoNotShowKeepTheCollatorsKeys) {
  // Backwards accents, numbers by value, a case first, shifted variables.
  const char* const locales[] = {"fr-CA", "en-u-kn-true", "da", "en-u-kf-upper",
                                 "en-u-ka-shifted"};
  const std::vector<std::u16string> texts = TrickyTexts();
  for (const char* locale : locales) {
    SCOPED_TRACE(locale);
    const Collator collator(locale);
    EXPECT_EQ(lumgroup::ElementKeys::For(collator.collator), nullptr);
    const Collation own = OwnKeyed(locale);
    EXPECT_FALSE(own.OwnKeys());
    const Collation plain = Collation::Open(locale);
    for (const std::u16string& t : texts) EXPECT_EQ(own.TextKey(t), plain.TextKey(t));
  }
}

TEST(ElementKeysTest, TheSourceOfKeysIsSettledOnceAndFromEnoughKeysOn) {
  const lumgroup::ElementKeysFromScope from(100);
  const std::u16string text = U("C\xc3\xb4t\xc3\xa9");
  const Collation icu = Collation::Open("fr");
  const std::u16string icuKey = icu.TextKey(text);
  const Collation own = OwnKeyed("fr");
  ASSERT_NE(own.TextKey(text), icuKey);

  struct Case {
    std::size_t expected;  // 0: none said
    bool keyFirst;         // a key is made before ExpectKeys
    bool ownKeys;
  };
  const Case cases[] = {{0, false, false},  {99, false, false}, {100, false, true},
                        {5000, false, true}, {100, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.expected << (c.keyFirst ? " after a key" : ""));
    Collation collation = Collation::Open("fr");
    if (c.keyFirst) {
      EXPECT_EQ(collation.TextKey(text), icuKey);
    }
    if (c.expected > 0) collation.ExpectKeys(c.expected);
    EXPECT_EQ(collation.TextKey(text), c.ownKeys ? own.TextKey(text) : icuKey);
    // Settled: more keys expected change nothing, nor does a move.
    collation.ExpectKeys(1000000);
    EXPECT_EQ(collation.OwnKeys(), c.ownKeys);
    const Collation moved = std::move(collation);
    EXPECT_EQ(moved.OwnKeys(), c.ownKeys);
    EXPECT_EQ(moved.TextKey(text), c.ownKeys ? own.TextKey(text) : icuKey);
  }
}

TEST(ElementKeysTest, RootContractionsOfCharactersBelowU0100AreOfTwo) {
  // The tables check every pair of characters below U+0100; the root
  // collation has no longer contraction (or context) of them that a pair
  // would not show.
  const Collator root("root");
  UErrorCode status = U_ZERO_ERROR;
  USet* contractions = uset_openEmpty();
  ucol_getContractionsAndExpansions(root.collator, contractions, nullptr, true, &status);
  ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  std::size_t latin = 0;
  UChar text[64];
  for (int32_t i = 0; i < uset_getItemCount(contractions); ++i) {
    UChar32 start = 0;
    UChar32 end = 0;
    status = U_ZERO_ERROR;
    const int32_t length = uset_getItem(contractions, i, &start, &end, text, 64, &status);
    if (length == 0) continue;
    bool below = true;
    for (int32_t k = 0; k < length; ++k) below = below && text[k] < 0x100;
    if (!below) continue;
    ++latin;
    EXPECT_EQ(length, 2) << i;
  }
  uset_close(contractions);
  // L· and l· at least.
  EXPECT_GE(latin, 2u);
}

}  // namespace
