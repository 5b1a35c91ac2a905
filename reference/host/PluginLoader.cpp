// Loading a plug-in by path: the library's static initialisation announces
// its module records; the loader runs their registration tables and, at
// unload, withdraws what they registered.
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/XALObjectModel.h"
#include "reference/host/ModuleRegistry.h"
#include "reference/host/XALHostControl.h"

namespace {

/// One reference of the system's loader on a library: what dlopen gave,
/// given back with dlclose when the handle goes.
class LibraryHandle {
 public:
  LibraryHandle() = default;
  explicit LibraryHandle(void* handle) : _handle(handle) {}
  LibraryHandle(LibraryHandle&& other) noexcept : _handle(std::exchange(other._handle, nullptr)) {}
  LibraryHandle& operator=(LibraryHandle&& other) noexcept {
    LibraryHandle moved(std::move(other));
    std::swap(_handle, moved._handle);
    return *this;
  }
  ~LibraryHandle() {
    if (_handle) dlclose(_handle);
  }

  void* get() const { return _handle; }
  explicit operator bool() const { return _handle != nullptr; }

 private:
  void* _handle = nullptr;
};

}  // namespace

namespace xalhost {

class Plugin {
 public:
  std::string path;
  LibraryHandle library;
  /// The handles of later loads of the same library, one per LoadPlugin that
  /// no UnloadPlugin took back; each unload gives one back.
  std::vector<LibraryHandle> extraLoads;
  std::vector<XALOMModule*> modules;
  int registrations = 0;
};

}  // namespace xalhost

namespace {

using xalhost::Plugin;

/// The loaded plug-ins. Used under the loader lock only; never destroyed.
std::vector<std::unique_ptr<Plugin>>& Plugins() {
  static auto* plugins = new std::vector<std::unique_ptr<Plugin>>;
  return *plugins;
}

/// The link map of the library that contains `address`, or null.
const link_map* LibraryOf(const void* address) {
  Dl_info info;
  link_map* map = nullptr;
  if (!dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP)) return nullptr;
  return map;
}

const link_map* LibraryOfHandle(void* handle) {
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0) return nullptr;
  return map;
}

/// The module records that belong to the library just opened and that no one
/// ran: those it announced while it was opened (its dependencies' included)
/// and those that live in it and were announced before (a library that an
/// earlier unload could not remove from the process).
std::vector<XALOMModule*> ModulesOf(void* handle,
                                    const std::vector<xalhost::internal::ModuleSlot>& before) {
  const link_map* library = LibraryOfHandle(handle);
  std::vector<XALOMModule*> modules;
  for (const xalhost::internal::ModuleSlot& slot : xalhost::internal::AnnouncedModules()) {
    if (slot.owner || slot.tableRun) continue;
    bool announcedWhileOpening = std::none_of(before.begin(), before.end(), [&](const auto& b) {
      return b.module == slot.module;
    });
    if (announcedWhileOpening || (library && LibraryOf(slot.module) == library))
      modules.push_back(slot.module);
  }
  return modules;
}

std::string LastLoaderError() {
  const char* text = dlerror();
  return text ? text : "unknown error";
}

}  // namespace

namespace xalhost {

Plugin* LoadPlugin(const std::string& path, std::string& error) {
  error.clear();
  // A bare name would make the system search its library path: only a path
  // to a file is loaded.
  if (path.find('/') == std::string::npos) {
    error = path + ": cannot load: not a path to a library file";
    return nullptr;
  }
  internal::LoaderLock lock;
  std::vector<internal::ModuleSlot> before = internal::AnnouncedModules();
  dlerror();
  LibraryHandle library(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!library) {
    error = path + ": cannot load: " + LastLoaderError();
    return nullptr;
  }
  for (const std::unique_ptr<Plugin>& loaded : Plugins()) {
    if (loaded->library.get() == library.get()) {
      // The same library again (perhaps by another path): its table ran
      // already; the extra handle is given back by the matching unload.
      loaded->extraLoads.push_back(std::move(library));
      return loaded.get();
    }
  }
  std::vector<XALOMModule*> modules = ModulesOf(library.get(), before);
  if (std::none_of(modules.begin(), modules.end(), internal::HasTable)) {
    error = path + ": not a plug-in: no registration table";
    return nullptr;
  }
  auto made = std::make_unique<Plugin>();
  Plugin* plugin = made.get();
  plugin->path = path;
  plugin->library = std::move(library);
  plugin->modules = std::move(modules);
  Plugins().push_back(std::move(made));
  for (XALOMModule* module : plugin->modules)
    plugin->registrations += internal::RunModuleTable(module, plugin);
  return plugin;
}

void UnloadPlugin(Plugin* plugin) {
  if (!plugin) return;
  internal::LoaderLock lock;
  std::vector<std::unique_ptr<Plugin>>& plugins = Plugins();
  auto found = std::find_if(plugins.begin(), plugins.end(),
                            [plugin](const auto& loaded) { return loaded.get() == plugin; });
  if (found == plugins.end()) {
    ReportError("plug-in loader: unload of a plug-in that is not loaded ignored");
    return;
  }
  if (!plugin->extraLoads.empty()) {
    plugin->extraLoads.pop_back();
    return;
  }
  // Withdrawn before the code of the creation functions goes away. A record
  // that outlives the unload (the system may keep the library) can be run
  // again by a later load.
  for (XALOMModule* module : plugin->modules) {
    internal::WithdrawDictionaryEntries(module);
    internal::ReleaseModule(module);
  }
  plugins.erase(found);  // closes the library
}

int RegistrationCount(const Plugin* plugin) { return plugin ? plugin->registrations : 0; }

}  // namespace xalhost
