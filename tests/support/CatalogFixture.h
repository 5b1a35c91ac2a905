// Host settings for the length of one test: a temporary message catalog
// folder, a fixed clock, and a capture of the host's diagnostics.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/common/TempCatalogFolder.h"

namespace lumotest {

/// A fresh temporary folder set as the host's catalog folder, with language
/// "en", for its lifetime (lumosupport::TempCatalogFolder); a file that
/// cannot be written or copied fails the test.
///
///   lumotest::TempCatalog catalogs;
///   catalogs.Write("XALLUMBubbleCompassLegendBubble", "EmptyString = (empty)\n");
class TempCatalog {
 public:
  TempCatalog() = default;

  /// Writes `<folder>/en/<catalogName>.msg` (replacing it) and clears the
  /// host's catalog cache.
  void Write(const std::string& catalogName, const std::string& text);
  /// Writes `<folder>/<language>/<catalogName>.msg`, as above.
  void Write(const std::string& language, const std::string& catalogName,
             const std::string& text);
  /// Copies the bundled catalog `catalogName` of `language` into the folder
  /// (so a test can start from the real texts and add to them).
  void CopyBundled(const std::string& catalogName, const std::string& language = "en");
  /// Deletes `<folder>/<language>/<catalogName>.msg` if present and clears the
  /// cache.
  void Remove(const std::string& catalogName, const std::string& language = "en");
  /// Sets the host's language (restored at destruction).
  void SetLanguage(const std::string& language);

  const std::string& Folder() const { return _folder.Folder(); }

 private:
  lumosupport::TempCatalogFolder _folder;
};

/// The bundled catalog folder of the source tree.
std::string BundledCatalogFolder();

/// The host clock fixed at `secondsSince1970` for its lifetime; the system
/// clock comes back at destruction.
class FixedClock {
 public:
  explicit FixedClock(std::int64_t secondsSince1970);
  ~FixedClock();
  FixedClock(const FixedClock&) = delete;
  FixedClock& operator=(const FixedClock&) = delete;

  void Set(std::int64_t secondsSince1970);
  std::int64_t Now() const { return _now; }

 private:
  std::int64_t _now;
};

/// Collects the host's diagnostic lines for its lifetime (instead of standard
/// error); the default sink comes back at destruction.
class ErrorCapture {
 public:
  ErrorCapture();
  ~ErrorCapture();
  ErrorCapture(const ErrorCapture&) = delete;
  ErrorCapture& operator=(const ErrorCapture&) = delete;

  const std::vector<std::string>& Lines() const { return _lines; }
  void Clear() { _lines.clear(); }

 private:
  std::vector<std::string> _lines;
};

}  // namespace lumotest
