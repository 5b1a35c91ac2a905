// What a catalog file may be and cost: only regular files are read, without
// ever blocking; files and lines over the host's limits are refused; every
// line end style cuts lines; a file full of faults reports a bounded number
// of them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "host/XALMsgCatalog.h"
#include "reference/host/XALHostControl.h"
#include "tests/support/CatalogFixture.h"

namespace {

namespace fs = std::filesystem;

// The fixture and the tests all use this one catalog name. PathOf adds ".msg" to it, so the path a
// diagnostic must start with follows from the language alone.
constexpr const char* kCatalog = "TestCatalog";

std::string Narrow(const XALUnicodeString& s) { return s.ConvertToChar().Std(); }

// Looks the key up with no arguments to fill in. A result of "<default>" is how the tests see that
// the key or the whole catalog is absent, so no test message may have that text itself.
std::string Build(const char* key) {
  return Narrow(XALMsgCatalog::BuildMessage(XALString(kCatalog), XALString(key), nullptr, 0,
                                            XALUnicodeString("<default>")));
}

// A text shorter than the prefix compares as unequal, so no length check is needed first.
bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

/// Sets the catalog limits for its lifetime.
class ScopedLimits {
 public:
  // The old limits are read in the initializer list, before the body replaces them. Setting first
  // would make the destructor restore the new limits.
  explicit ScopedLimits(const xalhost::CatalogLimits& limits)
      : _previous(xalhost::GetCatalogLimits()) {
    xalhost::SetCatalogLimits(limits);
  }
  ~ScopedLimits() { xalhost::SetCatalogLimits(_previous); }
  // A copy would put the old limits back a second time, possibly over limits set in between.
  ScopedLimits(const ScopedLimits&) = delete;
  ScopedLimits& operator=(const ScopedLimits&) = delete;

 private:
  xalhost::CatalogLimits _previous;
};

/// A Unix socket bound at `path` for its lifetime.
class BoundSocket {
 public:
  // Binding creates the socket's file at the path. A failure is recorded without throwing, so
  // construction completes and the destructor still closes a descriptor that was opened.
  explicit BoundSocket(const std::string& path) : _fd(::socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The size test uses >= because the terminating zero needs a place too: a path of exactly
    // sizeof(sun_path) characters would not fit with it.
    if (_fd < 0 || path.size() >= sizeof(address.sun_path)) {
      ADD_FAILURE() << "cannot make a socket at " << path;
      return;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (::bind(_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
      ADD_FAILURE() << "cannot bind a socket at " << path << ": " << std::strerror(errno);
  }
  // Closing the descriptor does not remove the file that bind made, so whoever owns the path must
  // delete it.
  ~BoundSocket() {
    if (_fd >= 0) ::close(_fd);
  }
  // Two copies would close the same descriptor twice, and the second close could hit an unrelated
  // file that has been given that number.
  BoundSocket(const BoundSocket&) = delete;
  BoundSocket& operator=(const BoundSocket&) = delete;

 private:
  int _fd;
};

class CatalogFileTest : public testing::Test {
 protected:
  std::string PathOf(const std::string& language) const {
    return catalogs.Folder() + "/" + language + "/" + kCatalog + ".msg";
  }

  /// Loads the catalog on another thread and gives whether it loaded. A
  /// load still running after ten seconds is a failure; a FIFO it would
  /// wait on is then opened for writing, which lets it go.
  bool LoadWithin10s(const std::string& fifo = "") {
    // The load needs its own thread so that a blocked open can be timed. A timeout alone does not
    // end it: both get() and the destructor of a future from std::async wait for the thread, so a
    // stuck load has to be released first.
    auto load = std::async(std::launch::async, [] {
      XALMsgCatalog catalog;
      return catalog.LoadMsgCatalog(XALString(kCatalog)) != 0;
    });
    if (load.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << "loading the catalog blocked";
      if (!fifo.empty()) {
        // With a reader waiting in open, this succeeds and lets that open return; closing at once
        // then gives the reader end of file. Without a reader, O_NONBLOCK makes the call fail
        // instead of blocking the test as well.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
      }
    }
    return load.get();
  }

  lumotest::TempCatalog catalogs;
  lumotest::ErrorCapture errors;
};

TEST_F(CatalogFileTest, OnlyRegularFilesAreReadAndNothingBlocks) {
  struct Case {
    const char* name;
    const char* kind;  // what the diagnostic calls it
    std::function<void(const std::string& path)> make;
  };
  // Keeps each socket bound while the load runs, after the lambda that made it has returned. It is
  // declared before the cases because one of them captures it by reference.
  std::vector<std::unique_ptr<BoundSocket>> sockets;
  const Case cases[] = {
      {"a folder", "a folder",
       [](const std::string& path) { fs::create_directories(fs::path(path) / "inside"); }},
      {"a FIFO", "a FIFO",
       [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
      {"a device", "a character device",
       [](const std::string& path) { fs::create_symlink("/dev/null", path); }},
      {"a socket", "a socket",
       [&sockets](const std::string& path) {
         sockets.push_back(std::make_unique<BoundSocket>(path));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* language : {"en", "fr"}) {
      SCOPED_TRACE(language);
      // Both languages are cleared on each pass, since the English file written for a French pass
      // would otherwise make the next English pass load.
      catalogs.Remove(kCatalog, "en");
      catalogs.Remove(kCatalog, "fr");
      catalogs.SetLanguage(language);
      // In French, the refused French file gives way to the English one.
      const bool french = std::string(language) == "fr";
      if (french) catalogs.Write("en", kCatalog, "K = english\n");
      const std::string path = PathOf(language);
      std::error_code ec;
      fs::remove_all(path, ec);
      fs::create_directories(fs::path(path).parent_path());
      c.make(path);
      // The path was filled directly and not through the fixture's Write, so anything cached from
      // an earlier pass is dropped here, before the load under test.
      xalhost::ClearCatalogCache();
      // Cleared after the setup, so that the count below covers just the load and the lookup that
      // follow.
      errors.Clear();

      EXPECT_EQ(LoadWithin10s(fs::is_fifo(path) ? path : ""), french);
      EXPECT_EQ(Build("K"), french ? "english" : "<default>");
      // The load and Build both ask for the catalog, yet one line is expected: a refused file is
      // not reported again on the second use.
      ASSERT_EQ(errors.Lines().size(), 1u) << "one diagnostic for the refused file";
      EXPECT_TRUE(StartsWith(errors.Lines()[0], path + ": ")) << errors.Lines()[0];
      EXPECT_TRUE(Contains(errors.Lines()[0], c.kind)) << errors.Lines()[0];
      // For the device case this removes the symbolic link and leaves /dev/null alone, as
      // remove_all does not follow links.
      fs::remove_all(path, ec);
    }
    sockets.clear();
  }
}

// Tries both ways a file can be missing: first the French one with English to fall back on, then
// both. Neither may leave a diagnostic, unlike a file that exists but is refused.
TEST_F(CatalogFileTest, AMissingFileIsNotAFault) {
  catalogs.SetLanguage("fr");
  catalogs.Write("en", kCatalog, "K = english\n");
  EXPECT_EQ(Build("K"), "english");
  catalogs.Remove(kCatalog, "en");
  EXPECT_EQ(Build("K"), "<default>");
  EXPECT_TRUE(errors.Lines().empty());
}

TEST_F(CatalogFileTest, FilesAndLinesOverTheLimitsAreRefused) {
  const ScopedLimits limits({/*fileBytes=*/200, /*lineBytes=*/40});
  const std::string first = "First = a\n";  // 10 bytes
  // 19 lines of 10 bytes make 190, and with the 10 bytes of "First" the file is exactly at the
  // limit of 200. One more "#" gives the 201 that the diagnostic names.
  std::string comments;                     // 190 bytes in short lines
  for (int i = 0; i < 19; ++i) comments += "# comment\n";
  // A message line of exactly `length` bytes, without its line end.
  auto lineOf = [](std::size_t length) {
    // The head takes 7 bytes, so a length of 40 adds 33 x's. A length under 7 would wrap around in
    // the unsigned subtraction.
    const std::string head = "Long = ";
    return head + std::string(length - head.size(), 'x');
  };
  struct Case {
    const char* name;
    std::string text;
    bool loads;
    bool longLoads;     // "Long" present
    const char* fault;  // a part of the one diagnostic, or null for none
    const char* where;  // what follows the path in it
  };
  // An oversized file is refused whole, while an oversized line costs just that line. Line ends do
  // not count towards the line limit: 40 bytes followed by CR LF still pass.
  const Case cases[] = {
      {"a file at the limit", first + comments, true, false, nullptr, ""},
      {"a file one byte over", first + comments + "#", false, false,
       "201 bytes, larger than the limit of 200 bytes", ": "},
      {"a line at the limit", first + lineOf(40) + "\n", true, true, nullptr, ""},
      {"a line at the limit with a Windows line end", first + lineOf(40) + "\r\n", true, true,
       nullptr, ""},
      {"a line one byte over", first + lineOf(41) + "\nAfter = b\n", true, false,
       "41 bytes in one line, longer than the limit of 40 bytes", ":2: "},
      {"a last line over without a line end", first + lineOf(60), true, false,
       "longer than the limit", ":2: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    catalogs.Write(kCatalog, c.text);
    errors.Clear();
    XALMsgCatalog catalog;
    EXPECT_EQ(catalog.LoadMsgCatalog(XALString(kCatalog)) != 0, c.loads);
    EXPECT_EQ(Build("First"), c.loads ? "a" : "<default>");
    EXPECT_EQ(Build("Long") != "<default>", c.longLoads);
    // "After" stands behind the line that is too long, so finding it shows that reading picks up
    // again at the next line.
    if (Contains(c.text, "After")) {
      EXPECT_EQ(Build("After"), "b");
    }
    if (c.fault == nullptr) {
      EXPECT_TRUE(errors.Lines().empty());
      continue;
    }
    ASSERT_EQ(errors.Lines().size(), 1u);
    EXPECT_TRUE(StartsWith(errors.Lines()[0], PathOf("en") + c.where)) << errors.Lines()[0];
    EXPECT_TRUE(Contains(errors.Lines()[0], c.fault)) << errors.Lines()[0];
  }
}

TEST_F(CatalogFileTest, DefaultLimitsAreFourMiBPerFileAndSixtyFourKiBPerLine) {
  xalhost::ResetCatalogSettings();
  const xalhost::CatalogLimits defaults = xalhost::GetCatalogLimits();
  EXPECT_EQ(defaults.fileBytes, 4u << 20);
  EXPECT_EQ(defaults.lineBytes, 64u << 10);
  // The reset also drops the folder and language the fixture had set, so both are set again before
  // anything is read.
  xalhost::SetCatalogFolder(catalogs.Folder());
  xalhost::SetLanguage("en");

  // What the defaults let through and what they stop.
  const std::string atLineLimit = "Long = " + std::string((64u << 10) - 7, 'x');
  catalogs.Write(kCatalog, "First = a\n" + atLineLimit + "x\n" + atLineLimit + "\n");
  EXPECT_EQ(Build("First"), "a");
  EXPECT_EQ(Build("Long").size(), (64u << 10) - 7);
  ASSERT_EQ(errors.Lines().size(), 1u);
  EXPECT_TRUE(StartsWith(errors.Lines()[0], PathOf("en") + ":2: ")) << errors.Lines()[0];

  std::string big = "First = a\n";
  // Fills the file to 4194305 bytes, one over the limit. The run of "#" is also far over the line
  // limit, but the single diagnostic expected is about the file's size.
  big += std::string((4u << 20) + 1 - big.size(), '#');
  catalogs.Write(kCatalog, big);
  errors.Clear();
  EXPECT_EQ(Build("First"), "<default>");
  ASSERT_EQ(errors.Lines().size(), 1u);
  EXPECT_TRUE(Contains(errors.Lines()[0], "larger than the limit")) << errors.Lines()[0];
}

TEST_F(CatalogFileTest, TheEnvironmentCanSetTheLimits) {
  struct Case {
    const char* file;  // XAL_CATALOG_MAX_FILE_BYTES, nullptr for unset
    const char* line;  // XAL_CATALOG_MAX_LINE_BYTES
    std::size_t fileBytes;
    std::size_t lineBytes;
  };
  // A value counts if it is a plain positive decimal number that fits. Empty, zero, signed,
  // suffixed, space-led or overflowing text leaves the default, and each variable is judged on its
  // own: "1" with the other unset gives 1 and 65536.
  const Case cases[] = {
      {"100", "10", 100, 10},
      {"1", nullptr, 1, 64u << 10},
      {nullptr, "200000", 4u << 20, 200000},
      {"", "", 4u << 20, 64u << 10},
      {"0", "-3", 4u << 20, 64u << 10},
      {"12k", " 5", 4u << 20, 64u << 10},
      {"99999999999999999999999", "+7", 4u << 20, 64u << 10},
  };
  // Null removes the variable, while "" sets it to empty text; the cases tell the two apart.
  auto put = [](const char* name, const char* value) {
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file ? c.file : "(unset)") + " / " + (c.line ? c.line : "(unset)"));
    put("XAL_CATALOG_MAX_FILE_BYTES", c.file);
    put("XAL_CATALOG_MAX_LINE_BYTES", c.line);
    // The environment is taken up on a reset, so changing a variable without this call would leave
    // the earlier limits in force.
    xalhost::ResetCatalogSettings();
    const xalhost::CatalogLimits limits = xalhost::GetCatalogLimits();
    EXPECT_EQ(limits.fileBytes, c.fileBytes);
    EXPECT_EQ(limits.lineBytes, c.lineBytes);
  }
  unsetenv("XAL_CATALOG_MAX_FILE_BYTES");
  unsetenv("XAL_CATALOG_MAX_LINE_BYTES");
  xalhost::ResetCatalogSettings();

  // A limit from the environment is the one reading obeys.
  setenv("XAL_CATALOG_MAX_FILE_BYTES", "16", 1);
  xalhost::ResetCatalogSettings();
  // Unset only after the reset has read it: the limit of 16 stays in the settings, and the
  // variable does not leak into later tests. The file written below has 21 bytes and is therefore
  // refused.
  unsetenv("XAL_CATALOG_MAX_FILE_BYTES");
  xalhost::SetCatalogFolder(catalogs.Folder());
  xalhost::SetLanguage("en");
  catalogs.Write(kCatalog, "First = a\nSecond = b\n");
  EXPECT_EQ(Build("First"), "<default>");
  ASSERT_EQ(errors.Lines().size(), 1u);
  EXPECT_TRUE(Contains(errors.Lines()[0], "larger than the limit")) << errors.Lines()[0];
  // Drops the limit of 16, which would otherwise outlive this test in the process-wide settings.
  xalhost::ResetCatalogSettings();
}

TEST_F(CatalogFileTest, EveryLineEndStyleEndsALine) {
  struct Case {
    const char* name;
    std::string text;
    int badLine;  // the line number the diagnostic names
  };
  const Case cases[] = {
      {"Unix", "A = 1\nbad line\nB = 2\n", 2},
      {"Windows", "A = 1\r\nbad line\r\nB = 2\r\n", 2},
      {"CR only", "A = 1\rbad line\rB = 2\r", 2},
      {"CR only, no last line end", "A = 1\rbad line\rB = 2", 2},
      {"CR only with an empty line", "A = 1\r\rbad line\rB = 2", 3},
      {"mixed", "A = 1\r\n\rbad line\nB = 2\r", 3},
      {"CR LF is one line end, LF CR two", "A = 1\n\rbad line\r\nB = 2", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    catalogs.Write(kCatalog, c.text);
    errors.Clear();
    EXPECT_EQ(Build("A"), "1");
    EXPECT_EQ(Build("B"), "2");
    ASSERT_EQ(errors.Lines().size(), 1u);
    EXPECT_TRUE(
        StartsWith(errors.Lines()[0], PathOf("en") + ":" + std::to_string(c.badLine) + ": "))
        << errors.Lines()[0];
  }
}

TEST_F(CatalogFileTest, AFileFullOfFaultsReportsAHundredAndStillLoads) {
  std::string text;
  // Five times as many faults as may be reported, with the good line behind them all, so finding
  // "K" shows that parsing goes on after reporting stops.
  for (int i = 0; i < 500; ++i) text += "no equals sign\n";
  text += "K = kept\n";
  catalogs.Write(kCatalog, text);
  EXPECT_EQ(Build("K"), "kept");
  ASSERT_EQ(errors.Lines().size(), 100u);
  // The hundredth diagnostic still names its own line, 100, and also says that further faults are
  // not reported; the other 400 leave no line.
  EXPECT_TRUE(StartsWith(errors.Lines()[99], PathOf("en") + ":100: ")) << errors.Lines()[99];
  EXPECT_TRUE(Contains(errors.Lines()[99], "not reported")) << errors.Lines()[99];
}

}  // namespace
