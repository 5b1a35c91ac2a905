/*
 * Gives fuzz targets a process-wide catalog folder, escaped catalog lines, captured host
 * diagnostics and a bubble with its own decoration. The folder is made on first use and deleted by
 * an exit handler registered at that moment. QuietDiagnostics objects share one list and one sink,
 * so their lifetimes must not overlap: a second one empties the list, and ending either replaces
 * the sink with an empty one.
 */
#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>

#include "reference/host/XALHostControl.h"
#include "tests/support/common/TempCatalogFolder.h"

namespace lumfuzz {

void Fail(const char* file, int line, const std::string& what) {
  std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", file, line, what.c_str());
  std::fflush(stderr);
  std::abort();
}

namespace {

lumosupport::TempCatalogFolder* g_folder = nullptr;

void RemoveFolder() {
  delete g_folder;
  g_folder = nullptr;
}

// The vector is deliberately left allocated at exit, so a line reported while statics are being
// destroyed still has a list to go to.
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
  if (!Catalogs().Write("en", name, bytes))
    Fail(__FILE__, __LINE__, "cannot write " + Catalogs().FileOf("en", name));
}

void RemoveCatalog(const std::string& name) { Catalogs().Remove("en", name); }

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
      // The opening brace alone carries the escape: {1} becomes \{1} as plain text and stays {1}
      // with placeholders.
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

Bubble::Bubble() {
  _deco = XALVar<lumref::QueryDeco>::Adopt(lumref::QueryDeco::Create());
  LUMFUZZ_CHECK(_deco, "the decoration could not be allocated");
  _view.SetCurrentQueryDeco(_deco.get());
}

Bubble::~Bubble() {
  // The view lets go of the decoration before the bubble's own reference is dropped.
  _view.SetCurrentQueryDeco(nullptr);
  _deco = nullptr;
}

void CheckNoLiveComponents() {
  const long live = xalhost::LiveComponentCount();
  LUMFUZZ_CHECK(live == 0, std::to_string(live) + " component(s) left alive");
}

}  // namespace lumfuzz
