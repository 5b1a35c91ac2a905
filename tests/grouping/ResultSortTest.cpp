// The comparator, its sort context, the text key order and the sort that
// reads each result's key once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "grouping/Collation.h"
#include "grouping/ElementKeys.h"
#include "grouping/ResultSort.h"
#include "grouping/TextKeys.h"
#include "tests/grouping/GroupingFixture.h"

namespace {

using lumotest::MakeEntry;

// A result described by text: "#null" is a null handle, "#opaque" an object
// without attributes, "#none" an object that lacks the attribute; anything
// else is the attribute's value.
XALBaseUnknown_var MakeResult(const std::string& description, const char* attr = "A") {
  if (description == "#null") return nullptr;
  if (description == "#opaque") return XALBaseUnknown_var::Adopt(lumref::OpaqueObject::Create());
  auto object = XALVar<lumref::ResultObject>::Adopt(lumotest::CountedResultObject::Create());
  if (!object) return nullptr;
  if (description != "#none") object->SetAttribute(attr, XALUnicodeString(description.c_str()));
  return XALBaseUnknown_var(object);
}

int Sign(int v) { return (v > 0) - (v < 0); }

TEST(CompareResultsByAttribute, OrdersByKindWithNullsAsEmptyValues) {
  struct Case {
    short kind;
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      // Dates: the later one sorts first.
      {XALLUMValueDate, "100", "200", 1},
      {XALLUMValueDate, "200", "100", -1},
      {XALLUMValueDate, "100", "100", 0},
      {XALLUMValueDate, "4102444800", "2147483647", -1},  // 2100 before 2038
      {XALLUMValueDate, "2147483648", "2147483647", -1},  // one second past 32 bits
      {XALLUMValueDate, "-1", "0", 1},
      {XALLUMValueDate, "soon", "0", 0},  // unreadable reads as 0
      {XALLUMValueDate, "#null", "0", 0},
      {XALLUMValueDate, "#null", "5", 1},
      {XALLUMValueDate, "#opaque", "#none", 0},
      // Texts: ascending, upper-cased.
      {XALLUMValueText, "abc", "ABD", -1},
      {XALLUMValueText, "ABC", "ABD", -1},
      {XALLUMValueText, "abc", "ABC", 0},
      {XALLUMValueText, "b", "A", 1},
      {XALLUMValueText, "straße", "STRASSE", 0},
      {XALLUMValueText, "é", "É", 0},
      {XALLUMValueText, "é", "f", 1},  // by code point, not by alphabet
      {XALLUMValueText, "", "a", -1},
      {XALLUMValueText, "ab", "abc", -1},
      // A null handle is an object with the empty value, never "equal" to all.
      {XALLUMValueText, "#null", "a", -1},
      {XALLUMValueText, "a", "#null", 1},
      {XALLUMValueText, "#null", "#null", 0},
      {XALLUMValueText, "#null", "", 0},
      {XALLUMValueText, "#opaque", "a", -1},
      {XALLUMValueText, "#none", "#opaque", 0},
      // Any other kind: everything is equal.
      {XALLUMValueUnset, "a", "b", 0},
      {3, "a", "b", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << ": " << c.a << " vs " << c.b);
    auto entry = MakeEntry("A", c.kind);
    XALBaseUnknown_var a = MakeResult(c.a);
    XALBaseUnknown_var b = MakeResult(c.b);
    lumgroup::SortContextScope context(*entry);
    EXPECT_EQ(Sign(CompareResultsByAttribute(&a, &b)), c.expected);
  }
}

TEST(CompareResultsByAttribute, WithoutContextEverythingIsEqual) {
  ASSERT_EQ(lumgroup::SortContext(), nullptr);
  XALBaseUnknown_var a = MakeResult("a");
  XALBaseUnknown_var b = MakeResult("b");
  EXPECT_EQ(CompareResultsByAttribute(&a, &b), 0);
  EXPECT_EQ(CompareResultsByAttribute(nullptr, &b), 0);
  lumotest::ResetResultReads();
  EXPECT_EQ(CompareResultsByAttribute(&b, &a), 0);
  EXPECT_EQ(lumotest::ResultReads(), 0);
}

TEST(CompareResultsByAttribute, ReadsBothValuesOnEveryCall) {
  auto entry = MakeEntry("A", XALLUMValueText);
  XALBaseUnknown_var a = MakeResult("x");
  XALBaseUnknown_var b = MakeResult("y");
  lumgroup::SortContextScope context(*entry);
  lumotest::ResetResultReads();
  CompareResultsByAttribute(&a, &b);
  CompareResultsByAttribute(&a, &b);
  EXPECT_EQ(lumotest::ResultReads(), 4);
}

TEST(SortContextScope, SetsTheEntryAndPutsThePreviousBack) {
  auto outer = MakeEntry("A", XALLUMValueText);
  auto inner = MakeEntry("B", XALLUMValueDate);
  EXPECT_EQ(lumgroup::SortContext(), nullptr);
  {
    lumgroup::SortContextScope first(*outer);
    EXPECT_EQ(lumgroup::SortContext(), outer.get());
    {
      lumgroup::SortContextScope second(*inner);
      EXPECT_EQ(lumgroup::SortContext(), inner.get());
    }
    EXPECT_EQ(lumgroup::SortContext(), outer.get());
  }
  EXPECT_EQ(lumgroup::SortContext(), nullptr);
}

// Random UTF-16 texts over units chosen to stress the code point order:
// surrogate pairs, units above the surrogates, U+0000, case pairs and texts
// that share long prefixes.
std::u16string RandomText(std::mt19937& random) {
  static const std::vector<std::u16string> pieces = {
      u"a",          u"A",          u"b",      u"Z",      u"\u00e9",
      u"\u00c9",     u"\u00df",     u"\uff21", u"\ue000", u"\ud7ff",
      u"\U0001F600", u"\U00010400", u"\u0000", u"abcd",   u"ABCD"};
  std::u16string text;
  const int length = std::uniform_int_distribution<int>(0, 6)(random);
  for (int i = 0; i < length; ++i)
    text += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
  return text;
}

TEST(CompareTextKeys, AgreesWithTheHostsCodePointOrder) {
  std::mt19937 random(7);
  for (int i = 0; i < 5000; ++i) {
    const XALUnicodeString a(RandomText(random));
    const XALUnicodeString b(RandomText(random));
    SCOPED_TRACE(testing::Message() << "case " << i);
    EXPECT_EQ(lumgroup::CompareTextKeys(a.Std(), b.Std()), Sign(a.SortCompare(b)));
  }
}

// Random results: values from a small alphabet (so that many are equal up to
// case), nulls, opaque objects and objects without the attribute.
XALListValXALBaseUnknown_var RandomResults(std::mt19937& random, int size, short kind) {
  XALListValXALBaseUnknown_var results;
  for (int i = 0; i < size; ++i) {
    const int roll = std::uniform_int_distribution<int>(0, 19)(random);
    if (roll == 0) {
      results.Append(MakeResult("#null"));
    } else if (roll == 1) {
      results.Append(MakeResult("#opaque"));
    } else if (roll == 2) {
      results.Append(MakeResult("#none"));
    } else if (kind == XALLUMValueDate) {
      const long long seconds =
          std::uniform_int_distribution<long long>(-5, 5)(random) * 2147483647LL / 2 +
          std::uniform_int_distribution<int>(-2, 2)(random);
      results.Append(MakeResult(std::to_string(seconds)));
    } else {
      auto object = XALVar<lumref::ResultObject>::Adopt(lumotest::CountedResultObject::Create());
      object->SetAttribute("A", XALUnicodeString(RandomText(random)));
      results.Append(XALBaseUnknown_var(object));
    }
  }
  return results;
}

TEST(SortResults, GivesTheStableOrderOfTheComparatorReadingEachValueOnce) {
  std::mt19937 random(11);
  for (short kind : {XALLUMValueText, XALLUMValueDate}) {
    for (int size : {0, 1, 2, 3, 17, 300, 2000}) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << ", size " << size);
      auto entry = MakeEntry("A", kind);
      XALListValXALBaseUnknown_var results = RandomResults(random, size, kind);
      XALListValXALBaseUnknown_var expected = results;
      int attributed = 0;
      for (int i = 1; i <= results.Size(); ++i)
        if (XALVar<lumref::ResultObject>::Query(results[i].get())) ++attributed;

      lumgroup::SortContextScope context(*entry);
      expected.QuickSort(CompareResultsByAttribute);
      lumotest::ResetResultReads();
      lumgroup::ResultKeys keys;
      lumgroup::SortResults(results, XALString("A"), kind, &keys);
      EXPECT_EQ(lumotest::ResultReads(), attributed);

      ASSERT_EQ(results.Size(), expected.Size());
      ASSERT_EQ(keys.Size(), results.Size());
      for (int i = 1; i <= results.Size(); ++i) {
        ASSERT_TRUE(results[i] == expected[i]) << "position " << i;
        EXPECT_EQ(keys.HasAttributes(i),
                  XALVar<XALILUMBubbleResultAttributes>::Query(results[i].get()).get() != nullptr);
        if (kind == XALLUMValueText) {
          EXPECT_EQ(std::u16string(keys.TextKey(i)),
                    lumgroup::ReadTextKey(results[i], XALString("A")).Std());
        } else {
          EXPECT_EQ(keys.DateKey(i), lumgroup::ReadDateKey(results[i], XALString("A")));
        }
        if (i > 1) {
          EXPECT_LE(CompareResultsByAttribute(&results[i - 1], &results[i]), 0);
        }
        if (kind == XALLUMValueText) {
          EXPECT_EQ(keys.StartsRun(i),
                    i == 1 || CompareResultsByAttribute(&results[i - 1], &results[i]) != 0);
        }
      }
    }
  }
}

// The date of `text` as the host's own reader gives it, preset to 0.
std::int64_t HostDate(const std::u16string& text) {
  std::int64_t seconds = 0;
  XALUnicodeString(text).ConvertToNum(&seconds, "%ld");
  return seconds;
}

TEST(ParseDate, ReadsAsTheHostsDecimalReaderDoes) {
  struct Case {
    std::u16string text;
    std::int64_t seconds;
  };
  const Case cases[] = {
      {u"", 0},
      {u"0", 0},
      {u"1717243200", 1717243200},
      {u"2147483648", 2147483648LL},  // past 32 bits
      {u"-1", -1},
      {u"+42", 42},
      {u"-0", 0},
      {u" 42", 42},
      {u"42 ", 42},
      {u"\t\n\v\f\r 7 \r\n", 7},
      {u"000000000000000000000000123", 123},  // leading zeros beyond 19 digits
      {u"9223372036854775807", 9223372036854775807LL},
      {u"9223372036854775808", 0},  // one past the largest
      {u"-9223372036854775808", -9223372036854775807LL - 1},
      {u"-9223372036854775809", 0},
      {u"99999999999999999999", 0},
      {u"100000000000000000", 100000000000000000LL},  // 10^17, where checking starts
      {u"922337203685477580", 922337203685477580LL},
      {u" ", 0},
      {u"-", 0},
      {u"+", 0},
      {u"--1", 0},
      {u"+-1", 0},
      {u"- 1", 0},
      {u"4 2", 0},
      {u"12a", 0},
      {u"a12", 0},
      {u"1.5", 0},
      {u"1e3", 0},
      {u"0x10", 0},
      {u"\u00a012", 0},                // no-break space is not an ASCII space
      {u"\uff11\uff12", 0},            // full-width digits
      {u"\u0663", 0},                  // Arabic-Indic digit three
      {std::u16string(u"1\0", 2), 0},  // a U+0000 after the digits
      {u"/", 0},                       // the units just below and above the digits
      {u":", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "text \"" << lumotest::Utf8(XALUnicodeString(c.text)) << "\"");
    EXPECT_EQ(lumgroup::ParseDate(c.text), c.seconds);
    EXPECT_EQ(lumgroup::ParseDate(c.text), HostDate(c.text));
  }
}

TEST(ParseDate, AgreesWithTheHostsReaderOnRandomTexts) {
  // Short texts over the units that matter to a decimal reader; long digit
  // runs reach the 64-bit limits.
  static const char16_t units[] = {u'0', u'1', u'5', u'8', u'9', u' ',      u'\t',
                                   u'-', u'+', u'x', u'/', u':', u'\u00a0', u'\u0660'};
  std::mt19937 random(13);
  for (int i = 0; i < 20000; ++i) {
    std::u16string text;
    const int length = std::uniform_int_distribution<int>(0, 22)(random);
    const bool digitsOnly = i % 2 == 0;
    for (int u = 0; u < length; ++u) {
      const std::size_t pick = std::uniform_int_distribution<std::size_t>(
          0, digitsOnly ? 4 : std::size(units) - 1)(random);
      text += units[pick];
    }
    if (digitsOnly && i % 4 == 0) text.insert(text.begin(), u'-');
    SCOPED_TRACE(testing::Message() << "text \"" << lumotest::Utf8(XALUnicodeString(text)) << "\"");
    ASSERT_EQ(lumgroup::ParseDate(text), HostDate(text));
  }
}

// Results in order, backwards or all equal: the sort that sees the order and
// skips its passes gives the same list as the comparator's stable sort, and
// still reads every value once.
TEST(SortResults, GivesTheStableOrderOnOrderedInput) {
  struct Case {
    const char* name;
    short kind;
    std::vector<std::string> values;
  };
  const Case cases[] = {
      {"text ascending", XALLUMValueText, {"#null", "#opaque", "a", "B", "b", "c", "cc", "D"}},
      {"text descending, case variants in runs",
       XALLUMValueText,
       {"z", "Y", "y", "Y", "x", "abcd", "ABCD", "abc", "#none", "#null"}},
      {"text descending, keys that share long prefixes",
       XALLUMValueText,
       {"abcdefgh2", "abcdefgh1", "ABCDEFGH1", "abcdefgh", "abcd", "abc"}},
      {"text all equal up to case", XALLUMValueText, {"ab", "AB", "Ab", "aB", "ab"}},
      {"text all empty", XALLUMValueText, {"#null", "#opaque", "#none", "", "#null"}},
      {"dates newest first", XALLUMValueDate, {"300", "200", "200", "x", "0", "-5", "#null"}},
      {"dates oldest first",
       XALLUMValueDate,
       {"-5", "#opaque", "0", "0", "100", "100", "9223372036854775807"}},
      {"dates all equal", XALLUMValueDate, {"7", "7", " 7", "+7", "7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto entry = MakeEntry("A", c.kind);
    XALListValXALBaseUnknown_var results;
    int attributed = 0;
    for (const std::string& v : c.values) {
      results.Append(MakeResult(v));
      attributed += v != "#null" && v != "#opaque";
    }
    XALListValXALBaseUnknown_var expected = results;
    lumgroup::SortContextScope context(*entry);
    expected.QuickSort(CompareResultsByAttribute);
    lumotest::ResetResultReads();
    lumgroup::ResultKeys keys;
    lumgroup::SortResults(results, XALString("A"), c.kind, &keys, c.kind == XALLUMValueText);
    EXPECT_EQ(lumotest::ResultReads(), attributed);
    ASSERT_EQ(results.Size(), expected.Size());
    for (int i = 1; i <= results.Size(); ++i) {
      SCOPED_TRACE(testing::Message() << "position " << i);
      EXPECT_TRUE(results[i] == expected[i]);
      if (c.kind == XALLUMValueText) {
        EXPECT_EQ(std::u16string(keys.TextKey(i)),
                  lumgroup::ReadTextKey(results[i], XALString("A")).Std());
        XALUnicodeString value;
        lumgroup::ReadResultValue(results[i], XALString("A"), value);
        EXPECT_EQ(std::u16string(keys.Value(i)), value.Std());
        EXPECT_EQ(keys.StartsRun(i),
                  i == 1 || CompareResultsByAttribute(&results[i - 1], &results[i]) != 0);
      } else {
        EXPECT_EQ(keys.DateKey(i), lumgroup::ReadDateKey(results[i], XALString("A")));
      }
    }
  }
}

// With a collation: the comparator under a sort context with that collation
// and the sort agree, and the keys are the collation's.
TEST(SortResults, WithACollationGivesTheStableOrderOfTheComparator) {
  std::mt19937 random(13);
  for (const char* locale : {"fr", "de"}) {
    const lumgroup::Collation collation = lumgroup::Collation::Open(locale);
    ASSERT_TRUE(collation.Active());
    for (int size : {0, 2, 17, 300, 2000}) {
      SCOPED_TRACE(testing::Message() << locale << ", size " << size);
      auto entry = MakeEntry("A", XALLUMValueText);
      XALListValXALBaseUnknown_var results = RandomResults(random, size, XALLUMValueText);
      XALListValXALBaseUnknown_var expected = results;
      int attributed = 0;
      for (int i = 1; i <= results.Size(); ++i)
        if (XALVar<lumref::ResultObject>::Query(results[i].get())) ++attributed;

      lumgroup::SortContextScope context(*entry, &collation);
      expected.QuickSort(CompareResultsByAttribute);
      lumotest::ResetResultReads();
      lumgroup::ResultKeys keys;
      lumgroup::SortResults(results, XALString("A"), XALLUMValueText, &keys, false, &collation);
      EXPECT_EQ(lumotest::ResultReads(), attributed);
      EXPECT_EQ(keys.TextCollation(), &collation);

      ASSERT_EQ(results.Size(), expected.Size());
      for (int i = 1; i <= results.Size(); ++i) {
        ASSERT_TRUE(results[i] == expected[i]) << "position " << i;
        XALUnicodeString value;
        lumgroup::ReadResultValue(results[i], XALString("A"), value);
        EXPECT_EQ(std::u16string(keys.TextKey(i)), collation.TextKey(value.Std()));
        if (i > 1) {
          EXPECT_LE(CompareResultsByAttribute(&results[i - 1], &results[i]), 0);
        }
      }
    }
  }
}

// Many results: while few distinct values have been read, each value is kept
// once and numbered; once there are too many, every result keeps its own
// texts. Whichever way and wherever that happens, SortKeys gives the stable
// order of the keys (checked here against a stable sort of the host's own
// upper-cased texts, or of the collation's keys), each key and value, the run
// starts, and value numbers that tell values apart exactly.
TEST(SortKeys, KeepsItsOrderWhenTheValuesStopBeingNumbered) {
  struct Case {
    const char* name;
    int size;
    // The value index of result i; different indices are different values.
    int (*value)(int i);
  };
  const Case cases[] = {
      {"few values", 9000, [](int i) { return (i * 7919) % 3000; }},
      {"few values, then every one new", 9000,
       [](int i) { return i < 6000 ? (i * 7919) % 3000 : i; }},
      {"every value new", 6000, [](int i) { return 6000 - i; }},
      {"each value three times, past the most numbers kept", 210000,
       [](int i) { return static_cast<int>(i / 3 * 40503LL % 70000); }},
  };
  // Value index v: a word, in either letter case so that two values share a
  // key, some with an accent, U+0000 or a surrogate pair, some after a
  // beginning longer than the sort's prefixes, some empty.
  auto text = [](int v) {
    static const char16_t* const tails[] = {u"", u"\u00e9", u"\u0000", u"\U0001F600", u"z"};
    if (v % 13 == 0) return std::u16string();
    std::u16string t = v % 7 == 0 ? u"Shared beginning " : u"";
    t += v % 2 ? u"Word" : u"WORD";
    for (const char digit : std::to_string(v / 2)) t += static_cast<char16_t>(digit);
    t += tails[v / 2 % 5];
    return t;
  };
  const lumgroup::Collation french = lumgroup::Collation::Open("fr");
  ASSERT_TRUE(french.Active());
  for (const Case& c : cases) {
    // The collation's own keys, whatever the size: their prefixes are
    // primary weights read from the values.
    const lumgroup::ElementKeysFromScope anySize(0);
    const lumgroup::Collation frenchOwn = lumgroup::Collation::Open("fr");
    frenchOwn.ExpectKeys(1);
    ASSERT_TRUE(frenchOwn.OwnKeys());
    XALListValXALBaseUnknown_var results;
    std::vector<std::u16string> values;
    for (int i = 0; i < c.size; ++i) {
      values.push_back(text(c.value(i)));
      auto object = XALVar<lumref::ResultObject>::Adopt(lumotest::CountedResultObject::Create());
      object->SetAttribute("A", XALUnicodeString(values.back()));
      results.Append(XALBaseUnknown_var(object));
    }
    for (const lumgroup::Collation* collation : {static_cast<const lumgroup::Collation*>(nullptr),
                                                 &french, &frenchOwn}) {
      SCOPED_TRACE(testing::Message() << c.name << (collation ? ", French" : "")
                                      << (collation == &frenchOwn ? ", own keys" : ""));
      std::vector<XALUnicodeString> hostKeys;
      std::vector<std::u16string> expectedKeys;
      for (const std::u16string& v : values) {
        XALUnicodeString key(v);
        key.ToUpper();
        hostKeys.push_back(collation ? XALUnicodeString(collation->TextKey(v)) : key);
        expectedKeys.push_back(hostKeys.back().Std());
      }
      std::vector<int> order(values.size());
      for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
      std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return hostKeys[static_cast<std::size_t>(a)].SortCompare(
                   hostKeys[static_cast<std::size_t>(b)]) < 0;
      });

      lumgroup::ResultKeys keys;
      lumgroup::SortKeys(results, XALString("A"), XALLUMValueText, keys, true, collation);
      ASSERT_EQ(keys.Size(), c.size);
      std::vector<std::uint32_t> numberOf(values.size());
      int wrong = 0;
      for (int p = 1; p <= c.size; ++p) {
        const int source = order[static_cast<std::size_t>(p - 1)];
        const bool right =
            keys.Source(p) == source + 1 && keys.TextKey(p) == expectedKeys[source] &&
            keys.Value(p) == values[source] &&
            keys.StartsRun(p) ==
                (p == 1 || expectedKeys[order[p - 2]] != expectedKeys[source]);
        if (!right && ++wrong <= 3) ADD_FAILURE() << "position " << p;
        if (keys.HasValueNumbers()) numberOf[source] = keys.ValueNumber(p);
      }
      if (keys.HasValueNumbers()) {
        std::map<std::u16string, std::uint32_t> numbers;
        std::set<std::uint32_t> used;
        for (std::size_t i = 0; i < values.size(); ++i) {
          const auto [found, fresh] = numbers.emplace(values[i], numberOf[i]);
          if (fresh) EXPECT_TRUE(used.insert(numberOf[i]).second) << "one number, two values";
          else EXPECT_EQ(found->second, numberOf[i]) << "one value, two numbers";
        }
      }
      EXPECT_EQ(wrong, 0);
    }
  }
}

// Keys that are equal in their first units and differ only by trailing
// U+0000 units, or by length beyond the units the sort caches, in no order:
// the sort gives the comparator's stable order and tells each run apart.
TEST(SortResults, TellsRunsOfKeysThatDifferOnlyInTrailingZeroUnits) {
  const std::u16string values[] = {std::u16string(u"a\0", 2),
                                   u"A",
                                   std::u16string(u"\0", 1),
                                   u"",
                                   std::u16string(u"a\0", 2),
                                   std::u16string(u"\0\0", 2),
                                   u"a",
                                   u"ABCDEFGH",
                                   u"abcdefgh",
                                   u"ABCDEFG",
                                   std::u16string(u"abcdefgh\0", 9),
                                   u"abcd",
                                   std::u16string(u"\0", 1),
                                   u"ABCD"};
  auto entry = MakeEntry("A", XALLUMValueText);
  XALListValXALBaseUnknown_var results;
  for (const std::u16string& v : values) {
    auto object = XALVar<lumref::ResultObject>::Adopt(lumotest::CountedResultObject::Create());
    object->SetAttribute("A", XALUnicodeString(v));
    results.Append(XALBaseUnknown_var(object));
  }
  XALListValXALBaseUnknown_var expected = results;
  lumgroup::SortContextScope context(*entry);
  expected.QuickSort(CompareResultsByAttribute);
  lumgroup::ResultKeys keys;
  lumgroup::SortResults(results, XALString("A"), XALLUMValueText, &keys);
  ASSERT_EQ(results.Size(), expected.Size());
  int runs = 0;
  for (int i = 1; i <= results.Size(); ++i) {
    SCOPED_TRACE(testing::Message() << "position " << i);
    EXPECT_TRUE(results[i] == expected[i]);
    EXPECT_EQ(keys.StartsRun(i),
              i == 1 || CompareResultsByAttribute(&results[i - 1], &results[i]) != 0);
    runs += keys.StartsRun(i);
  }
  // "", "\0", "\0\0", "A", "A\0", "ABCD", "ABCDEFG", "ABCDEFGH", "ABCDEFGH\0".
  EXPECT_EQ(runs, 9);
}

// The sort is told its attribute and kind; a sort context set meanwhile, for
// the comparator's other callers, does not change its order.
TEST(SortResults, SortsByTheAttributeItIsGivenWhateverTheSortContext) {
  std::mt19937 random(7);
  for (short kind : {XALLUMValueText, XALLUMValueDate}) {
    SCOPED_TRACE(testing::Message() << "kind " << kind);
    XALListValXALBaseUnknown_var results = RandomResults(random, 200, kind);
    XALListValXALBaseUnknown_var expected = results;
    {
      auto byA = MakeEntry("A", kind);
      lumgroup::SortContextScope context(*byA);
      expected.QuickSort(CompareResultsByAttribute);
    }
    // Another attribute, which no result has, and the other kind.
    auto other = MakeEntry("B", kind == XALLUMValueText ? XALLUMValueDate : XALLUMValueText);
    lumgroup::SortContextScope context(*other);
    lumgroup::SortResults(results, XALString("A"), kind);
    ASSERT_EQ(results.Size(), expected.Size());
    for (int i = 1; i <= results.Size(); ++i)
      ASSERT_TRUE(results[i] == expected[i]) << "position " << i;
  }
}

TEST(SortResults, LeavesTheListAsItIsWithoutAKnownKind) {
  std::mt19937 random(3);
  for (short kind : {short{XALLUMValueUnset}, short{3}, short{-1}}) {
    SCOPED_TRACE(testing::Message() << "value kind " << kind);
    XALListValXALBaseUnknown_var results = RandomResults(random, 50, XALLUMValueText);
    const XALListValXALBaseUnknown_var before = results;
    lumotest::ResetResultReads();
    lumgroup::ResultKeys keys;
    lumgroup::SortResults(results, XALString("A"), kind, &keys);
    EXPECT_EQ(keys.Kind(), 0);
    EXPECT_EQ(lumotest::ResultReads(), 0);
    for (int i = 1; i <= results.Size(); ++i) EXPECT_TRUE(results[i] == before[i]);
  }
}

}  // namespace

// Values that stand in order, exactly backwards, or in order until some
// point (within the first values, which are numbered, just after them, or at
// the very end), with runs of values whose keys are equal (letter case, and
// with the collation a decomposed é and é): SortKeys gives the stable order
// of the keys, each key and value, and the run starts, with and without a
// collation, whether the values are kept or not and wherever the numbering
// stops.
TEST(SortKeys, ValuesInOrderOrNearlySoKeepTheStableOrderOfTheKeys) {
  const lumgroup::Collation french = lumgroup::Collation::Open("fr");
  ASSERT_TRUE(french.Active());
  // The collation's own keys, whatever the size.
  const lumgroup::Collation frenchOwn = [] {
    const lumgroup::ElementKeysFromScope anySize(0);
    lumgroup::Collation own = lumgroup::Collation::Open("fr");
    own.ExpectKeys(1);
    return own;
  }();
  ASSERT_TRUE(frenchOwn.OwnKeys());
  for (const lumgroup::Collation* collation :
       {static_cast<const lumgroup::Collation*>(nullptr), &french, &frenchOwn}) {
    auto keyOf = [collation](const std::u16string& v) {
      if (collation) return collation->TextKey(v);
      XALUnicodeString key(v);
      key.ToUpper();
      return key.Std();
    };
    // Ascending: each name in several spellings, some with equal keys, and
    // some names twice.
    std::vector<std::u16string> ascending;
    for (int i = 0; i < 3000; ++i) {
      std::u16string name = i % 2 ? u"Nom" : u"nom";
      for (const char digit : std::to_string(10000 + i)) name += static_cast<char16_t>(digit);
      ascending.push_back(name + u"e");
      if (i % 3 == 0) ascending.push_back(name + u"\u00e9");
      if (i % 3 == 0) ascending.push_back(name + u"e\u0301");
      if (i % 5 == 0) ascending.push_back(name + u"\u00e9");
      if (i % 7 == 0) ascending.push_back(name + u"E");
    }
    std::stable_sort(ascending.begin(), ascending.end(),
                     [&](const std::u16string& a, const std::u16string& b) {
                       return lumgroup::CompareTextKeys(keyOf(a), keyOf(b)) < 0;
                     });
    const std::vector<std::u16string> descending(ascending.rbegin(), ascending.rend());
    auto swapped = [](std::vector<std::u16string> v, std::size_t at) {
      std::swap(v[at], v[at + 1]);
      return v;
    };
    // In order up to its end, then values with keys equal to some before.
    std::vector<std::u16string> ascendingThenAgain = ascending;
    ascendingThenAgain.insert(ascendingThenAgain.end(), ascending.begin(),
                              ascending.begin() + static_cast<std::ptrdiff_t>(ascending.size() / 3));
    // In the order of their upper cases: with the collation, the names
    // ending in "\u00e9" stand a little late, and those starting with
    // "\u00c9" or "\u00d6" after all the others.
    std::vector<std::u16string> upperCaseOrder;
    for (const char16_t* start : {u"a", u"B", u"e", u"F", u"o", u"P", u"z", u"\u00c9", u"\u00d6"})
      for (const char16_t* end : {u"n", u"nus", u"n\u00e9"})
        for (int i = 0; i < 150; ++i)
          upperCaseOrder.push_back(start + (end + (u"-" + std::u16string(1, u'a' + i / 26) +
                                                   std::u16string(1, u'a' + i % 26))));
    std::stable_sort(upperCaseOrder.begin(), upperCaseOrder.end(),
                     [](const std::u16string& a, const std::u16string& b) {
                       XALUnicodeString ka(a);
                       XALUnicodeString kb(b);
                       ka.ToUpper();
                       kb.ToUpper();
                       return lumgroup::CompareTextKeys(ka.Std(), kb.Std()) < 0;
                     });
    const std::vector<std::u16string> upperCaseBackwards(upperCaseOrder.rbegin(),
                                                         upperCaseOrder.rend());
    // All alike in their first eight letters, or sixteen: the letters after
    // those tell every pair apart.
    auto sharing = [](const std::u16string& start) {
      std::vector<std::u16string> values;
      for (int i = 0; i < 2000; ++i) {
        std::u16string name = start;
        if (i % 2) name[0] = u'C';
        for (const char digit : std::to_string(10000 + i)) name += static_cast<char16_t>(digit);
        values.push_back(name);
      }
      return values;
    };
    const std::vector<std::u16string> sharedStart = sharing(u"commune-");
    const std::vector<std::u16string> sharedStartBackwards(sharedStart.rbegin(),
                                                           sharedStart.rend());
    const std::vector<std::u16string> sharedLongerStart = sharing(u"commune de saint-");
    const std::vector<std::u16string> sharedLongerStartBackwards(sharedLongerStart.rbegin(),
                                                                 sharedLongerStart.rend());
    std::vector<std::u16string> equal;
    for (int i = 0; i < 500; ++i) equal.push_back(i % 2 ? u"\u00e9t\u00e9" : u"\u00c9T\u00c9");
    const std::size_t n = ascending.size();
    struct Case {
      const char* name;
      std::vector<std::u16string> values;
    };
    const Case cases[] = {
        {"ascending", ascending},
        {"descending", descending},
        {"ascending, two swapped among the first", swapped(ascending, 2)},
        {"ascending, two swapped just past the first", swapped(ascending, 40)},
        {"ascending, two swapped in the middle", swapped(ascending, n / 2)},
        {"ascending, the last two swapped", swapped(ascending, n - 2)},
        {"descending, the last two swapped", swapped(descending, n - 2)},
        {"ascending, then its first third again", ascendingThenAgain},
        {"in the order of their upper cases", upperCaseOrder},
        {"backwards in the order of their upper cases", upperCaseBackwards},
        {"alike in their first eight letters", sharedStart},
        {"backwards, alike in their first eight letters", sharedStartBackwards},
        {"alike in their first sixteen letters", sharedLongerStart},
        {"backwards, alike in their first sixteen letters", sharedLongerStartBackwards},
        {"all keys equal", equal},
    };
    struct Limits {
      std::size_t few;
      std::size_t most;
    };
    for (const Case& c : cases) {
      XALListValXALBaseUnknown_var results;
      std::vector<std::u16string> keysOf;
      for (const std::u16string& v : c.values) {
        auto object = XALVar<lumref::ResultObject>::Adopt(lumref::ResultObject::Create());
        object->SetAttribute("A", XALUnicodeString(v));
        results.Append(XALBaseUnknown_var(object));
        keysOf.push_back(keyOf(v));
      }
      std::vector<int> order(keysOf.size());
      for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
      std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return lumgroup::CompareTextKeys(keysOf[static_cast<std::size_t>(a)],
                                         keysOf[static_cast<std::size_t>(b)]) < 0;
      });
      for (const Limits limits : {Limits{4, 8}, Limits{4096, 65536}}) {
        const lumgroup::DistinctLimitsScope distinct(limits.few, limits.most);
        for (const bool keepValues : {false, true}) {
          SCOPED_TRACE(testing::Message() << c.name << (collation ? ", French" : "")
                                          << (collation == &frenchOwn ? ", own keys" : "")
                                          << ", numbered up to " << limits.few
                                          << (keepValues ? ", values kept" : ""));
          lumgroup::ResultKeys keys;
          lumgroup::SortKeys(results, XALString("A"), XALLUMValueText, keys, keepValues,
                             collation);
          ASSERT_EQ(keys.Size(), results.Size());
          int wrong = 0;
          for (int p = 1; p <= keys.Size(); ++p) {
            const int source = order[static_cast<std::size_t>(p - 1)];
            const bool right =
                keys.Source(p) == source + 1 && keys.TextKey(p) == keysOf[source] &&
                (!keepValues || keys.Value(p) == c.values[source]) &&
                keys.StartsRun(p) == (p == 1 || keysOf[order[p - 2]] != keysOf[source]);
            if (!right && ++wrong <= 3) ADD_FAILURE() << "position " << p;
          }
          EXPECT_EQ(wrong, 0);
        }
      }
    }
  }
}

// Two values without a collation compare as their upper-cased texts do,
// whether they are ASCII, hold units below U+0100 that upper-case to another
// unit, to two ("\u00df") or beyond U+00FF ("\u00b5", "\u00ff"), hold units
// above it, or are one the other's prefix.
TEST(CompareUpperCased, AgreesWithTheKeysOfTheUpperCasedTexts) {
  std::mt19937 random(17);
  const std::u16string pieces[] = {u"a",      u"A",      u"z",      u"`",      u"{",
                                   u"@",      u"[",      u"\u00e9", u"\u00c9", u"\u00df",
                                   u"s",      u"SS",     u"\u00b5", u"\u039c", u"\u00ff",
                                   u"\u0178", u"\u00f7", u"\u00d7", u"\u0100", u"\u0131",
                                   std::u16string(u"\0", 1),       u"\U0001F600", u"ab",
                                   u"AB"};
  auto text = [&] {
    std::u16string t;
    const int length = std::uniform_int_distribution<int>(0, 5)(random);
    for (int i = 0; i < length; ++i)
      t += pieces[std::uniform_int_distribution<std::size_t>(0, std::size(pieces) - 1)(random)];
    return t;
  };
  for (int i = 0; i < 20000; ++i) {
    const std::u16string a = text();
    const std::u16string b = i % 3 ? text() : a + text();
    XALUnicodeString ka(a);
    XALUnicodeString kb(b);
    ka.ToUpper();
    kb.ToUpper();
    ASSERT_EQ(lumgroup::CompareUpperCased(a, b), lumgroup::CompareTextKeys(ka.Std(), kb.Std()))
        << "case " << i;
  }
}

// Text keys made per result: every unit below U+0100 (those beside a-z
// included) upper-cases as the host's ToUpper does, alone and among others,
// and a text that turns out to hold a unit above U+00FF only at its end, or
// at its start, goes through ToUpper whole.
TEST(SortKeys, UpperCasesEveryUnitBelowU0100AsTheHostDoes) {
  std::vector<std::u16string> values;
  // The same without the units whose upper case is above U+00FF: their keys
  // keep the prefixes narrow, eight units a byte each.
  std::vector<std::u16string> narrowValues;
  std::u16string all;
  for (char16_t unit = 0; unit < 0x100; ++unit) {
    values.push_back(std::u16string(1, unit) + u"`az{@AZ[");
    XALUnicodeString upper(values.back());
    upper.ToUpper();
    if (lumgroup::BelowU0100(upper.Std())) narrowValues.push_back(values.back());
    all += unit;
  }
  values.push_back(all);
  values.push_back(all + u"\u0100");
  values.push_back(u"\u0131" + all);  // dotless i
  values.push_back(u"abc\u0131");
  ASSERT_LT(narrowValues.size(), 256u);
  // Numbered only while there is at most one value: past the first, every
  // result keeps its own key. With the values kept, a key that upper-cases
  // one for one is made from its value.
  const lumgroup::DistinctLimitsScope distinct(1, 1);
  for (const std::vector<std::u16string>* set : {&values, &narrowValues}) {
    XALListValXALBaseUnknown_var results;
    for (const std::u16string& v : *set) {
      auto object = XALVar<lumref::ResultObject>::Adopt(lumref::ResultObject::Create());
      object->SetAttribute("A", XALUnicodeString(v));
      results.Append(XALBaseUnknown_var(object));
    }
    for (const bool keepValues : {false, true}) {
      lumgroup::ResultKeys keys;
      lumgroup::SortKeys(results, XALString("A"), XALLUMValueText, keys, keepValues);
      ASSERT_EQ(keys.Size(), results.Size());
      ASSERT_FALSE(keys.HasValueNumbers());
      for (int p = 1; p <= keys.Size(); ++p) {
        SCOPED_TRACE(testing::Message() << "position " << p << (keepValues ? ", values kept" : "")
                                        << (set == &narrowValues ? ", narrow keys" : ""));
        EXPECT_EQ(std::u16string(keys.TextKey(p)),
                  lumgroup::ReadTextKey(results[keys.Source(p)], XALString("A")).Std());
        const int order =
            p == 1 ? -1 : lumgroup::CompareTextKeys(keys.TextKey(p - 1), keys.TextKey(p));
        EXPECT_LE(order, 0);
        EXPECT_EQ(keys.StartsRun(p), order != 0);
      }
    }
  }
}

// Short texts upper-cased sixteen units at a time (and a word of four at a
// time, where the machine lacks the wide instructions): every unit below
// U+0100 at every place of texts of every length up to sixteen, the units
// past the end not zero, against the host's ToUpper. A text whose upper case
// is not its units upper-cased one for one below U+0100 is refused.
TEST(UpperShortNarrowText, UpperCasesAsTheHostDoesOrRefuses) {
  ASSERT_TRUE(lumgroup::NarrowUpperCase().latin1);  // else the texts never come here
  for (std::size_t size = 1; size <= 16; ++size) {
    for (std::size_t at = 0; at < size; ++at) {
      for (unsigned unit = 0; unit <= 0x100; ++unit) {
        // Sixteen readable units: the text, then units that must not count.
        std::u16string units(16, u'\u00ff');
        for (std::size_t i = 0; i < size; ++i) units[i] = static_cast<char16_t>(u'a' + i % 3);
        units[at] = static_cast<char16_t>(unit == 0x100 ? 0x0131 : unit);  // and one above U+00FF
        const std::u16string text = units.substr(0, size);
        XALUnicodeString upper(text);
        upper.ToUpper();
        const std::u16string& expected = upper.Std();
        // ("\u0131" upper-cases to "I", but is above U+00FF itself.)
        bool oneForOne = lumgroup::BelowU0100(text) && expected.size() == text.size() &&
                         lumgroup::BelowU0100(expected);
        for (std::size_t i = 0; oneForOne && i < text.size(); ++i) {
          XALUnicodeString alone(std::u16string(1, text[i]));
          alone.ToUpper();
          oneForOne = alone.Std() == std::u16string(1, expected[i]);
        }
        SCOPED_TRACE(testing::Message() << "unit " << unit << " at " << at << " of " << size);
        std::uint64_t first = 1;
        std::uint64_t second = 1;
        char16_t out[16] = {};
        ASSERT_EQ(lumgroup::UpperShortNarrowText(units.data(), size, first, second, out),
                  oneForOne);
        std::uint64_t words[4];
        std::memcpy(words, units.data(), sizeof words);
        for (std::size_t w = 0; w < 4; ++w) {
          const std::size_t have = size > 4 * w ? std::min<std::size_t>(size - 4 * w, 4) : 0;
          words[w] = have == 0 ? 0 : words[w] & (~std::uint64_t{0} >> (64 - 16 * have));
        }
        ASSERT_EQ(lumgroup::detail::UpperNarrowWords(words), oneForOne);
        if (!oneForOne) continue;
        EXPECT_EQ(first, lumgroup::NarrowTextPrefix(expected, 0));
        EXPECT_EQ(second, lumgroup::NarrowTextPrefix(expected, 8));
        const std::u16string padded = expected + std::u16string(16 - size, u'\0');
        EXPECT_EQ(std::u16string(out, 16), padded);
        EXPECT_EQ(std::memcmp(words, padded.data(), sizeof words), 0);
      }
    }
  }
}

// Values that share long beginnings and differ at any unit of the packed
// prefixes the sort compares: keys of units below U+0100 (packed a byte a
// unit), and keys with a unit above U+00FF ("\u00ff" upper-cases to U+0178;
// packed two bytes a unit), with U+0000 inside and at the end of keys. Cut
// at eight units or more, many values have few first prefixes.
TEST(SortKeys, OrdersKeysThatDifferAtAnyUnitOfTheirPrefixes) {
  struct Case {
    const char* name;
    std::u16string alphabet;
  };
  const Case cases[] = {
      {"units below U+0100", std::u16string(u"aAbZ-0\u00e9\u00df`{") + char16_t{0}},
      {"a unit above U+00FF", std::u16string(u"aAbZ-0\u00e9\u00ff") + char16_t{0}},
  };
  // From 65536 entries on the radix passes take wider digits.
  for (const Case& c : cases) {
    for (const auto& [count, shortest] : {std::pair{3000, 0}, {65536 + 7, 0}, {65536 + 7, 8}}) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << count << " values, cut at "
                                      << shortest << " units or more");
      std::mt19937 random(23);
      auto unit = [&] {
        return c.alphabet[std::uniform_int_distribution<std::size_t>(0, c.alphabet.size() - 1)(
            random)];
      };
      std::vector<std::u16string> bases;
      for (int b = 0; b < 6; ++b) {
        std::u16string base;
        for (int i = 0; i < 17; ++i) base += unit();
        bases.push_back(base);
      }
      std::vector<std::u16string> values;
      for (int i = 0; i < count; ++i) {
        std::u16string v = bases[static_cast<std::size_t>(i) % bases.size()];
        v.resize(std::uniform_int_distribution<std::size_t>(shortest, v.size())(random));
        const int tail = std::uniform_int_distribution<int>(0, 3)(random);
        for (int t = 0; t < tail; ++t) v += unit();
        values.push_back(v);
      }
      XALListValXALBaseUnknown_var results;
      std::vector<std::u16string> keysOf;
      for (const std::u16string& v : values) {
        auto object = XALVar<lumref::ResultObject>::Adopt(lumref::ResultObject::Create());
        object->SetAttribute("A", XALUnicodeString(v));
        results.Append(XALBaseUnknown_var(object));
        XALUnicodeString key(v);
        key.ToUpper();
        keysOf.push_back(key.Std());
      }
      std::vector<int> order(values.size());
      for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
      std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return lumgroup::CompareTextKeys(keysOf[static_cast<std::size_t>(a)],
                                         keysOf[static_cast<std::size_t>(b)]) < 0;
      });
      const lumgroup::DistinctLimitsScope distinct(4, 8);
      // With the values kept, the keys that upper-case one for one are read
      // from the values.
      for (const bool keepValues : {false, true}) {
        SCOPED_TRACE(keepValues ? "values kept" : "keys alone");
        lumgroup::ResultKeys keys;
        lumgroup::SortKeys(results, XALString("A"), XALLUMValueText, keys, keepValues);
        ASSERT_EQ(keys.Size(), results.Size());
        int wrong = 0;
        for (int p = 1; p <= keys.Size(); ++p) {
          const int source = order[static_cast<std::size_t>(p - 1)];
          const bool right =
              keys.Source(p) == source + 1 &&
              keys.StartsRun(p) == (p == 1 || keysOf[order[p - 2]] != keysOf[source]);
          if (!right && ++wrong <= 3) ADD_FAILURE() << "position " << p;
        }
        EXPECT_EQ(wrong, 0);
      }
    }
  }
}
