// The collation of names: opening a collator for a locale, its text keys in
// the order CompareTextKeys gives keys, and name-range bounds by primary
// strength.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "grouping/Collation.h"
#include "grouping/ResultSort.h"
#include "reference/host/XALHostControl.h"
#include "tests/grouping/GroupingFixture.h"

namespace {

using lumgroup::Collation;

// Checks the collation from its smallest part up to its use on name ranges. A locale is opened
// first, its text keys are compared by CompareTextKeys, and the primary weights taken from a
// name's key are set against those of a range's start and end. Keys must also survive being
// appended to a shared pool and the collation being moved. The test texts are written as UTF-8
// bytes, and the helper here turns them into the UTF-16 text that the collation takes.
std::u16string U(const char* utf8) { return XALUnicodeString(utf8).Std(); }

// Reduces a comparison result to -1, 0 or 1, so that the tests depend on its sign and not on its
// size.
int Sign(int v) { return (v > 0) - (v < 0); }

TEST(CollationTest, RanksAndUnitsAreInverseAndKeepTheOrderOfKeys) {
  // Every rank comes back, and units of consecutive ranks compare in rank
  // order, across the surrogates and the units above them.
  for (std::uint32_t r = 0; r <= 0xFFFF; ++r) {
    // The counter is wider than 16 bits because a 16-bit one would wrap from 0xFFFF to 0 and never
    // end the loop.
    const auto rank = static_cast<std::uint16_t>(r);
    ASSERT_EQ(lumgroup::TextKeyRank(lumgroup::TextKeyUnitOfRank(rank)), rank) << r;
    if (r == 0) continue;
    // Neighbours in strict order are enough: if r - 1 sorts before r throughout, the whole range
    // is in order. Rank 0 has no lower neighbour, hence the skip above.
    const char16_t lower[] = {lumgroup::TextKeyUnitOfRank(static_cast<std::uint16_t>(r - 1))};
    const char16_t upper[] = {lumgroup::TextKeyUnitOfRank(rank)};
    ASSERT_LT(lumgroup::CompareTextKeys({lower, 1}, {upper, 1}), 0) << r;
  }
}

TEST(CollationTest, OpensKnownLocalesAndReportsUnknownOnes) {
  struct Case {
    const char* locale;
    bool active;
    bool reported;
  };
  // There are three outcomes: an empty locale is inactive without a report, a usable one, also
  // with a region or extension, is active, and an unknown or malformed one is inactive with one
  // report.
  const Case cases[] = {
      {"", false, false},     {"fr", true, false},    {"de", true, false},
      {"de_AT", true, false}, {"fr-CA", true, false}, {"de-u-co-phonebk", true, false},
      {"root", true, false},  {"xx", false, true},    {"qq_QQ", false, true},
      {"!!!", false, true},   {"12", false, true},    {"de-!", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    lumotest::ErrorCapture errors;
    const Collation collation = Collation::Open(c.locale);
    EXPECT_EQ(collation.Active(), c.active);
    EXPECT_EQ(collation.Locale(), c.active ? c.locale : "");
    // Stops here on a wrong count, since the checks below read the first report.
    ASSERT_EQ(errors.Lines().size(), c.reported ? 1u : 0u);
    if (c.reported) {
      EXPECT_NE(errors.Lines()[0].find(std::string("\"") + c.locale + "\""), std::string::npos)
          << errors.Lines()[0];
      EXPECT_NE(errors.Lines()[0].find(lumgroup::kCollationKey), std::string::npos);
    }
  }
}

TEST(CollationTest, TextKeysOrderAsTheLocaleDoesAndWithoutOneAsToday) {
  struct Case {
    const char* locale;
    const char* a;
    const char* b;
    int sign;  // of CompareTextKeys(key(a), key(b))
  };
  // Some literals are split because \x takes all hex digits that follow: an e right after \x9f
  // would become part of the number. In French, coté sorts before côte because the first accent
  // from the left decides, o against ô. In German, Ösenblech sorts after Oese because Ö counts as
  // O, and s follows e.
  const Case cases[] = {
      // Today: upper-cased code points, accented capitals after Z, case ignored.
      {"", "\xc3\x89tude", "Zinc", 1},
      {"", "abc", "ABC", 0},
      {"",
       "stra\xc3\x9f"
       "e",
       "STRASSE", 0},
      {"", "a", "B", -1},
      // French: accents after the letters, case last, lower case first.
      {"fr", "\xc3\x89tude", "Zinc", -1},
      {"fr", "\xc3\x89trier", "Ecrou", 1},
      {"fr", "Ecrou",
       "\xc3\x89"
       "crou",
       -1},
      {"fr", "cote", "cot\xc3\xa9", -1},
      {"fr", "cot\xc3\xa9", "c\xc3\xb4te", -1},
      {"fr", "abc", "ABC", -1},
      {"fr", "abc", "abc", 0},
      {"fr", "", "a", -1},
      {"fr", "Zinc", "\xce\xb1", -1},  // Latin before Greek
      // German: umlauts with their letters, ß with ss.
      {"de", "\xc3\x84pfel", "Bar", -1},
      {"de", "\xc3\x96senblech", "Pumpe", -1},
      {"de", "\xc3\x96senblech", "Oese", 1},
      {"de", "Masse",
       "Ma\xc3\x9f"
       "e",
       -1},
      {"de",
       "Ma\xc3\x9f"
       "e",
       "Mast", -1},
      {"de",
       "\xc3\xbc"
       "ber",
       "Zaun", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + ": " + c.a + " vs " + c.b);
    const Collation collation = Collation::Open(c.locale);
    const std::u16string ka = collation.TextKey(U(c.a));
    const std::u16string kb = collation.TextKey(U(c.b));
    EXPECT_EQ(Sign(lumgroup::CompareTextKeys(ka, kb)), c.sign);
    EXPECT_EQ(Sign(lumgroup::CompareTextKeys(kb, ka)), -c.sign);
  }
}

TEST(CollationTest, TextsTheCollatorFindsEqualShareTheirKey) {
  // A decomposed é, an ignorable control character or a zero-width space
  // change the value but not its place: one key, as letter case does without
  // a collation.
  struct Case {
    const char* a;
    const char* b;
  };
  // The last row writes its e as \x65, because a plain e after \x01 would be read as another hex
  // digit.
  const Case cases[] = {{"e\xcc\x81t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
                        {"", "\x01"},
                        {"a", "a\xe2\x80\x8b"},
                        {"Zoe", "Zo\x01\x65"}};
  const Collation collation = Collation::Open("fr");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(collation.TextKey(U(c.a)), collation.TextKey(U(c.b)));
  }
}

TEST(CollationTest, KeysAppendToAPoolOneAfterTheOther) {
  const Collation collation = Collation::Open("de");
  std::vector<char16_t> pool;
  // A long name's key outgrows the collator's first buffer.
  const std::string longName(150, 'Q');
  const char* const texts[] = {
      "Ma\xc3\x9f"
      "e",
      "", longName.c_str(), "Zaun", "\xc3\x84pfel"};
  std::vector<std::size_t> lengths;
  // The lengths are kept because the loop below finds a key by adding up those before it: the
  // third key starts at the sum of the first two.
  for (const char* t : texts) lengths.push_back(collation.AppendTextKey(U(t), pool));
  std::size_t at = 0;
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    SCOPED_TRACE(texts[i]);
    EXPECT_EQ(std::u16string(pool.begin() + static_cast<std::ptrdiff_t>(at),
                             pool.begin() + static_cast<std::ptrdiff_t>(at + lengths[i])),
              collation.TextKey(U(texts[i])));
    at += lengths[i];
  }
  EXPECT_EQ(at, pool.size());
}

TEST(CollationTest, PrimaryWeightsOfAKeyAreThoseOfItsText) {
  // The rows include an empty text, ignorable characters, U+FFFF and a character that takes a
  // surrogate pair in UTF-16, so the primary part must be found in unusual keys too.
  const char* const texts[] = {"",
                               "a",
                               "A",
                               "\xc3\x89",
                               "e\xcc\x81",
                               "Stra\xc3\x9f\x65",  // Straße
                               "STRASSE",
                               "\xc3\x96senblech",
                               "x\x01y",
                               "\xf0\x9d\x94\xb8",
                               "\xef\xbf\xbf",
                               "a b",
                               "-",
                               "\xe2\x80\x8b",
                               "Zz9"};
  for (const char* locale : {"fr", "de"}) {
    const Collation collation = Collation::Open(locale);
    for (const char* t : texts) {
      SCOPED_TRACE(std::string(locale) + ": " + t);
      // The range test below takes a name's weights from its key and a bound's from its text,
      // which works only if both ways give the same weights.
      EXPECT_EQ(Collation::PrimaryOfTextKey(collation.TextKey(U(t))), collation.Primary(U(t)));
    }
  }
}

TEST(CollationTest, NamesAcrossRangeBordersByPrimaryStrength) {
  enum Place { kBefore, kIn, kAfter };
  struct Case {
    const char* locale;
    const char* name;
    const char* start;
    const char* end;
    Place place;
  };
  // An end takes the names that begin with its weights: Fz lies in D-F because just its F is
  // compared. ß counts as SS, so it is within the end S, but before the start ST, as S comes
  // before T.
  const Case cases[] = {
      {"fr",
       "\xc3\x89"
       "crou",
       "D", "F", kIn},
      {"fr", "\xc3\x89trier", "D", "F", kIn},
      {"fr", "\xc3\xa9tude", "D", "F", kIn},
      {"fr", "Fz", "D", "F", kIn},  // only as much of a name as the end has
      {"fr", "F\xc3\xa9", "D", "F", kIn},
      {"fr", "G", "D", "F", kAfter},
      {"fr", "Czar", "D", "F", kBefore},
      {"fr",
       "\xc3\x87"
       "a",
       "A", "C", kIn},  // Ç with C
      {"fr",
       "\xc3\x80"
       "la",
       "A", "C", kIn},
      {"fr", "d", "D", "F", kIn},
      {"fr", "\xc5\x92uvre", "M", "O", kIn},  // Œ as OE
      {"fr", "\xc3\xbf", "V", "Z", kIn},      // ÿ with y
      {"fr", "\xce\xb1", "V", "Z", kAfter},   // Greek after Latin
      {"fr", "", "A", "C", kBefore},
      {"fr", "Anything", "A", "", kIn},  // an empty end takes every name
      {"de", "\xc3\x96senblech", "M", "O", kIn},
      {"de", "\xc3\x84pfel", "A", "C", kIn},
      {"de",
       "\xc3\x9c"
       "ber",
       "S", "U", kIn},
      {"de",
       "\xc3\x9f"
       "a",
       "SS", "SS", kIn},  // ß like SS
      {"de", "\xc3\x9f", "S", "S", kIn},
      {"de", "\xc3\x9f", "ST", "Z", kBefore},
      {"de",
       "Stra\xc3\x9f"
       "e",
       "STRASSE", "STRASSE", kIn},
      {"de", "Zyste", "V", "Z", kIn},
      {"de", "Z\xc3\xbcrich", "V", "Z", kIn},
      {"de", "Oe", "\xc3\x96", "\xc3\x96", kIn},  // the bounds ignore accents too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + ": " + c.name + " in " + c.start + "-" + c.end);
    const Collation collation = Collation::Open(c.locale);
    const lumgroup::PrimaryWeights name = Collation::PrimaryOfTextKey(collation.TextKey(U(c.name)));
    const lumgroup::PrimaryWeights start = collation.Primary(U(c.start));
    const lumgroup::PrimaryWeights end = collation.Primary(U(c.end));
    const bool before = lumgroup::PrimaryBefore(name, start);
    const bool within = lumgroup::PrimaryWithinEnd(name, end);
    // The start decides first, because the end test is not given it: Czar lies before D, whatever
    // the end F says.
    EXPECT_EQ(before ? kBefore : within ? kIn : kAfter, c.place);
  }
}

TEST(CollationTest, MovedCollationKeepsItsCollator) {
  Collation first = Collation::Open("fr");
  // Made before the moves, as the key that both later holders of the collator must reproduce, one
  // after move construction and one after move assignment.
  const std::u16string key = first.TextKey(U("\xc3\x89tude"));
  Collation second = std::move(first);
  EXPECT_TRUE(second.Active());
  EXPECT_EQ(second.TextKey(U("\xc3\x89tude")), key);
  Collation third;
  third = std::move(second);
  EXPECT_EQ(third.Locale(), "fr");
  EXPECT_EQ(third.TextKey(U("\xc3\x89tude")), key);
}

}  // namespace

namespace {

/// The catalog limits raised for one test, so that a long line is read.
class RaisedCatalogLimits {
 public:
  explicit RaisedCatalogLimits(std::size_t bytes) : _saved(xalhost::GetCatalogLimits()) {
    xalhost::SetCatalogLimits({bytes, bytes});
  }
  ~RaisedCatalogLimits() { xalhost::SetCatalogLimits(_saved); }
  RaisedCatalogLimits(const RaisedCatalogLimits&) = delete;
  RaisedCatalogLimits& operator=(const RaisedCatalogLimits&) = delete;

 private:
  xalhost::CatalogLimits _saved;
};

bool HasRawControl(const std::string& line) {
  for (unsigned char c : line)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// A collation text from the catalog reaches the host's diagnostics as one
// printable line: control characters (raw, or escaped in the catalog as \n
// and \t) show as \xHH, and a long text is quoted shortened with its length.
TEST(CollationTest, AnUnknownLocaleFromTheCatalogIsQuotedPrintableAndShort) {
  const std::string huge(10 << 20, 'x');
  struct Case {
    const char* name;
    std::string catalogText;  // what follows "GroupByName.Collation = "
    std::string quoted;       // what the diagnostic shows of it
  };
  const Case cases[] = {
      {"terminal escapes", "fr\x1b[2J\x1b]0;x\x07", "\"fr\\x1B[2J\\x1B]0;x\\x07\""},
      {"an escaped line end", "\"fr\\nLUMOrvexCompass: forged\"",
       "\"fr\\x0ALUMOrvexCompass: forged\""},
      {"an escaped tab", "\"fr\\tx\"", "\"fr\\x09x\""},
      {"a 10 MB text", huge, "\"" + std::string(200, 'x') + "...\" (10485760 bytes)"},
  };
  RaisedCatalogLimits limits(std::size_t{16} << 20);
  lumotest::TempCatalog catalogs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    catalogs.Write(lumotest::kGroupingCatalogName,
                   lumotest::GroupingCatalogText() + lumgroup::kCollationKey + " = " +
                       c.catalogText + "\n");
    lumotest::ErrorCapture errors;
    EXPECT_FALSE(Collation::FromCatalog().Active());
    ASSERT_EQ(errors.Lines().size(), 1u);
    const std::string& line = errors.Lines()[0];
    EXPECT_FALSE(HasRawControl(line)) << line;
    EXPECT_LT(line.size(), 400u);
    EXPECT_EQ(line.rfind(std::string("LUMOrvexCompass: ") + lumgroup::kCollationKey + " = " +
                             c.quoted + ": ",
                         0),
              0u)
        << line.substr(0, 400);
  }
}

}  // namespace
