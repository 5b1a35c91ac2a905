// How the plug-in's diagnostics quote a text of its configuration: whole
// when short, else its start and its length, never a character cut in two.
#include <gtest/gtest.h>

#include <string>

#include "registration/QuotedText.h"

namespace {

TEST(QuotedTextTest, QuotesShortTextsWholeAndLongOnesShortened) {
  const std::string e = "\xc3\xa9";            // two bytes
  const std::string clef = "\xf0\x9d\x84\x9e";  // four bytes
  struct Case {
    const char* name;
    std::string text;
    std::string quoted;
  };
  const Case cases[] = {
      {"empty", "", "\"\""},
      {"short", "fr_FR", "\"fr_FR\""},
      {"exactly the most", std::string(200, 'a'), "\"" + std::string(200, 'a') + "\""},
      {"one byte more", std::string(201, 'a'),
       "\"" + std::string(200, 'a') + "...\" (201 bytes)"},
      {"a two-byte character across the cut", std::string(199, 'a') + e + "zz",
       "\"" + std::string(199, 'a') + "...\" (203 bytes)"},
      {"a two-byte character ending at the cut", std::string(198, 'a') + e + "zz",
       "\"" + std::string(198, 'a') + e + "...\" (202 bytes)"},
      {"a four-byte character across the cut", std::string(197, 'a') + clef + "z",
       "\"" + std::string(197, 'a') + "...\" (202 bytes)"},
      {"continuation bytes alone", std::string(300, '\x80'),
       "\"" + std::string(197, '\x80') + "...\" (300 bytes)"},
      {"10 MB", std::string(10 << 20, 'x'),
       "\"" + std::string(200, 'x') + "...\" (10485760 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lumo::QuotedText(c.text), c.quoted);
  }
}

}  // namespace
