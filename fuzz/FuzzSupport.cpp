#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

#include "reference/host/XALHostControl.h"

namespace lumfuzz {

void Fail(const char* file, int line, const std::string& what) {
  std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", file, line, what.c_str());
  std::fflush(stderr);
  std::abort();
}

std::string Utf8(const XALUnicodeString& text) { return text.ConvertToChar().Std(); }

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

std::string* g_folder = nullptr;

void RemoveFolder() {
  if (!g_folder) return;
  std::error_code ignored;
  std::filesystem::remove_all(*g_folder, ignored);
}

/// The bytes last written for each catalog name.
std::map<std::string, std::string, std::less<>>& WrittenCatalogs() {
  static auto* written = new std::map<std::string, std::string, std::less<>>;
  return *written;
}

std::vector<std::string>& CollectedLines() {
  static std::vector<std::string>* lines = new std::vector<std::string>;
  return *lines;
}

}  // namespace

const std::string& CatalogFolder() {
  if (!g_folder) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "lumo-fuzz-catalogs-XXXXXX").string();
    if (!mkdtemp(pattern.data())) Fail(__FILE__, __LINE__, "cannot make a temporary folder");
    g_folder = new std::string(pattern);
    std::filesystem::create_directories(*g_folder + "/en");
    std::atexit(RemoveFolder);
    xalhost::SetCatalogFolder(*g_folder);
    xalhost::SetLanguage("en");
  }
  return *g_folder;
}

void WriteCatalog(const std::string& name, std::string_view bytes) {
  const std::string path = CatalogFolder() + "/en/" + name + ".msg";
  auto written = WrittenCatalogs().find(name);
  if (written != WrittenCatalogs().end() && written->second == bytes) return;
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) Fail(__FILE__, __LINE__, "cannot write " + path);
  }
  WrittenCatalogs()[name] = std::string(bytes);
  xalhost::ClearCatalogCache();
}

void RemoveCatalog(const std::string& name) {
  std::error_code ignored;
  std::filesystem::remove(CatalogFolder() + "/en/" + name + ".msg", ignored);
  WrittenCatalogs().erase(name);
  xalhost::ClearCatalogCache();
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
  CollectedLines().clear();
  xalhost::SetErrorSink([](const std::string& line) { CollectedLines().push_back(line); });
}

QuietDiagnostics::~QuietDiagnostics() { xalhost::SetErrorSink({}); }

const std::vector<std::string>& QuietDiagnostics::Lines() const { return CollectedLines(); }

Bubble::Bubble() : _previous(_pGlobalBubbleView) {
  _deco = XALVar<lumref::QueryDeco>::Adopt(lumref::QueryDeco::Create());
  LUMFUZZ_CHECK(_deco, "the decoration could not be allocated");
  _view.SetCurrentQueryDeco(_deco.get());
  _pGlobalBubbleView = &_view;
}

Bubble::~Bubble() {
  _pGlobalBubbleView = _previous;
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
    for (const std::string& key : given.keys)
      keys.Append(XALString(key.c_str(), static_cast<int>(key.size())));
    for (const std::string& label : given.labels) labels.Append(XALUnicodeString(label.c_str()));
    for (int kind : given.kinds) kinds.Append(kind);
    for (int quadrant : given.quadrants) quadrants.Append(quadrant);
    return S_OK;
  }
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
