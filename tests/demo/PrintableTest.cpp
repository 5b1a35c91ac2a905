// The printing rule every foreign text passes, and the plain reading of
// command lines with their length limits.
#include <gtest/gtest.h>

#include <sstream>

#include "tools/compass-demo/LineSource.h"
#include "tools/compass-demo/Printable.h"

namespace compassdemo {
namespace {

// Compares both the escaped form and a second pass over it. A control becomes a backslash, an x
// and two hex digits, and a bad UTF-8 sequence gives one U+FFFD per byte, not one per sequence:
// the three bytes ED A0 80 come out as three replacements.
TEST(PrintableTest, ControlsShowTheirCodeAndBadBytesShowAsReplacement) {
  struct Case {
    // A std::string, so that the case built with an explicit length of 3 keeps its zero byte; a
    // plain literal would end there.
    std::string text;
    const char* shown;
  };
  const Case cases[] = {
      {"plain ASCII", "plain ASCII"},
      {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x94\xA7", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x94\xA7"},
      {"\x1B[2Jcleared", "\\x1B[2Jcleared"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"bell\x07 tab\t del\x7F", "bell\\x07 tab\\x09 del\\x7F"},
      {"line\nbreak\r", "line\\x0Abreak\\x0D"},
      // U+0085 and U+009B are C1 controls, written in two bytes.
      {"next\xC2\x85line csi\xC2\x9B", "next\\x85line csi\\x9B"},
      {"\xC2\xA0", "\xC2\xA0"},
      {"caf\xE9", "caf\xEF\xBF\xBD"},
      {"\x80", "\xEF\xBF\xBD"},
      // An overlong '/', a UTF-16 surrogate, past U+10FFFF, cut short.
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(Printable(c.text), c.shown);
    // What is shown shows the same again.
    EXPECT_EQ(Printable(Printable(c.text)), Printable(c.text));
  }
  // With true as second argument the line feed stays as it is, while the escape character is still
  // shown as its code.
  EXPECT_EQ(Printable("two\nlines\x1B", true), "two\nlines\\x1B");
}

TEST(PrintableTest, PlainLinesKeepTheirBoundsAndReportWhatTheySkipped) {
  using R = LineSource::Result;
  const std::string longest(kMaxCommandLine, 'a');
  // Puts the limit on both sides: a line of exactly kMaxCommandLine characters is read, and one
  // more character makes it TooLong. The last line has no line feed and still counts as a line.
  std::istringstream in("first\r\n\n" + longest + "\n" + longest + "b\nlast");
  std::unique_ptr<LineSource> lines = PlainLines(in);
  EXPECT_FALSE(lines->Interactive());
  struct Expect {
    R result;
    std::string line;
  };
  const Expect expected[] = {{R::Line, "first"}, {R::Line, ""},  {R::Line, longest},
                             {R::TooLong, ""},   {R::Line, "last"}, {R::End, ""}};
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.line.substr(0, 10));
    // The old content shows that Next empties the string for a blank or overlong line instead of
    // leaving it alone.
    std::string line = "stale";
    EXPECT_EQ(lines->Next(line), e.result);
    if (e.result != R::End) {
      EXPECT_EQ(line, e.line);
    }
  }
}

TEST(PrintableTest, ALineWithoutEndStopsTheInputInsteadOfFillingMemory) {
  // One byte over the skipping limit and no line feed, so the reader has to give up with Failed
  // rather than report TooLong and go on. The message then arrives in the line argument.
  std::istringstream in("legend\n" + std::string(kMaxSkippedLine + 1, '\0'));
  std::unique_ptr<LineSource> lines = PlainLines(in);
  std::string line;
  EXPECT_EQ(lines->Next(line), LineSource::Result::Line);
  EXPECT_EQ(lines->Next(line), LineSource::Result::Failed);
  EXPECT_EQ(line, "standard input holds a line of more than 1048576 bytes");
}

}  // namespace
}  // namespace compassdemo
