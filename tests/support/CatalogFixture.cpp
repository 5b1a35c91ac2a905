/*
 * Sets the host's catalogs, language, clock and diagnostic sink for a test; the clock and the sink
 * return to the host's defaults at destruction, not to whatever was set before, so nesting two of
 * a kind does not restore the outer one.
 */
#include "tests/support/CatalogFixture.h"

#include <gtest/gtest.h>

#include "reference/host/XALHostControl.h"

namespace lumotest {

std::string BundledCatalogFolder() { return std::string(LUMO_SOURCE_DIR) + "/catalogs"; }

void TempCatalog::Write(const std::string& catalogName, const std::string& text) {
  Write("en", catalogName, text);
}

void TempCatalog::Write(const std::string& language, const std::string& catalogName,
                        const std::string& text) {
  // The failure is not fatal: the test is marked failed but runs on.
  if (!_folder.Write(language, catalogName, text))
    ADD_FAILURE() << "cannot write " << _folder.FileOf(language, catalogName);
}

void TempCatalog::CopyBundled(const std::string& catalogName, const std::string& language) {
  const std::string from = BundledCatalogFolder() + "/" + language + "/" + catalogName + ".msg";
  if (!_folder.Copy(from, language, catalogName)) ADD_FAILURE() << "cannot copy " << from;
}

void TempCatalog::Remove(const std::string& catalogName, const std::string& language) {
  _folder.Remove(language, catalogName);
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
  // The sink holds this object's address, so the object must stay in place and the destructor must
  // replace the sink before _lines is gone.
  xalhost::SetErrorSink([this](const std::string& line) { _lines.push_back(line); });
}

ErrorCapture::~ErrorCapture() { xalhost::SetErrorSink({}); }

}  // namespace lumotest
