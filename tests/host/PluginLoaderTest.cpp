// Loading plug-ins by path: the faults of a library that is no plug-in, and
// the life of one that is.
#include <dlfcn.h>
#include <link.h>

#include <gtest/gtest.h>

#include <string>

#include "host/XALObjectModel.h"
#include "reference/host/XALHostControl.h"

namespace {

/// The full path of a system library this process has loaded already.
std::string LoadedLibraryPath(const char* soname) {
  void* handle = dlopen(soname, RTLD_LAZY | RTLD_NOLOAD);
  if (!handle) return {};
  link_map* map = nullptr;
  std::string path;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) path = map->l_name;
  dlclose(handle);
  return path;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

struct ErrorCase {
  const char* what;
  std::string path;
  /// The whole message, or its start when a reason follows.
  std::string expected;
  bool reasonFollows;
};

void ExpectRefused(const ErrorCase& c) {
  SCOPED_TRACE(c.what);
  std::string error = "stale";
  xalhost::Plugin* plugin = xalhost::LoadPlugin(c.path, error);
  EXPECT_EQ(plugin, nullptr);
  if (c.reasonFollows) {
    EXPECT_TRUE(StartsWith(error, c.expected)) << error;
    EXPECT_GT(error.size(), c.expected.size()) << error;
  } else {
    EXPECT_EQ(error, c.expected);
  }
  EXPECT_EQ(error.find('\n'), std::string::npos);
  // Nothing ran: nothing was registered and nothing is left to run.
  EXPECT_EQ(xalhost::RegisterLinkedModules(), 0);
  if (plugin) xalhost::UnloadPlugin(plugin);
}

TEST(PluginLoaderTest, RefusesWhatIsNoPlugin) {
  xalhost::RegisterLinkedModules();
  const std::string missing = "/nonexistent/folder/libnothing.so";
  const std::string libm = LoadedLibraryPath("libm.so.6");
  ASSERT_NE(libm.find('/'), std::string::npos) << libm;
  const ErrorCase cases[] = {
      {"a path that does not exist", missing, missing + ": cannot load: ", true},
      {"a file that is no library", LUMO_SOURCE_DIR "/README.md",
       LUMO_SOURCE_DIR "/README.md: cannot load: ", true},
      {"a library without a module record", libm,
       libm + ": not a plug-in: no registration table", false},
      {"a bare name, which the system would search for", "libm.so.6",
       "libm.so.6: cannot load: ", true},
      {"an empty path", "", ": cannot load: ", true},
  };
  for (const ErrorCase& c : cases) ExpectRefused(c);
  // The system's own message comes with a load failure.
  std::string error;
  xalhost::LoadPlugin(missing, error);
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

TEST(PluginLoaderTest, UnloadOfNothingIsHarmless) {
  xalhost::UnloadPlugin(nullptr);
  EXPECT_EQ(xalhost::RegistrationCount(nullptr), 0);
}

#if defined(OM_TEST_PLUGIN_PATH) && defined(OM_PLAIN_LIBRARY_PATH)

/// Whether the system's loader has the library at `path` loaded.
bool IsLoaded(const char* path) {
  void* handle = dlopen(path, RTLD_LAZY | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

TEST(PluginLoaderTest, RefusesAPlainLibrary) {
  xalhost::RegisterLinkedModules();  // whatever is linked runs first
  ExpectRefused({"a library of our own without a module record", OM_PLAIN_LIBRARY_PATH,
                 std::string(OM_PLAIN_LIBRARY_PATH) + ": not a plug-in: no registration table",
                 false});
  // The refused library was closed again.
  EXPECT_FALSE(IsLoaded(OM_PLAIN_LIBRARY_PATH));
}

bool Instantiates(const char* className) {
  void* out = nullptr;
  HRESULT result = XALInstantiateComponent(className, CLSID_XALBaseUnknown, &out);
  if (out) static_cast<XALBaseUnknown*>(out)->Release();
  return XALSucceeded(result);
}

TEST(PluginLoaderTest, RunsTheTableAndWithdrawsItAtUnload) {
  xalhost::RegisterLinkedModules();
  ASSERT_FALSE(Instantiates("OmTestPluginWidget"));
  for (int round = 1; round <= 2; ++round) {  // a plug-in can be loaded again after unload
    SCOPED_TRACE(round);
    std::string error = "stale";
    xalhost::Plugin* plugin = xalhost::LoadPlugin(OM_TEST_PLUGIN_PATH, error);
    ASSERT_NE(plugin, nullptr) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(xalhost::RegistrationCount(plugin), 2);
    EXPECT_EQ(xalhost::RegisterLinkedModules(), 0);  // the loader ran it
    void* out = nullptr;
    ASSERT_EQ(XALInstantiateComponent("OmTestPluginWidget", CLSID_XALBaseUnknown, &out), S_OK);
    auto* widget = static_cast<XALBaseUnknown*>(out);
    EXPECT_STREQ(widget->IsA(), "OmTestPluginWidget");
    widget->Release();
    EXPECT_TRUE(Instantiates("OmTestPluginGadget"));

    // Loaded twice: the same plug-in, its table not run again; the entries
    // stay until the last unload.
    xalhost::Plugin* again = xalhost::LoadPlugin(OM_TEST_PLUGIN_PATH, error);
    EXPECT_EQ(again, plugin);
    EXPECT_EQ(xalhost::RegistrationCount(again), 2);
    xalhost::UnloadPlugin(again);
    EXPECT_TRUE(Instantiates("OmTestPluginWidget"));
    EXPECT_TRUE(IsLoaded(OM_TEST_PLUGIN_PATH));

    xalhost::UnloadPlugin(plugin);
    // Every handle of the two loads was given back.
    EXPECT_FALSE(IsLoaded(OM_TEST_PLUGIN_PATH));
    EXPECT_FALSE(Instantiates("OmTestPluginWidget"));
    EXPECT_FALSE(Instantiates("OmTestPluginGadget"));
    EXPECT_EQ(xalhost::RegisterLinkedModules(), 0);
  }
}

#endif

}  // namespace
