// A temporary folder of message catalogs, set as the host's catalog folder.
#include "tests/support/common/TempCatalogFolder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "reference/host/XALHostControl.h"

namespace fs = std::filesystem;

namespace lumosupport {
namespace {

std::string MakeTempFolder() {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / "lumo-catalogs-XXXXXX").string();
  // mkdtemp replaces the X's in place, so after success the pattern holds the real folder name.
  if (!::mkdtemp(pattern.data())) {
    std::fprintf(stderr, "cannot make a temporary catalog folder under %s\n",
                 base.string().c_str());
    std::abort();
  }
  return pattern;
}

}  // namespace

// The previous folder and language are read in the initializers, before the body overwrites them.
// Nested instances must end in reverse order, since each puts back what it found.
TempCatalogFolder::TempCatalogFolder()
    : _folder(MakeTempFolder()),
      _previousFolder(xalhost::GetCatalogFolder()),
      _previousLanguage(xalhost::GetLanguage()) {
  xalhost::SetCatalogFolder(_folder);
  xalhost::SetLanguage("en");
}

TempCatalogFolder::~TempCatalogFolder() {
  xalhost::SetCatalogFolder(_previousFolder);
  xalhost::SetLanguage(_previousLanguage);
  xalhost::ClearCatalogCache();
  // A destructor must not throw, so a failed deletion is dropped and may leave files behind.
  std::error_code ignored;
  fs::remove_all(_folder, ignored);
}

std::string TempCatalogFolder::FileOf(const std::string& language,
                                      const std::string& catalogName) const {
  return (fs::path(_folder) / language / (catalogName + ".msg")).string();
}

bool TempCatalogFolder::Write(const std::string& language, const std::string& catalogName,
                              std::string_view bytes) {
  const fs::path file = FileOf(language, catalogName);
  std::error_code ignored;
  // An error here needs no check: without the folder the open below fails and the result is false.
  fs::create_directories(file.parent_path(), ignored);
  bool written = false;
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a write that fails only at that point, as on a full disk,
    // still shows in the stream state read next.
    out.close();
    written = static_cast<bool>(out);
  }
  // Cleared even after a failed write, because opening with trunc may already have emptied the old
  // file.
  xalhost::ClearCatalogCache();
  return written;
}

bool TempCatalogFolder::Copy(const std::string& from, const std::string& language,
                             const std::string& catalogName) {
  const fs::path to = FileOf(language, catalogName);
  std::error_code ec;
  fs::create_directories(to.parent_path(), ec);
  // This call overwrites the error of create_directories; a missing folder makes the copy itself
  // fail, so the result stays right.
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  xalhost::ClearCatalogCache();
  return !ec;
}

void TempCatalogFolder::Remove(const std::string& language, const std::string& catalogName) {
  std::error_code ignored;
  fs::remove(FileOf(language, catalogName), ignored);
  xalhost::ClearCatalogCache();
}

}  // namespace lumosupport
