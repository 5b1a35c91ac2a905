// The demo's results file: product objects and their attributes, the custom
// attributes of the legend extension, the selection and the file's clock.
// The format is described in data/README.md.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/compass-demo/Printable.h"
#include "tools/compass-demo/ResultObjects.h"

namespace compassdemo {

/// A fault of the input: the message is the whole line to show, naming the
/// file and the line or the field ("sample.json: objects[3].V_version: ...").
class InputError : public std::runtime_error {
 public:
  /// The message is one printable line: a control character quoted from the
  /// file (a line break in a field name, say) shows by the printing rule.
  explicit InputError(const std::string& message) : std::runtime_error(Printable(message)) {}
};

/// The kinds of custom attribute: how activating the attribute's legend entry
/// groups the results. The values are the ones the legend extension gives.
struct CustomKind {
  const char* name;
  int value;
};
/// "none", "name-ranges", "value-chunks", "date", "value", "lock".
const std::vector<CustomKind>& CustomKinds();

struct CustomAttributeEntry {
  std::string key;    ///< the attribute's name on the objects
  std::string label;  ///< shown in the legend (UTF-8)
  int kind = 0;       ///< one of CustomKinds()
  int quadrant = 0;   ///< 1 to 4
};

struct ResultsData {
  std::optional<std::int64_t> now;
  std::string title;
  std::string extensionClass;  ///< empty when the file names none
  std::vector<CustomAttributeEntry> customAttributes;
  std::vector<std::string> selection;
  ResultObjects objects;
};

/// How a results file is read.
struct ReadLimits {
  /// A larger file is refused before it is read.
  std::uint64_t maxBytes = std::uint64_t{1} << 30;
  /// Where to show the progress of a load that takes more than about a
  /// second (null: nowhere); the caller passes standard error only when it
  /// is a terminal.
  std::ostream* progress = nullptr;
};

/// The extension class name used when the file has custom attributes but
/// names no class.
inline constexpr const char* kDefaultExtensionClass = "LUMDemoLegendExtension";

/// The attribute that names an object, and the built-in date attributes.
inline constexpr const char* kNameAttribute = "PLM_ExternalID";

/// Reads and checks the whole file; throws InputError on the first fault,
/// std::bad_alloc when memory runs out. Only a regular file within
/// `limits.maxBytes` is read. `shownName` is the file's name in messages.
ResultsData ReadResultsFile(const std::string& path, const std::string& shownName,
                            const ReadLimits& limits = {});

/// Checks and converts a results file's text; throws InputError.
ResultsData ParseResults(std::string_view text, const std::string& shownName,
                         std::ostream* progress = nullptr);

/// True for a text without control characters (U+0000 to U+001F, U+007F).
bool IsPrintable(std::string_view text);

}  // namespace compassdemo
