// The dictionary: creation functions of (component, interface) pairs and of
// class names, the module each entry came from, and what answers from it
// (QueryInterface, ToCreateBOA, XALInstantiateComponent).
#include <algorithm>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/XALObjectModel.h"
#include "reference/host/ModuleRegistry.h"
#include "reference/host/XALHostControl.h"

namespace {

struct InterfaceEntry {
  IID iid;
  XALCreationFunction creation;
  XALConditionFunction condition;
  int flag;
  const XALOMModule* module;
};

struct ClassEntry {
  XALClassCreationFunction creation;
  const XALOMModule* module;
};

struct Dictionary {
  std::mutex mutex;
  /// Entries by component meta-object, in registration order.
  std::unordered_map<const XALMetaClass*, std::vector<InterfaceEntry>> interfaces;
  /// Creation functions by class name, in registration order.
  std::unordered_map<std::string, std::vector<ClassEntry>> classes;
};

Dictionary& TheDictionary() {
  // Never destroyed: module records withdraw their entries from their own
  // static destructors, which may run after this file's statics.
  static Dictionary* dictionary = new Dictionary;
  return *dictionary;
}

/// The module whose table runs on this thread, recorded with each entry.
thread_local const XALOMModule* t_runningModule = nullptr;

/// The identifier an interface meta-object stands for.
IID InterfaceIdOf(const XALMetaClass* interfaceMeta) {
  const IID* iid = interfaceMeta->GetInterfaceId();
  return iid ? *iid : interfaceMeta->GetClassId();
}

struct Candidate {
  XALCreationFunction creation;
  XALConditionFunction condition;
};

}  // namespace

void XALFillDictionary::Register(const XALMetaClass* componentMeta,
                                 const XALMetaClass* interfaceMeta, XALCreationFunction creation,
                                 XALConditionFunction condition, int flag) {
  if (!componentMeta || !interfaceMeta || !creation) {
    xalhost::ReportError(
        "dictionary: registration without a component, an interface or a creation function "
        "ignored");
    return;
  }
  Dictionary& dictionary = TheDictionary();
  std::lock_guard lock(dictionary.mutex);
  dictionary.interfaces[componentMeta].push_back(
      InterfaceEntry{InterfaceIdOf(interfaceMeta), creation, condition, flag, t_runningModule});
}

void XALFillDictionary::RegisterFunctionCreation(const char* className,
                                                 XALClassCreationFunction creation) {
  if (!className || !*className || !creation) {
    xalhost::ReportError(
        "dictionary: class registration without a name or a creation function ignored");
    return;
  }
  Dictionary& dictionary = TheDictionary();
  std::lock_guard lock(dictionary.mutex);
  dictionary.classes[className].push_back(ClassEntry{creation, t_runningModule});
}

namespace xalhost::internal {

HRESULT QueryDictionary(XALBaseUnknown* component, const XALMetaClass* meta, const IID& iid,
                        void** out) {
  *out = nullptr;
  // Collected under the lock, called without it: a creation function may
  // make meta-objects or ask the dictionary again.
  // QueryInterface throws nothing: without memory for the candidates the
  // answer is E_OUTOFMEMORY, and nothing was made.
  std::vector<Candidate> candidates;
  try {
    Dictionary& dictionary = TheDictionary();
    std::lock_guard lock(dictionary.mutex);
    for (const XALMetaClass* m = meta; m; m = m->GetBase()) {
      auto found = dictionary.interfaces.find(m);
      if (found == dictionary.interfaces.end()) continue;
      // The latest registration for a pair comes first.
      for (auto entry = found->second.rbegin(); entry != found->second.rend(); ++entry)
        if (entry->iid == iid) candidates.push_back(Candidate{entry->creation, entry->condition});
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  bool creationFailed = false;
  for (const Candidate& candidate : candidates) {
    if (candidate.condition && !candidate.condition(component)) continue;
    if (IUnknown* made = candidate.creation(component, nullptr)) {
      *out = made;
      return S_OK;
    }
    creationFailed = true;
  }
  return creationFailed ? E_OUTOFMEMORY : E_NOINTERFACE;
}

int WithdrawDictionaryEntries(const XALOMModule* module) {
  if (!module) return 0;
  Dictionary& dictionary = TheDictionary();
  std::lock_guard lock(dictionary.mutex);
  int removed = 0;
  auto fromModule = [module](const auto& entry) { return entry.module == module; };
  for (auto it = dictionary.interfaces.begin(); it != dictionary.interfaces.end();) {
    removed += static_cast<int>(std::erase_if(it->second, fromModule));
    it = it->second.empty() ? dictionary.interfaces.erase(it) : std::next(it);
  }
  for (auto it = dictionary.classes.begin(); it != dictionary.classes.end();) {
    removed += static_cast<int>(std::erase_if(it->second, fromModule));
    it = it->second.empty() ? dictionary.classes.erase(it) : std::next(it);
  }
  return removed;
}

const XALOMModule* SetRunningModule(const XALOMModule* module) {
  const XALOMModule* previous = t_runningModule;
  t_runningModule = module;
  return previous;
}

}  // namespace xalhost::internal

IUnknown* ToCreateBOA(XALBaseUnknown* implementation, XALBaseUnknown*, const XALMetaClass*,
                      const IID& iid, XALCreationFunction) {
  if (!implementation) return nullptr;
  // Only what the object's own class chain declares: the object itself is
  // then an instance of the interface.
  for (const XALMetaClass* m = implementation->GetMetaObject(); m; m = m->GetBase()) {
    const IID* implemented = m->GetInterfaceId();
    if (m->GetClassKind() == XALTypeOfClassInterface && implemented && *implemented == iid) {
      implementation->AddRef();
      return implementation;
    }
  }
  return nullptr;
}

HRESULT XALInstantiateComponent(const char* className, const IID& iid, void** out) {
  if (!out) return E_FAIL;
  *out = nullptr;
  if (!className) return E_FAIL;
  XALClassCreationFunction creation = nullptr;
  // Throws nothing, as QueryInterface: without memory to look the name up,
  // nothing is made.
  try {
    Dictionary& dictionary = TheDictionary();
    std::lock_guard lock(dictionary.mutex);
    auto found = dictionary.classes.find(className);
    if (found != dictionary.classes.end() && !found->second.empty())
      creation = found->second.back().creation;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (!creation) return E_FAIL;
  XALBaseUnknown* component = creation();
  if (!component) return E_OUTOFMEMORY;
  HRESULT result = component->QueryInterface(iid, out);
  component->Release();  // the creation reference; `out` holds its own
  if (XALFailed(result)) *out = nullptr;
  return result;
}
