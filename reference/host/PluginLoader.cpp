// Loading a plug-in by path: the library's static initialisation announces
// its module records; the loader runs their registration tables and, at
// unload, withdraws what they registered.
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/XALObjectModel.h"
#include "reference/host/ModuleRegistry.h"
#include "reference/host/XALHostControl.h"

namespace xalhost {

class Plugin {
 public:
  std::string path;
  void* handle = nullptr;
  std::vector<XALOMModule*> modules;
  int registrations = 0;
  /// LoadPlugin calls that gave this plug-in and no UnloadPlugin took back.
  int loads = 1;
};

}  // namespace xalhost

namespace {

using xalhost::Plugin;

/// The loaded plug-ins. Used under the loader lock only; never destroyed.
std::vector<Plugin*>& Plugins() {
  static std::vector<Plugin*>* plugins = new std::vector<Plugin*>;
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

/// The live components whose class belongs to `library`: the object's first
/// word is its virtual table, which the library that defines the class holds.
long LiveComponentsOf(const link_map* library) {
  if (!library) return 0;
  long count = 0;
  for (const void* component : xalhost::internal::LiveComponentAddresses()) {
    const void* table = *static_cast<const void* const*>(component);
    if (table && LibraryOf(table) == library) ++count;
  }
  return count;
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
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    error = path + ": cannot load: " + LastLoaderError();
    return nullptr;
  }
  for (Plugin* loaded : Plugins()) {
    if (loaded->handle == handle) {
      // The same library again (perhaps by another path): its table ran
      // already; the extra handle is given back by the matching unload.
      ++loaded->loads;
      return loaded;
    }
  }
  std::vector<XALOMModule*> modules = ModulesOf(handle, before);
  if (std::none_of(modules.begin(), modules.end(), internal::HasTable)) {
    dlclose(handle);
    error = path + ": not a plug-in: no registration table";
    return nullptr;
  }
  auto* plugin = new Plugin;
  plugin->path = path;
  plugin->handle = handle;
  plugin->modules = std::move(modules);
  Plugins().push_back(plugin);
  for (XALOMModule* module : plugin->modules)
    plugin->registrations += internal::RunModuleTable(module, plugin);
  return plugin;
}

bool UnloadPlugin(Plugin* plugin) {
  if (!plugin) return false;
  internal::LoaderLock lock;
  std::vector<Plugin*>& plugins = Plugins();
  auto found = std::find(plugins.begin(), plugins.end(), plugin);
  if (found == plugins.end()) {
    ReportError("plug-in loader: unload of a plug-in that is not loaded ignored");
    return false;
  }
  if (plugin->loads > 1) {
    --plugin->loads;
    dlclose(plugin->handle);
    return true;
  }
  // The last unload would take the code of the plug-in's live components
  // away: their next call (a release, a notification, a delayed destruction)
  // would jump into nothing. The plug-in stays loaded until they are gone.
  const long live = LiveComponentsOf(LibraryOfHandle(plugin->handle));
  if (live > 0) {
    ReportError(plugin->path + ": unload refused: " + std::to_string(live) +
                " live component(s) of the plug-in");
    return false;
  }
  --plugin->loads;
  plugins.erase(found);
  // Withdrawn before the code of the creation functions goes away. A record
  // that outlives the unload (the system may keep the library) can be run
  // again by a later load.
  for (XALOMModule* module : plugin->modules) {
    internal::WithdrawDictionaryEntries(module);
    internal::ReleaseModule(module);
  }
  dlclose(plugin->handle);
  delete plugin;
  return true;
}

int RegistrationCount(const Plugin* plugin) { return plugin ? plugin->registrations : 0; }

}  // namespace xalhost
