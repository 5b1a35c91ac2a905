// A temporary folder of message catalogs, set as the host's catalog folder.
#pragma once

#include <string>
#include <string_view>

namespace lumosupport {

/// A fresh temporary folder set as the host's catalog folder, with language
/// "en", for its lifetime. At destruction the previous folder and language
/// come back and the folder is deleted. A folder that cannot be made ends the
/// process with a message: nothing that needs it can run.
///
///   lumosupport::TempCatalogFolder catalogs;
///   catalogs.Write("en", "XALLUMBubbleCompassLegendBubble", "EmptyString = (empty)\n");
class TempCatalogFolder {
 public:
  TempCatalogFolder();
  ~TempCatalogFolder();
  TempCatalogFolder(const TempCatalogFolder&) = delete;
  TempCatalogFolder& operator=(const TempCatalogFolder&) = delete;

  /// `<folder>/<language>/<catalogName>.msg`.
  std::string FileOf(const std::string& language, const std::string& catalogName) const;
  /// Writes the catalog file (replacing it) and clears the host's catalog
  /// cache, so that the next load reads it. False when it cannot be written.
  bool Write(const std::string& language, const std::string& catalogName,
             std::string_view bytes);
  /// Copies the catalog file `from` in as `catalogName` of `language`, as
  /// above. False when it cannot be copied.
  bool Copy(const std::string& from, const std::string& language,
            const std::string& catalogName);
  /// Deletes the catalog file if it is there and clears the cache.
  void Remove(const std::string& language, const std::string& catalogName);

  const std::string& Folder() const { return _folder; }

 private:
  std::string _folder;
  std::string _previousFolder;
  std::string _previousLanguage;
};

}  // namespace lumosupport
