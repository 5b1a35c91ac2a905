// Module records: their announcement and withdrawal, the running of their
// registration tables, and the tables of libraries linked into the program.
#include <algorithm>
#include <mutex>
#include <vector>

#include "host/XALObjectModel.h"
#include "reference/host/ModuleRegistry.h"
#include "reference/host/XALHostControl.h"

namespace {

struct ModuleRegistry {
  std::mutex mutex;
  std::vector<xalhost::internal::ModuleSlot> slots;
  std::recursive_mutex loader;
};

ModuleRegistry& Registry() {
  // Made on first use, so a record built by any library's static
  // initialisation finds it; never destroyed, so records withdrawn by static
  // destructors at exit still find it.
  static ModuleRegistry* registry = new ModuleRegistry;
  return *registry;
}

/// The first announced record that no loader ran and nobody ran yet, marked
/// as run; null when there is none.
XALOMModule* ClaimLinkedModule() {
  ModuleRegistry& registry = Registry();
  std::lock_guard lock(registry.mutex);
  for (xalhost::internal::ModuleSlot& slot : registry.slots)
    if (!slot.tableRun && !slot.owner && !slot.fromPlugin) {
      slot.tableRun = true;
      return slot.module;
    }
  return nullptr;
}

}  // namespace

XALOMModule::XALOMModule(const XALOMModuleInfo& info) : _info(info) {
  ModuleRegistry& registry = Registry();
  std::lock_guard lock(registry.mutex);
  registry.slots.push_back(xalhost::internal::ModuleSlot{this, nullptr, false, false});
}

XALOMModule::~XALOMModule() {
  // Entries whose creation functions live in the departing library must not
  // outlive it.
  xalhost::internal::WithdrawDictionaryEntries(this);
  ModuleRegistry& registry = Registry();
  std::lock_guard lock(registry.mutex);
  std::erase_if(registry.slots, [this](const auto& slot) { return slot.module == this; });
}

namespace xalhost::internal {

std::vector<ModuleSlot> AnnouncedModules() {
  ModuleRegistry& registry = Registry();
  std::lock_guard lock(registry.mutex);
  return registry.slots;
}

bool HasTable(const XALOMModule* module) {
  const XALOMModuleInfo& info = module->GetInfo();
  return info.tableStart && info.tableEnd && info.tableStart <= info.tableEnd;
}

int RunModuleTable(XALOMModule* module, Plugin* owner) {
  ModuleRegistry& registry = Registry();
  {
    std::lock_guard lock(registry.mutex);
    for (ModuleSlot& slot : registry.slots)
      if (slot.module == module) {
        slot.tableRun = true;
        slot.owner = owner;
        if (owner) slot.fromPlugin = true;
      }
  }
  if (!HasTable(module)) return 0;
  const XALOMModuleInfo& info = module->GetInfo();
  int called = 0;
  const XALOMModule* previous = SetRunningModule(module);
  // The first slot is null by convention; any null slot is skipped.
  for (XALOMRegistrationFunction const* entry = info.tableStart; entry != info.tableEnd; ++entry) {
    if (!*entry) continue;
    (*entry)();
    ++called;
  }
  SetRunningModule(previous);
  return called;
}

void ReleaseModule(XALOMModule* module) {
  ModuleRegistry& registry = Registry();
  std::lock_guard lock(registry.mutex);
  for (ModuleSlot& slot : registry.slots)
    if (slot.module == module) {
      slot.tableRun = false;
      slot.owner = nullptr;
    }
}

LoaderLock::LoaderLock() { Registry().loader.lock(); }
LoaderLock::~LoaderLock() { Registry().loader.unlock(); }

}  // namespace xalhost::internal

namespace xalhost {

int RegisterLinkedModules() {
  internal::LoaderLock lock;
  int tables = 0;
  // One record at a time, found afresh: a table may announce or withdraw
  // records while it runs.
  while (XALOMModule* module = ClaimLinkedModule()) {
    if (!internal::HasTable(module)) continue;
    internal::RunModuleTable(module, nullptr);
    ++tables;
  }
  return tables;
}

}  // namespace xalhost
