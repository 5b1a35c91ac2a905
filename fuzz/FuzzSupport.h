// What every fuzz target shares: a failed check aborts the run (libFuzzer
// keeps the input), a temporary catalog folder for the process, the host's
// diagnostics kept off the terminal, a bubble view with one decoration, and
// the rule that an input ends with no live component.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/LUMOrvexBubble.h"
#include "host/XALVar.h"
#include "reference/bubble/LUMBubbleReference.h"
#include "tests/support/recorders/BubbleRecorders.h"
#include "tests/support/common/Text.h"

namespace lumfuzz {

/// Prints "fuzz check failed: <what>" with the place and aborts.
[[noreturn]] void Fail(const char* file, int line, const std::string& what);

#define LUMFUZZ_CHECK(condition, what)                             \
  do {                                                             \
    if (!(condition)) ::lumfuzz::Fail(__FILE__, __LINE__, (what)); \
  } while (0)

using lumosupport::Utf8;

/// UTF-8 bytes as a Unicode string; a zero byte gives U+0000 and does not
/// end the text.
XALUnicodeString FromUtf8(std::string_view bytes);

/// A folder of the process, made on first use and deleted at exit, set as
/// the host's catalog folder with the language "en".
const std::string& CatalogFolder();
/// Writes `<CatalogFolder()>/en/<name>.msg` and drops the host's loaded
/// catalogs, so the next load reads the file; bytes equal to the last ones
/// written for the name leave the file and the loaded catalogs as they are.
void WriteCatalog(const std::string& name, std::string_view bytes);

/// Deletes `<CatalogFolder()>/en/<name>.msg` if it is there and drops the
/// host's loaded catalogs.
void RemoveCatalog(const std::string& name);

/// The catalog line `key = "text"` with every character the format gives a
/// meaning to escaped, so that the message's text is exactly `text`; with
/// `placeholders` the braces are left as they are, so that {1} ... take
/// parameters.
std::string CatalogLine(const std::string& key, std::string_view text, bool placeholders = false);

/// Collects the host's diagnostic lines instead of printing them, for its
/// lifetime.
class QuietDiagnostics {
 public:
  QuietDiagnostics();
  ~QuietDiagnostics();
  QuietDiagnostics(const QuietDiagnostics&) = delete;
  QuietDiagnostics& operator=(const QuietDiagnostics&) = delete;
  const std::vector<std::string>& Lines() const;
};

/// A bubble view, installed as the global one, whose current decoration is a
/// new lumotest::RecordingDeco; the previous view comes back at destruction.
class Bubble {
 public:
  Bubble();
  ~Bubble();
  Bubble(const Bubble&) = delete;
  Bubble& operator=(const Bubble&) = delete;

  lumotest::RecordingDeco& Deco() const { return *_deco; }
  XALLUMBubbleView& View() { return _view; }

 private:
  XALLUMBubbleView _view;
  lumref::BubbleViewScope _showing{&_view};
  XALVar<lumotest::RecordingDeco> _deco;
};

/// A built-in legend entry: its label's catalog key, attribute code and
/// compass mode.
struct Builtin {
  const char* key;
  int code;
  int mode;
};
/// The built-in entries in the order of their legends.
inline constexpr Builtin kBuiltins[] = {
    {"North_Lock", 40, 1},      {"North_User", 41, 1},    {"North_Organization", 42, 1},
    {"All_Name", 0, 2},         {"South_Version", 30, 2}, {"South_Maturity", 32, 2},
    {"South_Type", 31, 2},      {"NoInformation", -1, 3}, {"West_DateModified", 1, 4},
    {"West_DateCreated", 2, 4},
};

/// The class name of a legend extension whose attributes are those of
/// ExtensionAttributesGiven(), made by name once RegisterExtension() ran.
inline constexpr const char* kExtensionClass = "FuzzLegendExtension";
/// The four collections the extension gives, set for each input.
struct ExtensionAttributes {
  std::vector<std::string> keys;
  std::vector<std::string> labels;
  std::vector<int> kinds;
  std::vector<int> quadrants;
};
ExtensionAttributes& ExtensionAttributesGiven();
/// Enters the extension class in the host's dictionary (once).
void RegisterExtension();

/// Aborts when a component made while running one input is still alive.
void CheckNoLiveComponents();

}  // namespace lumfuzz
