// The demo's bundled catalogs: each language has every key of the English
// one with the same parameters, and no key the English one lacks (a key
// spelt wrongly would otherwise never be shown).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/XALMsgCatalog.h"
#include "tests/support/CatalogFixture.h"
#include "tools/compass-demo/Messages.h"

namespace compassdemo {
namespace {

namespace fs = std::filesystem;

/// The keys of a catalog file, read the simple way: the word before '=' on
/// each line that is neither blank nor a comment.
std::vector<std::string> FileKeys(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> keys;
  for (std::string line; std::getline(in, line);) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    const std::size_t end = line.find_first_of(" \t=", start);
    keys.push_back(line.substr(start, end - start));
  }
  return keys;
}

/// Which parameters a message shows, and how often: it is built with ten
/// distinct markers for {1} to {10}, which are then counted.
std::map<int, int> ParametersShown(const XALMsg& message) {
  std::vector<XALUnicodeString> markers;
  for (int i = 1; i <= 10; ++i) markers.emplace_back(("\x01" + std::to_string(i) + "\x02").c_str());
  const std::string built =
      message.BuildMessage(markers.data(), static_cast<int>(markers.size())).ConvertToChar().Std();
  std::map<int, int> shown;
  for (std::size_t at = built.find('\x01'); at != std::string::npos;
       at = built.find('\x01', at + 1)) {
    ++shown[std::stoi(built.substr(at + 1))];
  }
  return shown;
}

TEST(DemoCatalogTest, EveryLanguageHasEveryEnglishKeyWithItsParameters) {
  const fs::path folder = lumotest::BundledCatalogFolder();
  const std::string file = std::string(kDemoCatalog) + ".msg";
  const std::vector<std::string> english = FileKeys(folder / "en" / file);
  ASSERT_GT(english.size(), 50u);

  XALMsgCatalog reference;
  ASSERT_NE(reference.LoadMsgCatalog(XALString(kDemoCatalog), "en", folder.c_str()), 0);

  const std::vector<std::string> languages = {"en", "fr", "de"};
  // The table covers every language the project ships the demo's texts in.
  std::set<std::string> bundled;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (fs::is_regular_file(entry.path() / file)) bundled.insert(entry.path().filename());
  }
  EXPECT_EQ(bundled, std::set<std::string>(languages.begin(), languages.end()));

  for (const std::string& language : languages) {
    SCOPED_TRACE(language);
    lumotest::ErrorCapture errors;
    XALMsgCatalog catalog;
    ASSERT_NE(catalog.LoadMsgCatalog(XALString(kDemoCatalog), language.c_str(), folder.c_str()),
              0);
    EXPECT_TRUE(errors.Lines().empty()) << errors.Lines().front();

    const std::vector<std::string> keys = FileKeys(folder / language / file);
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()),
              std::set<std::string>(english.begin(), english.end()));
    // Each key once: a later line would silently win.
    EXPECT_EQ(keys.size(), std::set<std::string>(keys.begin(), keys.end()).size());

    for (const std::string& key : english) {
      SCOPED_TRACE(key);
      const XALMsg message = catalog.GetCatalogMsg(XALString(key.c_str()));
      ASSERT_EQ(message.IsEmpty(), 0);
      EXPECT_GT(message.BuildMessage().GetLengthInChar(), 0);
      EXPECT_EQ(ParametersShown(message),
                ParametersShown(reference.GetCatalogMsg(XALString(key.c_str()))));
    }
  }
}

}  // namespace
}  // namespace compassdemo
