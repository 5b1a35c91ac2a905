// The web server's page files: only a regular file of the web folder is
// served. A symbolic link there, whether it points at another file of the
// folder or out of it, is not followed; a folder, a pipe or a file too large
// is not read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/compass-demo/Serve.h"

namespace compassdemo {
namespace {

namespace fs = std::filesystem;

class PageFileTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/compass-page-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    _root = pattern;
    fs::create_directory(_root / "web");
    Write(_root / "web" / "index.html", "<p>page</p>");
    Write(_root / "secret.txt", "not for the page");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(_root, ignored);
  }
  static void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  std::string Web() const { return (_root / "web").string(); }

  fs::path _root;
};

TEST_F(PageFileTest, OnlyARegularFileOfTheFolderIsRead) {
  fs::create_symlink(_root / "secret.txt", _root / "web" / "outside.js");
  fs::create_symlink("index.html", _root / "web" / "inside.js");
  fs::create_symlink(_root / "web" / "missing", _root / "web" / "dangling.js");
  fs::create_directory(_root / "web" / "folder.css");
  ASSERT_EQ(::mkfifo((_root / "web" / "pipe.svg").c_str(), 0600), 0);
  fs::create_directory(_root / "linked");
  Write(_root / "linked" / "index.html", "<p>through a linked folder</p>");

  struct Case {
    const char* name;
    bool read;
  };
  const Case cases[] = {
      {"index.html", true},   {"outside.js", false}, {"inside.js", false},
      {"dangling.js", false}, {"folder.css", false}, {"pipe.svg", false},
      {"missing.js", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = "left over";
    EXPECT_EQ(ReadPageFile(Web(), c.name, text), c.read);
    if (c.read) {
      EXPECT_EQ(text, "<p>page</p>");
    }
    EXPECT_EQ(text.find("not for the page"), std::string::npos);
  }
  // The folder itself may be reached through a link (an installed tree);
  // only what is in it must be a file of its own.
  fs::create_directory_symlink(_root / "linked", _root / "via-link");
  std::string text;
  EXPECT_TRUE(ReadPageFile((_root / "via-link").string(), "index.html", text));
  EXPECT_EQ(text, "<p>through a linked folder</p>");
  EXPECT_FALSE(ReadPageFile((_root / "no-such-folder").string(), "index.html", text));
}

TEST_F(PageFileTest, AFileLargerThanFourMebibytesIsNotRead) {
  {
    std::ofstream big(_root / "web" / "compass.js", std::ios::binary);
    big.seekp(4 * 1024 * 1024);
    big.put('x');
  }
  std::string text;
  EXPECT_FALSE(ReadPageFile(Web(), "compass.js", text));
  fs::resize_file(_root / "web" / "compass.js", 4 * 1024 * 1024);
  EXPECT_TRUE(ReadPageFile(Web(), "compass.js", text));
  EXPECT_EQ(text.size(), 4u * 1024 * 1024);
}

}  // namespace
}  // namespace compassdemo
