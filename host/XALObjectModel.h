/// @file
/// Meta-objects, the dictionary, tie services, instantiation by class name and
/// the module record of a loaded library.
#pragma once

#include "XALBaseUnknown.h"

/// The kind of class a meta-object describes.
enum ENUMTypeOfClass : int {
  XALTypeOfClassImplementation = 1,  ///< A component's class.
  XALTypeOfClassInterface = 2,       ///< An interface.
  XALTypeOfClassTie = 6,             ///< A tie adapter of an interface.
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
  /// Made by the host only: libraries get meta-objects from
  /// vek::internal::fct_RetrieveMetaObject and Tie_InitMetaObject.
  /// @param name the class name.
  /// @param kind the kind of class.
  /// @param base the base's meta-object, or null at the root.
  /// @param lateTypeName, frameworkName names the host records.
  /// @param instanceSize the size of an object of the class.
  /// @param classId the class identifier.
  /// @param interfaceId the interface identifier of an interface or tie, else
  ///        null.
  /// @param implementation a tie's implementation meta-object, else null.
  XALMetaClass(const char* name, ENUMTypeOfClass kind, const XALMetaClass* base,
               const char* lateTypeName, const char* frameworkName, std::size_t instanceSize,
               const CLSID& classId, const IID* interfaceId, const XALMetaClass* implementation);
  XALMetaClass(const XALMetaClass&) = delete;
  XALMetaClass& operator=(const XALMetaClass&) = delete;
  /// Destroyed by the host when it shuts down.
  ~XALMetaClass();

  /// @return the class name.
  const char* GetName() const;
  /// @return the kind of class.
  ENUMTypeOfClass GetClassKind() const;
  /// @return the base's meta-object, or null at the root.
  const XALMetaClass* GetBase() const;
  /// @return the late type name given at creation.
  const char* GetLateTypeName() const;
  /// @return the framework name given at creation.
  const char* GetFrameworkName() const;
  /// @return the instance size given at creation.
  std::size_t GetInstanceSize() const;
  /// @return the identifier of the class (derived from its name by the host).
  const CLSID& GetClassId() const;
  /// @return the interface identifier of an interface or tie meta-object,
  ///         else null.
  const IID* GetInterfaceId() const;
  /// @return for a tie meta-object the implementation's meta-object, else
  ///         null.
  const XALMetaClass* GetImplementation() const;

  /// @param className a class name.
  /// @return non-zero when this class is `className` or one of its bases is.
  int IsAKindOf(const char* className) const;

 private:
  struct Data;
  Data* _data;
};

namespace vek::internal {

/// The meta-object of a class, made on the first request by name and given
/// back unchanged on later ones.
/// @param className the class name.
/// @param kind the kind of class (XALTypeOfClassImplementation for a
///        component).
/// @param base the base's meta-object (an interface's, for a component that
///        implements it by derivation).
/// @param lateTypeName, frameworkName names the host records ("XALNull", the
///        library's framework).
/// @param instanceSize the size of an object of the class.
/// @return the meta-object, owned by the host until it shuts down.
XAL_HOST_API XALMetaClass* fct_RetrieveMetaObject(const char* className, ENUMTypeOfClass kind,
                                                  const XALMetaClass* base,
                                                  const char* lateTypeName,
                                                  const char* frameworkName,
                                                  std::size_t instanceSize);

/// The meta-object of a tie adapter class for interface `iid`.
/// @param iid the interface the adapter implements.
/// @param interfaceName its name.
/// @param interfaceMeta the interface's meta-object, or null.
/// @param implementationMeta the meta-object of the class it forwards to.
/// @param kind XALTypeOfClassTie.
/// @return the meta-object, owned by the host until it shuts down.
XAL_HOST_API XALMetaClass* Tie_InitMetaObject(const IID& iid, const char* interfaceName,
                                              const XALMetaClass* interfaceMeta,
                                              const XALMetaClass* implementationMeta,
                                              ENUMTypeOfClass kind);

/// The object-model guard: held while a meta-object is made. The same thread
/// may take it again while it holds it.
class XAL_HOST_API om_guard {
 public:
  /// Takes the guard (waits while another thread holds it).
  om_guard();
  /// Gives the guard back.
  ~om_guard();
  om_guard(const om_guard&) = delete;
  om_guard& operator=(const om_guard&) = delete;
};

/// Per-adapter-class bookkeeping that the tie construction owns.
struct XALTieSlot {
  long liveAdapters = 0;  ///< Adapters of the class that are alive.
};

// Tie services for an adapter of an IUnknown-based interface. The adapter
// keeps its implementation pointer, count and link in its own fields; the
// host fills them.
/// Sets *implementationField to `implementation` (adding one reference) and
/// *linkField to the host's link record.
/// @param adapter the new adapter.
/// @param tieMeta the adapter class's tie meta-object.
/// @param implementationField the adapter's implementation field.
/// @param level not read.
/// @param implementation the object the adapter forwards to.
/// @param classId, classKind from the implementation's meta-object.
/// @param slot the adapter class's slot.
/// @param nullCreation a creation function that gives null.
/// @param second passed on unchanged.
/// @param linkField the adapter's link field.
XAL_HOST_API void Tie_Construct(IUnknown* adapter, const XALMetaClass* tieMeta,
                                XALBaseUnknown** implementationField, int level,
                                XALBaseUnknown* implementation, const CLSID& classId,
                                int classKind, XALTieSlot* slot,
                                XALCreationFunction nullCreation, XALBaseUnknown* second,
                                void** linkField);
/// Answers an adapter's QueryInterface.
/// @param adapter the adapter asked.
/// @param tieMeta its tie meta-object.
/// @param implementation the object it forwards to.
/// @param link its link record.
/// @param iid the interface wanted.
/// @param out receives the interface with one reference, or null.
/// @return S_OK with the adapter itself for the tie's interface or IUnknown;
///         any other request goes to the implementation and gives its result.
XAL_HOST_API HRESULT Tie_Query(IUnknown* adapter, const XALMetaClass* tieMeta,
                               XALBaseUnknown* implementation, void* link, const IID& iid,
                               void** out);
/// Answers an adapter's AddRef.
/// @param adapter the adapter.
/// @param tieMeta its tie meta-object.
/// @param count the adapter's count, incremented.
/// @return the new count.
XAL_HOST_API ULONG Tie_AddRef(IUnknown* adapter, const XALMetaClass* tieMeta, ULONG* count);
/// Answers an adapter's Release.
/// @param adapter the adapter.
/// @param tieMeta its tie meta-object.
/// @param count the adapter's count, decremented.
/// @return non-zero when the adapter must now destroy itself.
XAL_HOST_API int Tie_Release(IUnknown* adapter, const XALMetaClass* tieMeta, ULONG* count);
/// Releases the implementation and the link; called by the adapter's destructor.
/// @param adapter the adapter.
/// @param implementationField its implementation field, cleared.
/// @param linkField its link field, cleared.
XAL_HOST_API void Tie_Destruct(IUnknown* adapter, XALBaseUnknown** implementationField,
                               void** linkField);

// Tie services for an adapter that is itself a XALBaseUnknown (its interface
// derives from XALBaseUnknown): the count is the component's own.
/// Records `implementation` (adding one reference) as the adapter's GetImpl.
/// @param adapter the new adapter.
/// @param tieMeta the adapter class's tie meta-object.
/// @param implementation the object the adapter forwards to.
/// @param classId, classKind from the implementation's meta-object.
/// @param slot the adapter class's slot.
/// @param nullCreation a creation function that gives null.
/// @param second passed on unchanged.
XAL_HOST_API void Tie_Construct(XALBaseUnknown* adapter, const XALMetaClass* tieMeta,
                                XALBaseUnknown* implementation, const CLSID& classId,
                                int classKind, XALTieSlot* slot,
                                XALCreationFunction nullCreation, XALBaseUnknown* second);
/// Answers an adapter's QueryInterface.
/// @param adapter the adapter asked.
/// @param tieMeta its tie meta-object.
/// @param iid the interface wanted.
/// @param out receives the interface with one reference, or null.
/// @return S_OK with the adapter itself for the tie's interface or
///         XALBaseUnknown; any other request goes to the implementation and
///         gives its result.
XAL_HOST_API HRESULT Tie_Query(XALBaseUnknown* adapter, const XALMetaClass* tieMeta,
                               const IID& iid, void** out);
/// Answers an adapter's AddRef.
/// @param adapter the adapter.
/// @param classKind the kind its tie meta-object holds.
/// @return the new count.
XAL_HOST_API ULONG Tie_AddRef(XALBaseUnknown* adapter, int classKind);
/// Answers an adapter's Release.
/// @param adapter the adapter.
/// @param classKind the kind its tie meta-object holds.
/// @return non-zero when the adapter must now destroy itself.
XAL_HOST_API int Tie_Release(XALBaseUnknown* adapter, int classKind);
/// Releases the implementation; called by the adapter's destructor.
/// @param adapter the adapter.
XAL_HOST_API void Tie_Destruct(XALBaseUnknown* adapter);

}  // namespace vek::internal

/// Hands out `implementation` itself as interface `iid`, which it implements
/// by derivation.
/// @param implementation the component.
/// @param second not read.
/// @param componentMeta the component's meta-object.
/// @param iid the interface.
/// @param nullCreation not called.
/// @return the component with one reference added, or null when it does not
///         derive from the interface.
XAL_HOST_API IUnknown* ToCreateBOA(XALBaseUnknown* implementation, XALBaseUnknown* second,
                                   const XALMetaClass* componentMeta, const IID& iid,
                                   XALCreationFunction nullCreation);

/// Makes a component registered under `className` and asks it for `iid`.
/// Only classes registered in the dictionary are made: a class name never
/// makes the host load a library.
/// @param className the class name (RegisterFunctionCreation).
/// @param iid the interface wanted.
/// @param out receives the interface with one reference, or null.
/// @return S_OK; E_FAIL for a class the dictionary lacks (or a null
///         argument); E_OUTOFMEMORY when memory runs out or the creation
///         gives nothing; the component's QueryInterface result
///         (E_NOINTERFACE) when it does not answer for `iid`.
XAL_HOST_API HRESULT XALInstantiateComponent(const char* className, const IID& iid, void** out);

class XALOMModule;

/// One slot of a registration table: runs one registration and gives the
/// module record.
using XALOMRegistrationFunction = XALOMModule* (*)();

/// What a library tells the host about itself: its registration table.
struct XALOMModuleInfo {
  const char* name;                             ///< The library's name.
  XALOMRegistrationFunction const* tableStart;  ///< The table's first slot.
  XALOMRegistrationFunction const* tableEnd;    ///< One past its last slot.
};

/// The module record of a library, built by the library's static
/// initialisation. Its construction announces the library to the host, which
/// then runs the registration table; its destruction (at unload) withdraws it.
class XAL_HOST_API XALOMModule {
 public:
  /// Announces the library to the host.
  /// @param info its name and registration table.
  explicit XALOMModule(const XALOMModuleInfo& info);
  /// Withdraws the library.
  ~XALOMModule();
  XALOMModule(const XALOMModule&) = delete;
  XALOMModule& operator=(const XALOMModule&) = delete;

  /// @return what the library told the host.
  const XALOMModuleInfo& GetInfo() const { return _info; }

 private:
  XALOMModuleInfo _info;
};

/// The dictionary: which creation function gives which interface of which
/// component, and which classes can be made by name.
class XAL_HOST_API XALFillDictionary {
 public:
  /// Enters how a component gives an interface: QueryInterface of the
  /// component (or of an adapter of it) then calls `creation`.
  /// @param componentMeta the component's meta-object.
  /// @param interfaceMeta the interface's (or tie's) meta-object.
  /// @param creation gives the interface with one reference, or null.
  /// @param condition null, or when the entry applies.
  /// @param flag 1.
  static void Register(const XALMetaClass* componentMeta, const XALMetaClass* interfaceMeta,
                       XALCreationFunction creation, XALConditionFunction condition, int flag);
  /// Makes a class creatable by name with XALInstantiateComponent. A
  /// registration without a name or a function is ignored, with a diagnostic.
  /// @param className the class name.
  /// @param creation gives a new component with its creation reference, or
  ///        null.
  static void RegisterFunctionCreation(const char* className, XALClassCreationFunction creation);
};
