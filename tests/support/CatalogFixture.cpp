#include "tests/support/CatalogFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "reference/host/XALHostControl.h"

namespace fs = std::filesystem;

namespace lumotest {

namespace {

std::string MakeTempFolder() {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / "lumo-catalogs-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    ADD_FAILURE() << "cannot make a temporary catalog folder under " << base;
    std::abort();
  }
  return pattern;
}

fs::path CatalogFile(const std::string& folder, const std::string& language,
                     const std::string& catalogName) {
  return fs::path(folder) / language / (catalogName + ".msg");
}

}  // namespace

std::string BundledCatalogFolder() { return std::string(LUMO_SOURCE_DIR) + "/catalogs"; }

TempCatalog::TempCatalog()
    : _folder(MakeTempFolder()),
      _previousFolder(xalhost::GetCatalogFolder()),
      _previousLanguage(xalhost::GetLanguage()) {
  xalhost::SetCatalogFolder(_folder);
  xalhost::SetLanguage("en");
}

TempCatalog::~TempCatalog() {
  xalhost::SetCatalogFolder(_previousFolder);
  xalhost::SetLanguage(_previousLanguage);
  xalhost::ClearCatalogCache();
  std::error_code ec;
  fs::remove_all(_folder, ec);
}

void TempCatalog::Write(const std::string& catalogName, const std::string& text) {
  Write("en", catalogName, text);
}

void TempCatalog::Write(const std::string& language, const std::string& catalogName,
                        const std::string& text) {
  fs::path file = CatalogFile(_folder, language, catalogName);
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) ADD_FAILURE() << "cannot write " << file;
  xalhost::ClearCatalogCache();
}

void TempCatalog::CopyBundled(const std::string& catalogName, const std::string& language) {
  fs::path from = CatalogFile(BundledCatalogFolder(), language, catalogName);
  fs::path to = CatalogFile(_folder, language, catalogName);
  std::error_code ec;
  fs::create_directories(to.parent_path(), ec);
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) ADD_FAILURE() << "cannot copy " << from << ": " << ec.message();
  xalhost::ClearCatalogCache();
}

void TempCatalog::Remove(const std::string& catalogName, const std::string& language) {
  std::error_code ec;
  fs::remove(CatalogFile(_folder, language, catalogName), ec);
  xalhost::ClearCatalogCache();
}

void TempCatalog::SetLanguage(const std::string& language) { xalhost::SetLanguage(language); }

FixedClock::FixedClock(std::int64_t secondsSince1970) : _now(secondsSince1970) {
  xalhost::SetClock(_now);
}

FixedClock::~FixedClock() { xalhost::UseSystemClock(); }

void FixedClock::Set(std::int64_t secondsSince1970) {
  _now = secondsSince1970;
  xalhost::SetClock(_now);
}

ErrorCapture::ErrorCapture() {
  xalhost::SetErrorSink([this](const std::string& line) { _lines.push_back(line); });
}

ErrorCapture::~ErrorCapture() { xalhost::SetErrorSink({}); }

}  // namespace lumotest
