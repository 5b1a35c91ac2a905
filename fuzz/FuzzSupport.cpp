/*
 * Gives fuzz runs their surroundings: message catalogs in a temporary folder, the host's error
 * lines kept in memory, a bubble view with a recording decoration, and a legend extension that
 * answers from test data. The folder, the record of written catalogs, the collected lines and the
 * extension's data belong to the process, so they carry over from one input to the next until they
 * are set anew. The extension class has to be registered before it can be made by name, and the
 * live-component check passes only once all component references are gone.
 */
#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <map>

#include "reference/host/XALHostControl.h"
#include "tests/support/common/TempCatalogFolder.h"

namespace lumfuzz {

void Fail(const char* file, int line, const std::string& what) {
  std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", file, line, what.c_str());
  std::fflush(stderr);
  std::abort();
}

// Each stretch between zero bytes goes through the C-string constructor, which would stop at a
// zero, and the zeros are put back singly: "a\0b" is built from "a", U+0000 and "b".
XALUnicodeString FromUtf8(std::string_view bytes) {
  XALUnicodeString text;
  for (std::size_t start = 0;;) {
    const std::size_t zero = bytes.find('\0', start);
    text += XALUnicodeString(std::string(bytes.substr(start, zero - start)).c_str());
    if (zero == std::string_view::npos) break;
    text += XALUnicodeString(u"\0", 1);
    start = zero + 1;
  }
  return text;
}

namespace {

lumosupport::TempCatalogFolder* g_folder = nullptr;

void RemoveFolder() {
  delete g_folder;
  g_folder = nullptr;
}

/// The bytes last written for each catalog name.
std::map<std::string, std::string, std::less<>>& WrittenCatalogs() {
  // Never destroyed, so it stays usable while exit handlers and static destructors run.
  static auto* written = new std::map<std::string, std::string, std::less<>>;
  return *written;
}

std::vector<std::string>& CollectedLines() {
  static std::vector<std::string>* lines = new std::vector<std::string>;
  return *lines;
}

lumosupport::TempCatalogFolder& Catalogs() {
  if (!g_folder) {
    g_folder = new lumosupport::TempCatalogFolder;
    std::atexit(RemoveFolder);
  }
  return *g_folder;
}

}  // namespace

const std::string& CatalogFolder() { return Catalogs().Folder(); }

void WriteCatalog(const std::string& name, std::string_view bytes) {
  auto written = WrittenCatalogs().find(name);
  if (written != WrittenCatalogs().end() && written->second == bytes) return;
  if (!Catalogs().Write("en", name, bytes))
    Fail(__FILE__, __LINE__, "cannot write " + Catalogs().FileOf("en", name));
  WrittenCatalogs()[name] = std::string(bytes);
}

void RemoveCatalog(const std::string& name) {
  Catalogs().Remove("en", name);
  // Without this, writing the same bytes again would count as unchanged and the file would stay
  // missing.
  WrittenCatalogs().erase(name);
}

std::string CatalogLine(const std::string& key, std::string_view text, bool placeholders) {
  std::string line = key + " = \"";
  for (char c : text) {
    switch (c) {
      case '\\':
        line += "\\\\";
        break;
      case '"':
        line += "\\\"";
        break;
      case '{':
        line += placeholders ? "{" : "\\{";
        break;
      case '\n':
        line += "\\n";
        break;
      case '\t':
        line += "\\t";
        break;
      default:
        line += c;
    }
  }
  line += "\"\n";
  return line;
}

QuietDiagnostics::QuietDiagnostics() {
  // The list is shared by all instances: one made during another's lifetime empties what that one
  // collected.
  CollectedLines().clear();
  xalhost::SetErrorSink([](const std::string& line) { CollectedLines().push_back(line); });
}

QuietDiagnostics::~QuietDiagnostics() { xalhost::SetErrorSink({}); }

const std::vector<std::string>& QuietDiagnostics::Lines() const { return CollectedLines(); }

Bubble::Bubble() {
  _deco = XALVar<lumotest::RecordingDeco>::Adopt(lumotest::RecordingDeco::Create());
  LUMFUZZ_CHECK(_deco, "the decoration could not be allocated");
  _view.SetCurrentQueryDeco(_deco.get());
}

Bubble::~Bubble() {
  // The view lets go of the decoration before this object drops its own reference.
  _view.SetCurrentQueryDeco(nullptr);
  _deco = nullptr;
}

ExtensionAttributes& ExtensionAttributesGiven() {
  static auto* given = new ExtensionAttributes;
  return *given;
}

namespace {

class FuzzExtension : public XALILUMBubbleLegendExtension {
 public:
  const XALMetaClass* GetMetaObject() const override {
    return XALILUMBubbleLegendExtension::MetaObject();
  }
  HRESULT GetLegendAttributes(XALListValXALString& keys, XALListValXALUnicodeString& labels,
                              XALRawCollint& kinds, XALRawCollint& quadrants) override {
    const ExtensionAttributes& given = ExtensionAttributesGiven();
    // The four lists are filled independently and may differ in length. A key is passed with its
    // size, a label as a C string that ends at its first zero byte.
    for (const std::string& key : given.keys)
      keys.Append(XALString(key.c_str(), static_cast<int>(key.size())));
    for (const std::string& label : given.labels) labels.Append(XALUnicodeString(label.c_str()));
    for (int kind : given.kinds) kinds.Append(kind);
    for (int quadrant : given.quadrants) quadrants.Append(quadrant);
    return S_OK;
  }

 protected:
  ~FuzzExtension() override = default;
};

XALBaseUnknown* MakeFuzzExtension() { return new FuzzExtension; }

}  // namespace

void RegisterExtension() {
  static const bool registered = [] {
    XALFillDictionary::RegisterFunctionCreation(kExtensionClass, MakeFuzzExtension);
    return true;
  }();
  (void)registered;
}

void CheckNoLiveComponents() {
  const long live = xalhost::LiveComponentCount();
  LUMFUZZ_CHECK(live == 0, std::to_string(live) + " component(s) left alive");
}

}  // namespace lumfuzz
