// Meta-objects, the dictionary, tie services, instantiation by class name and
// the module record of a loaded library.
#pragma once

#include "XALBaseUnknown.h"

/// The kind of class a meta-object describes.
enum ENUMTypeOfClass : int {
  XALTypeOfClassImplementation = 1,
  XALTypeOfClassInterface = 2,
  XALTypeOfClassTie = 6,
};

/// Creation function registered for a (component, interface) pair: gives the
/// interface of `implementation` with one reference, or null. `second` is
/// passed on unchanged.
using XALCreationFunction = IUnknown* (*)(XALBaseUnknown* implementation, XALBaseUnknown* second);
/// Optional condition of a dictionary entry (the entry applies when non-zero).
using XALConditionFunction = int (*)(XALBaseUnknown* implementation);
/// Creation function registered for a class name: a new component with its
/// creation reference, or null.
using XALClassCreationFunction = XALBaseUnknown* (*)();

/// A class's meta-object: its name, kind, base and identifiers.
/// Meta-objects are owned by the host and live until it shuts down.
class XAL_HOST_API XALMetaClass {
 public:
  XALMetaClass(const char* name, ENUMTypeOfClass kind, const XALMetaClass* base,
               const char* lateTypeName, const char* frameworkName, std::size_t instanceSize,
               const CLSID& classId, const IID* interfaceId, const XALMetaClass* implementation);
  XALMetaClass(const XALMetaClass&) = delete;
  XALMetaClass& operator=(const XALMetaClass&) = delete;
  ~XALMetaClass();

  const char* GetName() const;
  ENUMTypeOfClass GetClassKind() const;
  const XALMetaClass* GetBase() const;
  const char* GetLateTypeName() const;
  const char* GetFrameworkName() const;
  std::size_t GetInstanceSize() const;
  /// Identifier of the class (derived from its name by the host).
  const CLSID& GetClassId() const;
  /// The interface identifier for an interface or tie meta-object, else null.
  const IID* GetInterfaceId() const;
  /// For a tie meta-object: the implementation's meta-object, else null.
  const XALMetaClass* GetImplementation() const;

  /// Non-zero when this class is `className` or one of its bases is.
  int IsAKindOf(const char* className) const;

 private:
  struct Data;
  Data* _data;
};

namespace vek::internal {

/// The meta-object of a class, made on the first request by name and given
/// back unchanged on later ones.
XAL_HOST_API XALMetaClass* fct_RetrieveMetaObject(const char* className, ENUMTypeOfClass kind,
                                                  const XALMetaClass* base,
                                                  const char* lateTypeName,
                                                  const char* frameworkName,
                                                  std::size_t instanceSize);

/// The meta-object of a tie adapter class for interface `iid`.
XAL_HOST_API XALMetaClass* Tie_InitMetaObject(const IID& iid, const char* interfaceName,
                                              const XALMetaClass* interfaceMeta,
                                              const XALMetaClass* implementationMeta,
                                              ENUMTypeOfClass kind);

/// The object-model guard: held while a meta-object is made. The same thread
/// may take it again while it holds it.
class XAL_HOST_API om_guard {
 public:
  om_guard();
  ~om_guard();
  om_guard(const om_guard&) = delete;
  om_guard& operator=(const om_guard&) = delete;
};

/// Per-adapter-class bookkeeping that the tie construction owns.
struct XALTieSlot {
  long liveAdapters = 0;
};

// Tie services for an adapter of an IUnknown-based interface. The adapter
// keeps its implementation pointer, count and link in its own fields; the
// host fills them.
/// Sets *implementationField to `implementation` (adding one reference) and
/// *linkField to the host's link record.
XAL_HOST_API void Tie_Construct(IUnknown* adapter, const XALMetaClass* tieMeta,
                                XALBaseUnknown** implementationField, int level,
                                XALBaseUnknown* implementation, const CLSID& classId,
                                int classKind, XALTieSlot* slot,
                                XALCreationFunction nullCreation, XALBaseUnknown* second,
                                void** linkField);
/// The adapter itself for the tie's interface or IUnknown; any other request
/// goes to the implementation.
XAL_HOST_API HRESULT Tie_Query(IUnknown* adapter, const XALMetaClass* tieMeta,
                               XALBaseUnknown* implementation, void* link, const IID& iid,
                               void** out);
XAL_HOST_API ULONG Tie_AddRef(IUnknown* adapter, const XALMetaClass* tieMeta, ULONG* count);
/// Decrements *count; non-zero when the adapter must now destroy itself.
XAL_HOST_API int Tie_Release(IUnknown* adapter, const XALMetaClass* tieMeta, ULONG* count);
/// Releases the implementation and the link; called by the adapter's destructor.
XAL_HOST_API void Tie_Destruct(IUnknown* adapter, XALBaseUnknown** implementationField,
                               void** linkField);

// Tie services for an adapter that is itself a XALBaseUnknown (its interface
// derives from XALBaseUnknown): the count is the component's own.
/// Records `implementation` (adding one reference) as the adapter's GetImpl.
XAL_HOST_API void Tie_Construct(XALBaseUnknown* adapter, const XALMetaClass* tieMeta,
                                XALBaseUnknown* implementation, const CLSID& classId,
                                int classKind, XALTieSlot* slot,
                                XALCreationFunction nullCreation, XALBaseUnknown* second);
XAL_HOST_API HRESULT Tie_Query(XALBaseUnknown* adapter, const XALMetaClass* tieMeta,
                               const IID& iid, void** out);
XAL_HOST_API ULONG Tie_AddRef(XALBaseUnknown* adapter, int classKind);
/// Non-zero when the adapter must now destroy itself.
XAL_HOST_API int Tie_Release(XALBaseUnknown* adapter, int classKind);
/// Releases the implementation; called by the adapter's destructor.
XAL_HOST_API void Tie_Destruct(XALBaseUnknown* adapter);

}  // namespace vek::internal

/// Hands out `implementation` itself as interface `iid`, which it implements
/// by derivation: one reference added, or null when it does not derive from it.
XAL_HOST_API IUnknown* ToCreateBOA(XALBaseUnknown* implementation, XALBaseUnknown* second,
                                   const XALMetaClass* componentMeta, const IID& iid,
                                   XALCreationFunction nullCreation);

/// Makes a component registered under `className` and asks it for `iid`.
/// Only classes registered in the dictionary are made. A negative result
/// means none, with *out null.
XAL_HOST_API HRESULT XALInstantiateComponent(const char* className, const IID& iid, void** out);

class XALOMModule;

/// One slot of a registration table: runs one registration and gives the
/// module record.
using XALOMRegistrationFunction = XALOMModule* (*)();

/// What a library tells the host about itself: its registration table.
struct XALOMModuleInfo {
  const char* name;
  XALOMRegistrationFunction const* tableStart;
  XALOMRegistrationFunction const* tableEnd;
};

/// The module record of a library, built by the library's static
/// initialisation. Its construction announces the library to the host, which
/// then runs the registration table; its destruction (at unload) withdraws it.
class XAL_HOST_API XALOMModule {
 public:
  explicit XALOMModule(const XALOMModuleInfo& info);
  ~XALOMModule();
  XALOMModule(const XALOMModule&) = delete;
  XALOMModule& operator=(const XALOMModule&) = delete;

  const XALOMModuleInfo& GetInfo() const { return _info; }

 private:
  XALOMModuleInfo _info;
};

/// The dictionary: which creation function gives which interface of which
/// component, and which classes can be made by name.
class XAL_HOST_API XALFillDictionary {
 public:
  static void Register(const XALMetaClass* componentMeta, const XALMetaClass* interfaceMeta,
                       XALCreationFunction creation, XALConditionFunction condition, int flag);
  static void RegisterFunctionCreation(const char* className, XALClassCreationFunction creation);
};
