// The host's diagnostics: every line, whatever text it quotes, reaches the
// sink and standard error printable, as one line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/XALDiagnostic.h"
#include "reference/host/XALHostControl.h"
#include "tests/support/CatalogFixture.h"

namespace {

struct PrintableCase {
  const char* name;
  std::string text;
  std::string shown;
};

const std::vector<PrintableCase>& PrintableCases() {
  static const std::vector<PrintableCase> cases = {
      {"plain text", "catalog: 3 lines", "catalog: 3 lines"},
      {"terminal escapes", "fr\x1b[2J\x1b]0;x\x07", "fr\\x1B[2J\\x1B]0;x\\x07"},
      {"a line end forging a second line", "a\nLUMOrvexCompass: forged",
       "a\\x0ALUMOrvexCompass: forged"},
      {"a carriage return and a tab", "a\rb\tc", "a\\x0Db\\x09c"},
      {"a NUL inside", std::string("a\0b", 3), "a\\x00b"},
      {"DEL and C1 controls", "\x7f \xc2\x85 \xc2\x9b", "\\x7F \\x85 \\x9B"},
      {"bytes that are not UTF-8", "\xff\xc3(\xed\xa0\x80",
       "\xef\xbf\xbd\xef\xbf\xbd(\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
      {"other scripts stay", "stra\xc3\x9f" "e \xe2\x82\xac \xf0\x9d\x94\xb8",
       "stra\xc3\x9f" "e \xe2\x82\xac \xf0\x9d\x94\xb8"},
  };
  return cases;
}

TEST(DiagnosticsTest, TheSinkReceivesEachLinePrintable) {
  for (const PrintableCase& c : PrintableCases()) {
    SCOPED_TRACE(c.name);
    lumotest::ErrorCapture errors;
    xalhost::ReportError("host: " + c.text);
    XALReportDiagnostic(XALString(c.text.data(), static_cast<int>(c.text.size())));
    ASSERT_EQ(errors.Lines().size(), 2u);
    EXPECT_EQ(errors.Lines()[0], "host: " + c.shown);
    // A host string ends at a NUL.
    const std::string viaPlugin = c.text.find('\0') == std::string::npos ? c.shown : "a";
    EXPECT_EQ(errors.Lines()[1], viaPlugin);
    // Printing again changes nothing.
    EXPECT_EQ(xalhost::Printable(c.shown), c.shown);
  }
}

TEST(DiagnosticsTest, StandardErrorReceivesEachLinePrintable) {
  xalhost::SetErrorSink({});
  for (const PrintableCase& c : PrintableCases()) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStderr();
    xalhost::ReportError(c.text);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.shown + "\n");
  }
}

}  // namespace
