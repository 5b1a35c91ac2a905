// Message catalogs: the file format, parameters, diagnostics, refused names,
// the language fallback, the cache, and the bundled catalogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/XALMsgCatalog.h"
#include "reference/host/XALHostControl.h"
#include "tests/support/CatalogFixture.h"

namespace {

namespace fs = std::filesystem;

// Build uses this name by default, so a test that writes its file under it can omit the catalog
// argument.
constexpr const char* kCatalog = "TestCatalog";

// Converts to a byte string so that results, accented ones included, compare directly with the
// literals in the tests.
std::string Narrow(const XALUnicodeString& s) { return s.ConvertToChar().Std(); }

/// The text of `key` in the object form, or "<missing>".
std::string Text(const XALMsgCatalog& catalog, const char* key) {
  // IsEmpty tells a missing key apart from a key whose text is empty: the first gives "<missing>",
  // the second gives "".
  XALMsg message = catalog.GetCatalogMsg(XALString(key));
  if (message.IsEmpty()) return "<missing>";
  return Narrow(message.BuildMessage());
}

/// The text of `key` through the static form, with a default that shows.
std::string Build(const char* key, std::vector<XALUnicodeString> parameters = {},
                  const char* catalog = kCatalog) {
  // The static form finds the catalog by name under the current folder and language settings, and
  // answers the last argument when the catalog or the key is missing. An empty vector is passed as
  // a null array with count 0.
  return Narrow(XALMsgCatalog::BuildMessage(
      XALString(catalog), XALString(key), parameters.empty() ? nullptr : parameters.data(),
      static_cast<int>(parameters.size()), XALUnicodeString("<default>")));
}

// Writes straight to disk without telling the catalog cache, so a test that needs the new contents
// has to have the cache dropped itself. Missing parent folders are created, and binary mode keeps
// the bytes exactly as given.
void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// GoogleTest builds a new fixture for each test, so every test starts with its own catalog folder
// and an empty list of captured diagnostics.
class MsgCatalogTest : public testing::Test {
 protected:
  lumotest::TempCatalog catalogs;
  lumotest::ErrorCapture errors;
};

TEST_F(MsgCatalogTest, MissingKeyGivesDefaultAndEmptyTextIsPresent) {
  catalogs.Write(kCatalog, "Present = Here\nBlank =\nBlankQuoted = \"\"\n");
  XALMsgCatalog catalog;
  // LoadMsgCatalog answers nonzero on success. The assertion stops the test here, since lookups in
  // an unloaded catalog would only repeat the failure.
  ASSERT_NE(catalog.LoadMsgCatalog(XALString(kCatalog)), 0);
  EXPECT_EQ(Text(catalog, "Present"), "Here");
  EXPECT_EQ(Text(catalog, "Absent"), "<missing>");
  EXPECT_EQ(Text(catalog, "Blank"), "");
  EXPECT_EQ(Text(catalog, "BlankQuoted"), "");

  EXPECT_EQ(Build("Present"), "Here");
  EXPECT_EQ(Build("Absent"), "<default>");
  EXPECT_EQ(Build("Blank"), "");  // present: its empty text, not the default
  // Asking for an absent key is ordinary use and must not produce a diagnostic.
  EXPECT_TRUE(errors.Lines().empty());

  // A message of a catalog object that loaded nothing is missing.
  XALMsgCatalog unloaded;
  EXPECT_NE(unloaded.GetCatalogMsg(XALString("Present")).IsEmpty(), 0);
  EXPECT_EQ(Narrow(XALMsg().BuildMessage()), "");
}

TEST_F(MsgCatalogTest, TextsAreTrimmedQuotedAndUnescaped) {
  // The key defaults to "K"; a row names its own only when the form of the key is what it tests.
  struct Case {
    const char* line;
    const char* text;
    const char* key = "K";
  };
  // The first equals sign ends the key, so "K = a = b" gives "a = b". Blanks around a text are
  // dropped unless quotes enclose the whole of it; quotes in the middle stay. Backslashes are
  // doubled for C++, so the row with "line\\nbreak" puts a backslash and an n in the file, and the
  // loader turns them into a line break.
  const Case cases[] = {
      {"K = plain text", "plain text"},
      {"K=tight", "tight"},
      {"  K \t=\t  spaced  \t", "spaced"},
      {"K = \"  kept  \"", "  kept  "},
      {"K = \"quoted\"   ", "quoted"},
      {"K = a = b", "a = b"},
      {"K = say \"hi\"", "say \"hi\""},
      {"K = # not a comment", "# not a comment"},
      {"K = line\\nbreak\\ttab", "line\nbreak\ttab"},
      {"K = back\\\\slash", "back\\slash"},
      {"K = \"in \\\"quotes\\\"\"", "in \"quotes\""},
      {"K = \\{1} literal", "{1} literal"},
      {"K = café ✓", "café ✓"},
      {"Key.With_9 = ok", "ok", "Key.With_9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Each row replaces the same file, and a new catalog object loads it, so nothing from the
    // previous row can answer.
    catalogs.Write(kCatalog, std::string(c.line) + "\n");
    XALMsgCatalog catalog;
    ASSERT_NE(catalog.LoadMsgCatalog(XALString(kCatalog)), 0);
    EXPECT_EQ(Text(catalog, c.key), c.text);
  }
  // All of these lines are well formed, so the whole run has to stay silent.
  EXPECT_TRUE(errors.Lines().empty());
}

TEST_F(MsgCatalogTest, ParametersAreSubstitutedOnceAndLiterally) {
  // In the file, Escaped holds one escaped placeholder followed by a real one, and
  // BackslashThenParameter holds an escaped backslash followed by a real placeholder.
  catalogs.Write(kCatalog,
                 "Two = {1} and {2}\n"
                 "Twice = {1}-{1}\n"
                 "Gap = [{3}] [{0}] [{x}] [{] [{12] [}\n"
                 "Escaped = \\{1} is {1}\n"
                 "BackslashThenParameter = \\\\{1}\n"
                 "Span = \"Versions {1} to \"\n");
  struct Case {
    const char* key;
    std::vector<XALUnicodeString> parameters;
    const char* text;
  };
  // Placeholders count from 1. With "{2}" and "x" the result is "{2} and x"; a second pass over
  // the text would give "x and x". A placeholder without a matching parameter stays as written,
  // which is why Gap comes back unchanged: with two parameters, 3 is too high, 0 is below the
  // first, x is no number, and the others are not closed.
  const Case cases[] = {
      {"Two", {XALUnicodeString("A"), XALUnicodeString("B")}, "A and B"},
      // A value that looks like a placeholder is not looked at again.
      {"Two", {XALUnicodeString("{2}"), XALUnicodeString("x")}, "{2} and x"},
      {"Two", {XALUnicodeString("\\{1}"), XALUnicodeString("")}, "\\{1} and "},
      {"Two", {XALUnicodeString("only")}, "only and {2}"},
      {"Two", {}, "{1} and {2}"},
      {"Twice", {XALUnicodeString("é")}, "é-é"},
      {"Gap", {XALUnicodeString("1"), XALUnicodeString("2")}, "[{3}] [{0}] [{x}] [{] [{12] [}"},
      {"Escaped", {XALUnicodeString("p")}, "{1} is p"},
      {"BackslashThenParameter", {XALUnicodeString("p")}, "\\p"},
      {"Span", {XALUnicodeString("A")}, "Versions A to "},
  };
  for (const Case& c : cases) {
    // The trace names the parameter count because several rows share the key "Two".
    SCOPED_TRACE(std::string(c.key) + " with " + std::to_string(c.parameters.size()));
    EXPECT_EQ(Build(c.key, c.parameters), c.text);
  }
  // The object form builds without parameters; escapes still resolve.
  XALMsgCatalog catalog;
  ASSERT_NE(catalog.LoadMsgCatalog(XALString(kCatalog)), 0);
  // Without parameters the escaped and the real placeholder end up looking the same: the first
  // loses its backslash and the second is left alone.
  EXPECT_EQ(Text(catalog, "Escaped"), "{1} is {1}");
  const XALUnicodeString one[] = {XALUnicodeString("v")};
  EXPECT_EQ(Narrow(catalog.GetCatalogMsg(XALString("Two")).BuildMessage(one, 1)), "v and {2}");
  // A count without an array is no parameter at all.
  EXPECT_EQ(Narrow(XALMsgCatalog::BuildMessage(XALString(kCatalog), XALString("Two"), nullptr, 2,
                                               XALUnicodeString())),
            "{1} and {2}");
}

TEST_F(MsgCatalogTest, MalformedLinesAreSkippedWithOneDiagnosticEach) {
  // The numbers at the right are the line numbers that the expected diagnostics refer to, so
  // inserting or removing a line here means changing the table below as well.
  catalogs.Write(kCatalog,
                 "# comment\n"                 // 1
                 "First = one\n"               // 2
                 "no equals sign here\n"       // 3
                 "bad-key = x\n"               // 4
                 "= no key\n"                  // 5
                 "Bad\xFFUtf = x\n"            // 6: invalid UTF-8 in the key
                 "Text = caf\xC3\n"            // 7: cut-off sequence in the text
                 "Escape = \\q\n"              // 8
                 "Trailing = ends with \\\n"   // 9
                 "Open = \"never closed\n"     // 10
                 "After = \"a\" b\n"           // 11
                 "\n"                          // 12
                 "   # indented comment\n"     // 13
                 "Second = two\n"              // 14
                 "First = again\n");           // 15: given twice, the later wins
  XALMsgCatalog catalog;
  ASSERT_NE(catalog.LoadMsgCatalog(XALString(kCatalog)), 0);
  EXPECT_EQ(Text(catalog, "First"), "again");
  EXPECT_EQ(Text(catalog, "Second"), "two");
  // A rejected line leaves no entry at all, not even one with an empty or partial text.
  for (const char* key : {"Text", "Escape", "Trailing", "Open", "After", "bad-key"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(Text(catalog, key), "<missing>");
  }

  const std::string file = catalogs.Folder() + "/en/" + kCatalog + ".msg";
  // One entry for each reported line, in file order. Comments, the blank line and the well-formed
  // lines do not appear.
  const std::vector<std::pair<int, const char*>> expected = {
      {3, "no '='"},          {4, "bad key"},         {5, "empty key"},
      {6, "invalid UTF-8"},   {7, "invalid UTF-8"},   {8, "unknown escape \\q"},
      {9, "backslash at the end"}, {10, "unterminated quote"}, {11, "after the closing quote"},
      {15, "given again"},
  };
  // The loop indexes both lists together, so a difference in length has to end the test first.
  ASSERT_EQ(errors.Lines().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(errors.Lines()[i]);
    const std::string prefix = file + ":" + std::to_string(expected[i].first) + ": ";
    // Calling rfind with position 0 only tries a match at the start, so this checks that the line
    // begins with the file path and line number.
    EXPECT_EQ(errors.Lines()[i].rfind(prefix, 0), 0u);
    EXPECT_NE(errors.Lines()[i].find(expected[i].second), std::string::npos);
  }
}

TEST_F(MsgCatalogTest, ErrorSinkMayBuildMessagesWhileACatalogLoads) {
  catalogs.Write("Other", "Note = from the sink\n");
  catalogs.Write(kCatalog, "broken line\nK = v\n");
  std::vector<std::string> seen;
  // The sink asks for a message from another catalog while the first one is still being loaded. If
  // diagnostics were reported under a lock that building a message also needs, and that lock did
  // not nest, this would hang.
  xalhost::SetErrorSink([&seen](const std::string& line) {
    seen.push_back(line + " / " + Build("Note", {}, "Other"));
  });
  // This call starts the load: the broken line goes to the sink, and the good line after it still
  // provides the text.
  EXPECT_EQ(Build("K"), "v");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0].find(" / from the sink"), std::string::npos);
}

TEST_F(MsgCatalogTest, AcceptsByteOrderMarkAndWindowsLineEnds) {
  // The literal is split after the byte order mark because the F of "First" is a hex digit and
  // would be read as part of the last escape. The blank inside the quotes of Second must survive
  // while the carriage return after them goes.
  catalogs.Write(kCatalog, "\xEF\xBB\xBF" "First = a\r\nSecond = \"b \"\r\n");
  XALMsgCatalog catalog;
  ASSERT_NE(catalog.LoadMsgCatalog(XALString(kCatalog)), 0);
  EXPECT_EQ(Text(catalog, "First"), "a");
  EXPECT_EQ(Text(catalog, "Second"), "b ");
  EXPECT_TRUE(errors.Lines().empty());
}

TEST_F(MsgCatalogTest, GarbageFileLoadsWithoutMessagesOrCrash) {
  std::string garbage;
  // The factor is odd, so each run of 256 steps produces every byte value once, and 4096 bytes
  // contain each value 16 times. Line breaks are among them, so the loader sees many broken lines
  // and not one long one.
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919) % 256);
  catalogs.Write(kCatalog, garbage);
  XALMsgCatalog catalog;
  EXPECT_NE(catalog.LoadMsgCatalog(XALString(kCatalog)), 0);  // the file exists
  EXPECT_EQ(Build("Anything"), "<default>");
  EXPECT_FALSE(errors.Lines().empty());
}

TEST_F(MsgCatalogTest, RefusesNamesThatAreNotPlain) {
  // Files a refused name would reach if it were used as a path.
  WriteFile(fs::path(catalogs.Folder()) / "x.msg", "K = escaped\n");
  // These files sit where the refused names would lead: "../x" from the language folder to x.msg
  // above it, "a/b" into a subfolder, and "a\\b" to a file with a backslash in its name. If one of
  // the names were used as a path, its text would appear instead of the default.
  WriteFile(fs::path(catalogs.Folder()) / "en" / "a" / "b.msg", "K = nested\n");
  WriteFile(fs::path(catalogs.Folder()) / "en" / "a\\b.msg", "K = backslash\n");
  for (const char* name : {"../x", "a/b", "a\\b", "..", "", "/etc/passwd", "x/../x"}) {
    SCOPED_TRACE(name);
    XALMsgCatalog catalog;
    // Both routes are checked for each name: the object form must refuse to load, and the static
    // form must fall back to its default.
    EXPECT_EQ(catalog.LoadMsgCatalog(XALString(name)), 0);
    EXPECT_NE(catalog.GetCatalogMsg(XALString("K")).IsEmpty(), 0);
    EXPECT_EQ(Build("K", {}, name), "<default>");
  }
}

TEST_F(MsgCatalogTest, MissingCatalogIsNotLoaded) {
  XALMsgCatalog catalog;
  EXPECT_EQ(catalog.LoadMsgCatalog(XALString("NoSuchCatalog")), 0);
  EXPECT_EQ(Build("K", {}, "NoSuchCatalog"), "<default>");
  // A catalog object that loaded once and then fails to load holds nothing.
  catalogs.Write(kCatalog, "K = v\n");
  ASSERT_NE(catalog.LoadMsgCatalog(XALString(kCatalog)), 0);
  // The failed load also clears what the first one brought in, so K is missing afterwards instead
  // of keeping its old text.
  EXPECT_EQ(catalog.LoadMsgCatalog(XALString("NoSuchCatalog")), 0);
  EXPECT_EQ(Text(catalog, "K"), "<missing>");
}

TEST_F(MsgCatalogTest, LanguageFallsBackToEnglish) {
  // OnlyEn exists in English alone, to show further down that the fallback works by file and not
  // by key.
  catalogs.Write("en", kCatalog, "K = english\nOnlyEn = e\n");
  catalogs.SetLanguage("fr");
  EXPECT_EQ(xalhost::GetLanguage(), "fr");
  EXPECT_EQ(Build("K"), "english");  // no French file yet

  catalogs.Write("fr", kCatalog, "K = français\n");
  // The English text was already served for this language, so writing the French file must also
  // make the next lookup choose again.
  EXPECT_EQ(Build("K"), "français");
  EXPECT_EQ(Build("OnlyEn"), "<default>");  // a present file is used alone, key by key

  // A language that is not a plain name is not used as a folder.
  WriteFile(fs::path(catalogs.Folder()) / "secret" / (std::string(kCatalog) + ".msg"),
            "K = secret\n");
  // Used as a folder, this language would go up one level and back into the secret folder written
  // just above, and K would read "secret". Getting "english" shows that the name was refused and
  // the fallback took over.
  catalogs.SetLanguage("../" + fs::path(catalogs.Folder()).filename().string() + "/secret");
  EXPECT_EQ(Build("K"), "english");

  // Explicit arguments of the object form override the settings.
  XALMsgCatalog catalog;
  // The language setting still holds the refused value here, so the French text can only come from
  // the arguments.
  ASSERT_NE(catalog.LoadMsgCatalog(XALString(kCatalog), "fr", catalogs.Folder().c_str()), 0);
  EXPECT_EQ(Text(catalog, "K"), "français");
}

TEST_F(MsgCatalogTest, CacheIsDroppedWhenASettingChanges) {
  const fs::path file = fs::path(catalogs.Folder()) / "en" / (std::string(kCatalog) + ".msg");
  WriteFile(file, "K = first\n");
  // WriteFile leaves the cache alone, so it is emptied here to make the next lookup read the file.
  xalhost::ClearCatalogCache();
  EXPECT_EQ(Build("K"), "first");

  WriteFile(file, "K = second\n");  // behind the cache's back
  EXPECT_EQ(Build("K"), "first");
  xalhost::SetLanguage("en");  // setting it, even to the same value, drops the cache
  EXPECT_EQ(Build("K"), "second");

  WriteFile(file, "K = third\n");
  // The file already says "third", but no setting has changed since the last read, so the cached
  // text is still served.
  EXPECT_EQ(Build("K"), "second");
  xalhost::ClearCatalogCache();
  EXPECT_EQ(Build("K"), "third");

  // Another folder is another catalog.
  lumotest::TempCatalog other;
  other.Write(kCatalog, "K = other folder\n");
  // Creating the second TempCatalog made its folder the current one, so the same catalog name now
  // leads to a different file.
  EXPECT_EQ(xalhost::GetCatalogFolder(), other.Folder());
  EXPECT_EQ(Build("K"), "other folder");
}

TEST(CatalogSettings, ResetGoesBackToTheEnvironmentOrBundledDefaults) {
  // This test has no fixture, so it saves both settings itself and puts them back at the end for
  // the tests that follow.
  const std::string folder = xalhost::GetCatalogFolder();
  const std::string language = xalhost::GetLanguage();
  // Values that differ from the bundled defaults, so that a reset that did nothing would be
  // noticed. The folder need not exist, since no catalog is loaded.
  xalhost::SetCatalogFolder("/nowhere");
  xalhost::SetLanguage("de");
  xalhost::ResetCatalogSettings();
  const char* envFolder = std::getenv("XAL_CATALOG_PATH");
  const char* envLanguage = std::getenv("XAL_LANGUAGE");
  // The expected values follow the environment of the test run: a variable that is unset or empty
  // counts as not given, and the bundled folder or English applies.
  EXPECT_EQ(xalhost::GetCatalogFolder(),
            envFolder && *envFolder ? std::string(envFolder) : lumotest::BundledCatalogFolder());
  EXPECT_EQ(xalhost::GetLanguage(), envLanguage && *envLanguage ? envLanguage : "en");
  xalhost::SetCatalogFolder(folder);
  xalhost::SetLanguage(language);
}

// ------------------------------------------------------- bundled catalogs

/// Keys the product reads from "XALLUMBubbleCompassLegendBubble", with the
/// number of parameters it passes.
struct ProductKey {
  std::string key;
  int parameters;
};

std::vector<ProductKey> LegendCatalogKeys() {
  std::vector<ProductKey> keys = {
      {"North_Lock", 0},           {"North_User", 0},          {"North_Organization", 0},
      {"South_Version", 0},        {"South_Maturity", 0},      {"South_Type", 0},
      {"West_DateModified", 0},    {"West_DateCreated", 0},    {"NoInformation", 0},
      {"All_Name", 0},             {"South_VersionMs", 1},     {"South_DisciplineMs", 1},
      {"South_Discipline", 0},     {"South_MaturityMs", 1},    {"North_UserMes", 1},
      {"North_OrganizationMs", 1}, {"North_LockMes", 1},       {"North_LockStatus", 0},
      {"North_Lock_No", 0},        {"All_NameMs", 1},          {"West_Modified", 1},
      {"West_Created", 1},         {"EmptyString", 0},         {"Group", 1},
      {"GroupByName_NameMs", 0},   {"GroupByName.Size", 0},    {"GroupByName.Limit_Other", 0},
  };
  // Adds the numbered families, for example West_DateModified3 and West_DateCreated3 without a
  // parameter and CreatedDateModified3 with one.
  for (int i = 1; i <= 5; ++i) {
    keys.push_back({"West_DateModified" + std::to_string(i), 0});
    keys.push_back({"West_DateCreated" + std::to_string(i), 0});
    keys.push_back({"CreatedDateModified" + std::to_string(i), 1});
  }
  return keys;
}

// Takes a std::string so that keys put together from a prefix and a number can be looked up
// directly.
XALMsg Message(const XALMsgCatalog& catalog, const std::string& key) {
  return catalog.GetCatalogMsg(XALString(key.c_str()));
}

TEST(BundledCatalogs, LoadCleanlyWithEveryKeyInEveryLanguage) {
  for (const char* language : {"en", "fr"}) {
    SCOPED_TRACE(language);
    // A new capture for each language, so that a diagnostic is traced to the language whose files
    // caused it.
    lumotest::ErrorCapture errors;
    const std::string folder = lumotest::BundledCatalogFolder();
    XALMsgCatalog legend;
    XALMsgCatalog search;
    ASSERT_NE(legend.LoadMsgCatalog(XALString("XALLUMBubbleCompassLegendBubble"), language,
                                    folder.c_str()),
              0);
    ASSERT_NE(search.LoadMsgCatalog(XALString("XALOrvexSearchCompassLegendBubble"), language,
                                    folder.c_str()),
              0);
    // The text after the check is evaluated only when the check fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(errors.Lines().empty()) << errors.Lines().front();
    // The file of the language itself exists: no fallback hides a gap.
    EXPECT_TRUE(fs::exists(folder + "/" + language + "/XALLUMBubbleCompassLegendBubble.msg"));
    EXPECT_TRUE(fs::exists(folder + "/" + language + "/XALOrvexSearchCompassLegendBubble.msg"));

    EXPECT_GT(search.GetCatalogMsg(XALString("All_Name")).BuildMessage().GetLengthInChar(), 0);
    // A control character that ordinary text does not contain, so counting it in the result counts
    // the substitutions.
    const XALUnicodeString marker[] = {XALUnicodeString("\x01")};
    for (const ProductKey& k : LegendCatalogKeys()) {
      SCOPED_TRACE(k.key);
      const XALMsg message = Message(legend, k.key);
      ASSERT_EQ(message.IsEmpty(), 0);
      // This applies to the key EmptyString too: its text must not be empty.
      EXPECT_GT(message.BuildMessage().GetLengthInChar(), 0);
      // A parameter the product passes shows up in the text, exactly once.
      const std::string built = Narrow(message.BuildMessage(marker, 1));
      // A key listed with 0 parameters must not contain the first placeholder, and one listed with
      // 1 must contain it exactly once.
      const auto count = std::count(built.begin(), built.end(), '\x01');
      EXPECT_EQ(count, k.parameters);
    }

    // GroupByName.Size holds the number of ranges as text. ConvertToNum answers 1 when the text is
    // a number, and that number drives the loop below.
    int ranges = 0;
    ASSERT_EQ(Message(legend, "GroupByName.Size").BuildMessage().ConvertToNum(&ranges), 1);
    ASSERT_GT(ranges, 0);
    XALUnicodeString previousEnd;
    for (int i = 1; i <= ranges; ++i) {
      SCOPED_TRACE(i);
      const XALMsg start = Message(legend, "GroupByName.Limit_Start_" + std::to_string(i));
      const XALMsg end = Message(legend, "GroupByName.Limit_End_" + std::to_string(i));
      ASSERT_EQ(start.IsEmpty(), 0);
      ASSERT_EQ(end.IsEmpty(), 0);
      XALUnicodeString s = start.BuildMessage();
      XALUnicodeString e = end.BuildMessage();
      // Both limits are compared in upper case, so the order does not depend on how the catalog
      // spells them.
      s.ToUpper();
      e.ToUpper();
      EXPECT_LE(s.SortCompare(e), 0);
      // Ranges follow one another in order.
      if (i > 1) {
        // The start must lie strictly after the previous end, so neighbouring ranges cannot
        // overlap: an end of "F" followed by a start of "F" would fail.
        EXPECT_GT(s.SortCompare(previousEnd), 0);
      }
      previousEnd = e;
    }
    // The entry after the last range must be missing, so Size can be neither too large nor too
    // small for the entries in the file.
    EXPECT_NE(Message(legend, "GroupByName.Limit_Start_" + std::to_string(ranges + 1)).IsEmpty(), 0);
  }
}

}  // namespace
