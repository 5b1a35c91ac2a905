// The demo's results file: product objects and their attributes, the custom
// attributes of the legend extension, the selection and the file's clock.
// The format is described in data/README.md.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace compassdemo {

/// A fault of the input: the message is the whole line to show, naming the
/// file and the line or the field ("sample.json: objects[3].V_version: ...").
class InputError : public std::runtime_error {
 public:
  /// The message is one line: a control character quoted from the file
  /// (a line break in a field name, say) shows as '?'.
  explicit InputError(std::string message) : std::runtime_error(OneLine(std::move(message))) {}

 private:
  static std::string OneLine(std::string text) {
    for (char& c : text) {
      auto u = static_cast<unsigned char>(c);
      if (u < 0x20 || u == 0x7F) c = '?';
    }
    return text;
  }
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

/// One product object: its attributes as display texts (UTF-8), dates
/// written as decimal seconds since 1970 UTC, in the order of the file.
struct ProductObject {
  std::string name;  ///< its "PLM_ExternalID"
  std::vector<std::pair<std::string, std::string>> attributes;
};

struct ResultsData {
  std::optional<std::int64_t> now;
  std::string title;
  std::string extensionClass;  ///< empty when the file names none
  std::vector<CustomAttributeEntry> customAttributes;
  std::vector<std::string> selection;
  std::vector<ProductObject> objects;
};

/// The extension class name used when the file has custom attributes but
/// names no class.
inline constexpr const char* kDefaultExtensionClass = "LUMDemoLegendExtension";

/// The attribute that names an object, and the built-in date attributes.
inline constexpr const char* kNameAttribute = "PLM_ExternalID";

/// Reads and checks the whole file; throws InputError on the first fault.
/// `shownName` is the file's name in messages.
ResultsData ReadResultsFile(const std::string& path, const std::string& shownName);

/// Checks and converts a results file's text; throws InputError.
ResultsData ParseResults(std::string_view text, const std::string& shownName);

/// True for a text without control characters (U+0000 to U+001F, U+007F).
bool IsPrintable(std::string_view text);

}  // namespace compassdemo
