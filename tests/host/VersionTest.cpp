// The version a host compiles against (Version.h) and the one the loaded
// libraries give at run time and carry in their sonames.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "Version.h"
#include "reference/bubble/LUMBubbleReference.h"
#include "reference/host/XALHostControl.h"

namespace {

std::string Dotted(int major, int minor, int patch) {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

// The file the dynamic loader took a function from: the name the program was
// linked against, which is the library's soname.
std::string LoadedFileOf(const void* function) {
  Dl_info info{};
  if (dladdr(function, &info) == 0 || info.dli_fname == nullptr) return {};
  return info.dli_fname;
}

TEST(Version, HeaderStringIsItsThreeNumbers) {
  EXPECT_EQ(LUMORVEXCOMPASS_VERSION_STRING,
            Dotted(LUMORVEXCOMPASS_VERSION_MAJOR, LUMORVEXCOMPASS_VERSION_MINOR,
                   LUMORVEXCOMPASS_VERSION_PATCH));
}

TEST(Version, LoadedLibrariesGiveTheHeadersVersionAndCarryMajorMinorInTheirSonames) {
  const std::string soSuffix = ".so." + std::to_string(LUMORVEXCOMPASS_VERSION_MAJOR) + "." +
                               std::to_string(LUMORVEXCOMPASS_VERSION_MINOR);
  struct Case {
    const char* library;
    const char* version;
    const void* function;
  };
  const Case cases[] = {
      {"libXALHost", xalhost::Version(), reinterpret_cast<const void*>(&xalhost::Version)},
      {"libLUMOrvexBubble", lumref::Version(), reinterpret_cast<const void*>(&lumref::Version)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    EXPECT_STREQ(c.version, LUMORVEXCOMPASS_VERSION_STRING);
    const std::string file = LoadedFileOf(c.function);
    const std::string wanted = std::string("/") + c.library + soSuffix;
    ASSERT_GE(file.size(), wanted.size()) << file;
    EXPECT_EQ(file.substr(file.size() - wanted.size()), wanted) << file;
  }
}

}  // namespace
