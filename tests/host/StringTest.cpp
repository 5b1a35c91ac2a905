// Narrow and Unicode text: case mapping, conversions, order, slicing,
// search, hashing and numbers.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "host/XALString.h"
#include "host/XALUnicodeString.h"

namespace {

// Turns wide text back into UTF-8 bytes, so that one narrow literal can serve as the expected
// value for both string types. Each check that uses it therefore relies on ConvertToChar as well
// as on the method under test.
std::string Narrow(const XALUnicodeString& s) { return s.ConvertToChar().Std(); }

// ------------------------------------------------------------ case mapping

TEST(StringCase, ToUpperUsesFullMappingOnBothTypes) {
  struct Case {
    const char* in;
    const char* out;
  };
  // A literal that goes on with a hex digit after a \x escape is split in two: written as one,
  // "\xFFb" would be read as a single escape and the letter b would be lost.
  const Case cases[] = {
      {"", ""},
      {"abc xyz 0-9_!", "ABC XYZ 0-9_!"},
      {"straße", "STRASSE"},
      {"é", "É"},
      {"Ünïcode mix", "ÜNÏCODE MIX"},
      {"ﬁle", "FILE"},                     // ligature expands to two letters
      {"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80"},  // U+10428 -> U+10400, a surrogate pair
      {"ǆ", "Ǆ"},
      {"a\xFF" "b", "A\xEF\xBF\xBD" "B"},  // invalid byte -> U+FFFD
      {"ab\xC3", "AB\xEF\xBF\xBD"},        // truncated sequence at the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    XALString narrow(c.in);
    narrow.ToUpper();
    EXPECT_EQ(narrow.Std(), c.out);

    // Built from the raw input again, not from the narrow result, so a fault in one type's mapping
    // can't hide or cause one in the other's.
    XALUnicodeString wide(c.in);
    wide.ToUpper();
    EXPECT_EQ(Narrow(wide), c.out);
  }
}

// Upper-casing may lengthen the text, as "straße" with 6 units becomes "STRASSE" with 7. A second
// pass must then find nothing left to change.
TEST(StringCase, ToUpperIsIdempotent) {
  for (const char* text : {"straße", "plain", "élan vital"}) {
    SCOPED_TRACE(text);
    XALUnicodeString once(text);
    once.ToUpper();
    // The copy has to be independent of its source. If both shared one buffer, the second ToUpper
    // would change them together and the comparison would prove nothing.
    XALUnicodeString twice(once);
    twice.ToUpper();
    EXPECT_EQ(once, twice);
  }
}

// ------------------------------------------------------------- conversions

TEST(StringConversion, Utf8RoundTripsThroughUtf16) {
  struct Case {
    const char* utf8;
    int units;  // UTF-16 length
  };
  // Units differ from bytes: "café" is 5 bytes but 4 units, the three Japanese characters are 9
  // bytes but 3 units, and the last text is 6 bytes but 4 units.
  const Case cases[] = {
      {"", 0},
      {"ascii", 5},
      {"café", 4},
      {"日本語", 3},
      {"a\xF0\x9F\x98\x80z", 4},  // U+1F600 takes two units
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    XALUnicodeString wide(c.utf8);
    EXPECT_EQ(wide.GetLengthInChar(), c.units);
    EXPECT_EQ(Narrow(wide), c.utf8);
    // Building from a C string and building from an XALString must decode to the same text.
    EXPECT_EQ(XALUnicodeString(XALString(c.utf8)), wide);
  }
}

TEST(StringConversion, InvalidTextBecomesReplacementCharacter) {
  struct Case {
    std::string in;
    std::u16string units;
  };
  // The number of replacements follows how far a sequence is valid. 0xC0 can't start one, so it
  // and the stray 0xAF count separately. 0xED doesn't allow 0xA0 after it, so each of the three
  // bytes is replaced alone. 0xE2 0x82 is a correct beginning that merely stops early, so both
  // bytes together give one U+FFFD.
  const Case cases[] = {
      {"\xC0\xAF", u"\uFFFD\uFFFD"},        // overlong '/'
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {"x\xE2\x82", u"x\uFFFD"},            // cut off at the end
      {"\x80", u"\uFFFD"},                  // stray continuation byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    XALUnicodeString wide(XALString(c.in.data(), static_cast<int>(c.in.size())));
    EXPECT_EQ(wide.Std(), c.units);
  }
  // A lone surrogate in UTF-16 gives U+FFFD in UTF-8.
  XALUnicodeString lone(std::u16string(u"a") + char16_t(0xD800) + u"b");
  EXPECT_EQ(Narrow(lone), "a\xEF\xBF\xBD" "b");
}

TEST(StringConversion, NullAndLengthConstruction) {
  // A null pointer reads as empty text. The cast gives the null a type, so that the constructor
  // taking a C string is the one chosen.
  EXPECT_EQ(XALString(static_cast<const char*>(nullptr)).GetLengthInChar(), 0);
  EXPECT_EQ(XALUnicodeString(static_cast<const char*>(nullptr)).GetLengthInChar(), 0);
  EXPECT_EQ(XALString("abcdef", 3).Std(), "abc");
  // A negative length gives empty text; it doesn't mean "up to the terminator". Below, a null
  // pointer gives empty text even when a positive length comes with it.
  EXPECT_EQ(XALString("abc", -1).Std(), "");
  EXPECT_EQ(XALString(nullptr, 4).Std(), "");
  EXPECT_EQ(XALUnicodeString(u"abcdef", 2).Std(), u"ab");
  EXPECT_EQ(XALUnicodeString(nullptr, 2).Std(), u"");
  // The explicit 3 keeps the zero byte and the b. With a length given, XALString must count past
  // the zero too, giving 3 and not 1.
  std::string embedded("a\0b", 3);
  EXPECT_EQ(XALString(embedded.data(), 3).GetLengthInChar(), 3);
}

TEST(StringConversion, AppendAndOperators) {
  XALString a("ab");
  a += XALString("cd");
  a.Append("e");
  EXPECT_EQ(a.Std(), "abcde");
  EXPECT_EQ((XALString("x") + XALString("y")).Std(), "xy");
  EXPECT_TRUE(XALString("x") != XALString("y"));

  XALUnicodeString w("é");
  w += XALUnicodeString("t");
  w.Append(XALUnicodeString("é"));
  EXPECT_EQ(Narrow(w), "été");
  EXPECT_EQ(XALUnicodeString("a") + XALUnicodeString("b"), XALUnicodeString("ab"));
  EXPECT_NE(XALUnicodeString("a"), XALUnicodeString("A"));
}

// ------------------------------------------------------------------- order

TEST(StringOrder, SortCompareIsByCodePoint) {
  struct Case {
    const char* a;
    const char* b;
    // The exact result expected, -1, 0 or 1; a larger difference of the same sign would fail.
    int sign;
  };
  const Case cases[] = {
      {"", "", 0},
      {"", "a", -1},
      {"a", "ab", -1},
      {"abc", "abd", -1},
      {"Z", "a", -1},       // upper-case letters come first
      {"z", "é", -1},       // U+007A < U+00E9
      {"é", "\xEF\xBF\xBF", -1},  // U+00E9 < U+FFFF
      // U+FFFF against U+10000: in UTF-16 the second starts with the unit
      // 0xD800, which is smaller than 0xFFFF, yet its code point is larger.
      {"\xEF\xBF\xBF", "\xF0\x90\x80\x80", -1},
      {"\xEE\x80\x80", "\xF0\x9F\x98\x80", -1},  // U+E000 < U+1F600
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x81", -1},
      {"same", "same", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    // UTF-8 bytes sort like code points only when compared as unsigned. As signed chars, the first
    // byte of "é" (0xC3) would be negative and sort before "z".
    EXPECT_EQ(XALString(c.a).SortCompare(XALString(c.b)), c.sign);
    // Swapping the operands must negate the result, and equal texts must stay at 0.
    EXPECT_EQ(XALString(c.b).SortCompare(XALString(c.a)), -c.sign);
    EXPECT_EQ(XALUnicodeString(c.a).SortCompare(XALUnicodeString(c.b)), c.sign);
    EXPECT_EQ(XALUnicodeString(c.b).SortCompare(XALUnicodeString(c.a)), -c.sign);
    EXPECT_EQ(XALUnicodeString(c.a).Compare(XALUnicodeString(c.b)), c.sign);
    // For the narrow Compare only equality is pinned down here, not the sign; the wide Compare
    // must give the code point order.
    EXPECT_EQ(XALString(c.a).Compare(XALString(c.b)) == 0, c.sign == 0);
  }
}

TEST(StringOrder, UnicodeOrderMatchesUtf32Order) {
  // Texts whose UTF-16 unit order differs from their code point order; the
  // order by code point is read off their UTF-32 form.
  const std::vector<std::u32string> texts = {U"\uFFFF", U"\U00010000", U"\uE000", U"\uD7FF",
                                             U"a\U0010FFFF", U"a\uFFFD", U"\U0001F600x", U""};
  // Encodes without checking for surrogate code points, so the texts above must hold none; U+D7FF
  // and U+E000 are the neighbours of that range. Above 0xFFFF it writes a pair: U+1F600 less
  // 0x10000 is 0xF600, whose upper bits 0x3D give 0xD83D and whose low ten bits 0x200 give 0xDE00.
  auto toUtf16 = [](const std::u32string& s) {
    std::u16string out;
    for (char32_t c : s) {
      if (c < 0x10000) {
        out += static_cast<char16_t>(c);
      } else {
        out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      }
    }
    return out;
  };
  for (const auto& a : texts) {
    for (const auto& b : texts) {
      // Gives 1, 0 or -1 from the UTF-32 comparison. The loops take each pair in both orders and
      // each text against itself.
      const int expected = (a > b) - (a < b);
      EXPECT_EQ(XALUnicodeString(toUtf16(a)).SortCompare(XALUnicodeString(toUtf16(b))), expected);
    }
  }
}

// ----------------------------------------------------------------- slicing

TEST(StringSlice, SubStringClampsToTheText) {
  struct Case {
    int start;
    int length;
    const char* out;
  };
  // Only the end is clamped. A negative start gives empty text instead of moving to 0, so {-1, 3}
  // is "" and not "he". With {1, INT_MAX} the sum of start and length doesn't fit an int, yet the
  // four remaining characters must come back.
  const Case cases[] = {
      {0, 5, "hello"}, {1, 3, "ell"},      {3, 100, "lo"},     {4, 1, "o"},
      {5, 1, ""},      {6, 1, ""},         {-1, 3, ""},        {2, -1, ""},
      {0, 0, ""},      {INT_MAX, INT_MAX, ""}, {1, INT_MAX, "ello"}, {INT_MIN, 2, ""},
  };
  const XALString narrow("hello");
  const XALUnicodeString wide("hello");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + "," + std::to_string(c.length));
    EXPECT_EQ(narrow.SubString(c.start, c.length).Std(), c.out);
    EXPECT_EQ(Narrow(wide.SubString(c.start, c.length)), c.out);
  }
  EXPECT_EQ(XALString().SubString(0, 1).GetLengthInChar(), 0);
}

// ------------------------------------------------------------------ search

TEST(StringSearch, FindsPositionOrMinusOne) {
  struct Case {
    const char* text;
    const char* needle;
    // Counted in bytes for the narrow type and in units for the wide one. The rows with a start
    // other than 0 use ASCII text, where both agree.
    int start;
    // 0 matches case exactly, 1 ignores it.
    int mode;
    int narrowAt;  // bytes
    int wideAt;    // UTF-16 units
  };
  // A negative start searches from 0, and an empty needle is found at the start itself unless that
  // lies beyond the text. The two positions part after non-ASCII text: before "ÉTÉ" stand 6 bytes
  // but 5 units, and before the final y 5 bytes but 3 units.
  const Case cases[] = {
      {"Hello World", "World", 0, 0, 6, 6},
      {"Hello World", "world", 0, 0, -1, -1},
      {"Hello World", "world", 0, 1, 6, 6},
      {"Hello World", "WORLD", 7, 1, -1, -1},
      {"aaa", "a", 1, 0, 1, 1},
      {"aaa", "a", 3, 0, -1, -1},
      {"abc", "", 2, 0, 2, 2},
      {"abc", "", 4, 0, -1, -1},
      {"abc", "a", -5, 0, 0, 0},
      {"ab", "abc", 0, 1, -1, -1},
      {"", "a", 0, 1, -1, -1},
      {"Café ÉTÉ", "été", 0, 1, 6, 5},
      {"x\xF0\x9F\x98\x80y", "Y", 0, 1, 5, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.needle + " mode " + std::to_string(c.mode));
    EXPECT_EQ(XALString(c.text).SearchSubString(XALString(c.needle), c.start, c.mode),
              c.narrowAt);
    EXPECT_EQ(
        XALUnicodeString(c.text).SearchSubString(XALUnicodeString(c.needle), c.start, c.mode),
        c.wideAt);
  }
}

// ----------------------------------------------------------------- hashing

TEST(StringHash, EqualTextsHashEquallyAndKeysSpread) {
  // The two equal texts come from different buffers, so a hash of the address instead of the
  // content would fail.
  EXPECT_EQ(XALString("key").ComputeHashKey(), XALString(std::string("key").c_str()).ComputeHashKey());
  EXPECT_EQ(XALUnicodeString("ké").ComputeHashKey(), XALUnicodeString("ké").ComputeHashKey());

  constexpr int kKeys = 20000;
  constexpr int kBuckets = 64;
  std::set<unsigned> narrowHashes;
  std::set<unsigned> wideHashes;
  std::vector<int> buckets(kBuckets, 0);
  for (int i = 0; i < kKeys; ++i) {
    const std::string text = "Result-" + std::to_string(i);
    const unsigned h = XALString(text.c_str()).ComputeHashKey();
    narrowHashes.insert(h);
    wideHashes.insert(XALUnicodeString(text.c_str()).ComputeHashKey());
    // With 64 buckets the remainder is the low six bits of the hash, so those bits alone must
    // spread well.
    ++buckets[h % kBuckets];
  }
  // Near-sequential names must not pile up: few collisions, even buckets.
  EXPECT_GE(narrowHashes.size(), kKeys - 5u);
  // At most five of the 20000 keys may be lost to collisions.
  EXPECT_GE(wideHashes.size(), kKeys - 5u);
  for (int count : buckets) {
    // The even share is 20000 / 64 = 312 in whole numbers, so each bucket must hold more than 156
    // and fewer than 624 keys.
    EXPECT_GT(count, kKeys / kBuckets / 2);
    EXPECT_LT(count, kKeys / kBuckets * 2);
  }
}

// ----------------------------------------------------------------- numbers

TEST(StringNumber, ConvertToNumReadsWholeDecimalText) {
  struct Case {
    const char* text;
    bool reads;
    int value;
  };
  // Blanks around the number and one sign are accepted; anything else left over refuses the whole
  // text. INT_MIN has a magnitude one above INT_MAX, so reading the digits as a positive int and
  // negating afterwards would not do.
  const Case cases[] = {
      {"42", true, 42},
      {"  -17 ", true, -17},
      {"+5", true, 5},
      {"0007", true, 7},
      {"-0", true, 0},
      {"2147483647", true, INT_MAX},
      {"-2147483648", true, INT_MIN},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999999999999", false, 0},
      {"", false, 0},
      {"   ", false, 0},
      {"-", false, 0},
      {"+-1", false, 0},
      {"12a", false, 0},
      {"1 2", false, 0},
      {"0x10", false, 0},
      {"1.5", false, 0},
      {"\xD9\xA3", false, 0},  // ARABIC-INDIC DIGIT THREE is not a decimal digit here
  };
  // Differs from each value in the table and from 0, so a destination written to on failure shows
  // up.
  const int preset = -12345;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const int expected = c.reads ? c.value : preset;
    int narrow = preset;
    // Returns 1 for a number read and 0 for a refusal, which must leave the destination untouched.
    EXPECT_EQ(XALString(c.text).ConvertToNum(&narrow, "%d"), c.reads ? 1 : 0);
    EXPECT_EQ(narrow, expected);
    int wide = preset;
    EXPECT_EQ(XALUnicodeString(c.text).ConvertToNum(&wide, "%d"), c.reads ? 1 : 0);
    EXPECT_EQ(wide, expected);
  }
}

TEST(StringNumber, ConvertToNumReads64BitsWithLd) {
  struct Case {
    const char* text;
    bool reads;
    std::int64_t value;
  };
  // The limits are tried on both sides. 18446744073709551616 is 2^64, which would wrap round to 0
  // in an unchecked 64-bit sum and pass for a valid number.
  const Case cases[] = {
      {"5000000000", true, 5000000000LL},
      {"9223372036854775807", true, INT64_MAX},
      {"-9223372036854775808", true, INT64_MIN},
      {"9223372036854775808", false, 0},
      {"-9223372036854775809", false, 0},
      {"18446744073709551616", false, 0},
      {" 12 ", true, 12},
      {"12 x", false, 0},
  };
  const std::int64_t preset = 77;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::int64_t narrow = preset;
    EXPECT_EQ(XALString(c.text).ConvertToNum(&narrow, "%ld"), c.reads ? 1 : 0);
    EXPECT_EQ(narrow, c.reads ? c.value : preset);
    std::int64_t wide = preset;
    EXPECT_EQ(XALUnicodeString(c.text).ConvertToNum(&wide, "%ld"), c.reads ? 1 : 0);
    EXPECT_EQ(wide, c.reads ? c.value : preset);
  }
}

TEST(StringNumber, FormatDecidesRangeAndUnknownFormatsFail) {
  int small = 3;
  // A 64-bit reading still has to fit an int destination.
  EXPECT_EQ(XALString("5000000000").ConvertToNum(&small, "%ld"), 0);
  // Cutting the value down to 32 bits would have left 705032704 here.
  EXPECT_EQ(small, 3);
  std::int64_t big = 4;
  // "%d" into a 64-bit destination reads only the 32-bit range.
  EXPECT_EQ(XALString("5000000000").ConvertToNum(&big, "%d"), 0);
  EXPECT_EQ(big, 4);
  EXPECT_EQ(XALString("17").ConvertToNum(&big, "%d"), 1);
  EXPECT_EQ(big, 17);
  // "17" is valid hexadecimal too, so it is the format that is refused, not the text.
  EXPECT_EQ(XALString("17").ConvertToNum(&small, "%x"), 0);
  EXPECT_EQ(small, 3);
  EXPECT_EQ(XALString("17").ConvertToNum(static_cast<int*>(nullptr), "%d"), 0);
}

TEST(StringNumber, BuildFromNumWritesDecimalThatReadsBack) {
  const std::int64_t values[] = {0, -1, 42, INT_MIN, INT_MAX, INT64_MIN, INT64_MAX};
  for (std::int64_t v : values) {
    SCOPED_TRACE(v);
    // Starts with text in place, to show that BuildFromNum replaces it and doesn't append.
    XALString narrow("old text");
    narrow.BuildFromNum(v, "%ld");
    EXPECT_EQ(narrow.Std(), std::to_string(v));
    std::int64_t back = 0;
    // The return value matters for v = 0, where back would hold the expected number even if
    // nothing had been written.
    EXPECT_EQ(narrow.ConvertToNum(&back, "%ld"), 1);
    EXPECT_EQ(back, v);

    XALUnicodeString wide("old");
    wide.BuildFromNum(v, "%ld");
    EXPECT_EQ(Narrow(wide), std::to_string(v));
  }
  XALString fromInt;
  fromInt.BuildFromNum(-305, "%d");
  EXPECT_EQ(fromInt.Std(), "-305");
}

}  // namespace
