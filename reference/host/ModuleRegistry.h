// Internal to the host runtime: the records of announced modules, the link
// between a module and the dictionary entries its table made, and the making
// of the host's own meta-objects. Libraries loaded into the host never see it.
#pragma once

#include <vector>

#include "host/XALObjectModel.h"

namespace xalhost {
class Plugin;
}

namespace xalhost::internal {

/// The meta-object named `name`, made on the first request (with the
/// interface identifier `interfaceId`, which may be null) and given back
/// unchanged on later ones. Takes the object-model guard.
const XALMetaClass* RetrieveMetaObject(const char* name, ENUMTypeOfClass kind,
                                       const XALMetaClass* base, std::size_t instanceSize,
                                       const IID* interfaceId);

/// The identifier of the interface named `interfaceName` (an interface
/// meta-object's name or the interface name of a tie meta-object).
bool InterfaceIdOfName(const char* interfaceName, IID* iid);

/// The dictionary part of QueryInterface: for `meta` and each of its bases,
/// the latest entry for `iid` whose condition holds gives the interface of
/// `component`. E_NOINTERFACE (or E_OUTOFMEMORY when a creation function
/// gave nothing) with *out null otherwise.
HRESULT QueryDictionary(XALBaseUnknown* component, const XALMetaClass* meta, const IID& iid,
                        void** out);

/// Module records announced by the libraries of the process and not yet
/// withdrawn. A record belongs to at most one loaded plug-in.
struct ModuleSlot {
  XALOMModule* module;
  /// The plug-in that ran the record's table, or null.
  Plugin* owner;
  bool tableRun;
  /// A loader claimed the record once: only a loader runs its table again.
  bool fromPlugin;
};

/// A copy of the announced records, in announcement order.
std::vector<ModuleSlot> AnnouncedModules();

/// Whether the record points at a registration table (which may hold
/// nothing but its null first slot).
bool HasTable(const XALOMModule* module);

/// Runs the registration table of `module`: the dictionary entries made by
/// its functions remember the module. Marks the record as run (by `owner`,
/// which may be null) and gives the number of functions called.
int RunModuleTable(XALOMModule* module, Plugin* owner);

/// Forgets that the record's table ran: it belongs to nobody again.
void ReleaseModule(XALOMModule* module);

/// Removes every dictionary entry (both kinds) made while the table of
/// `module` ran; gives how many were removed.
int WithdrawDictionaryEntries(const XALOMModule* module);

/// Makes `module` the one whose table runs on this thread (null: none);
/// gives the previous one.
const XALOMModule* SetRunningModule(const XALOMModule* module);

/// The addresses of the components allocated with XALBaseUnknown::operator
/// new and not yet freed (each the start of its most derived object).
std::vector<const void*> LiveComponentAddresses();

/// Serialises loading, unloading and the running of linked tables, so that a
/// record is never run twice. Recursive: a table may load a plug-in.
class LoaderLock {
 public:
  LoaderLock();
  ~LoaderLock();
  LoaderLock(const LoaderLock&) = delete;
  LoaderLock& operator=(const LoaderLock&) = delete;
};

}  // namespace xalhost::internal
