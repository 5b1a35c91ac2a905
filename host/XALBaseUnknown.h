/// @file
/// The root of every component of the host's object model.
#pragma once

#include "XALTypes.h"

class XALMetaClass;

/// The minimal root of interfaces that are not components themselves
/// (the bubble compass's own interface is one): three operations, in this order.
class IUnknown {
 public:
  /// Asks for another interface of the object.
  /// @param iid the interface wanted.
  /// @param out receives the interface with one reference, or null.
  /// @return S_OK, or E_NOINTERFACE when the object does not answer for `iid`.
  virtual HRESULT QueryInterface(const IID& iid, void** out) = 0;
  /// Adds a reference.
  /// @return the new reference count.
  virtual ULONG AddRef() = 0;
  /// Gives back a reference; the last one destroys the object.
  /// @return the reference count left.
  virtual ULONG Release() = 0;

 protected:
  /// Made only as part of an object that implements it.
  IUnknown() = default;
  /// Copied only as part of an object that implements it.
  IUnknown(const IUnknown&) = default;
  /// Assigned only as part of an object that implements it.
  /// @return this interface.
  IUnknown& operator=(const IUnknown&) = default;
  /// Not public: only the object's own Release destroys it.
  ~IUnknown() = default;
};

/// Asks any object for its XALBaseUnknown handle.
XAL_HOST_API extern const CLSID CLSID_XALBaseUnknown;

/// Root of every component. A new component has one reference, the creation
/// reference, and deletes itself at its last Release.
///
/// Components are allocated with XALBaseUnknown::operator new, which is
/// noexcept and gives null when the allocation fails (or when the reference
/// host's test hook makes it fail): callers test the pointer before use.
class XAL_HOST_API XALBaseUnknown : public IUnknown {
 public:
  /// Allocates a component.
  /// @param size the size of the component's class.
  /// @return the memory, or null when the allocation fails (then no
  ///         constructor runs).
  static void* operator new(std::size_t size) noexcept;
  /// Frees a component's memory (the last Release calls it).
  /// @param memory what operator new gave; null does nothing.
  static void operator delete(void* memory) noexcept;

  /// A component with one reference, the creation reference.
  XALBaseUnknown() noexcept;
  XALBaseUnknown(const XALBaseUnknown&) = delete;
  XALBaseUnknown& operator=(const XALBaseUnknown&) = delete;

  // The sixteen operations of every component, in this order.
  /// 1. Asks for an interface, answered by derivation (the interfaces on the
  ///    class's meta-object chain) or through the dictionary's creation
  ///    functions.
  /// @param iid the interface wanted; CLSID_XALBaseUnknown gives the object.
  /// @param out receives the interface with one reference, or null.
  /// @return S_OK; E_NOINTERFACE when the object does not answer for `iid`;
  ///         E_FAIL when `out` is null.
  HRESULT QueryInterface(const IID& iid, void** out) override;
  /// 2. Adds a reference.
  /// @return the new count.
  ULONG AddRef() override;
  /// 3. Gives back a reference, and deletes the component when the count
  ///    reaches 0.
  /// @return the count left.
  ULONG Release() override;
  /// 4. Type information is not offered.
  /// @param count receives 0 when not null.
  /// @return S_OK.
  virtual HRESULT GetTypeInfoCount(unsigned int* count);
  /// 5. Type information is not offered.
  /// @param index, locale not read.
  /// @param info receives null when not null.
  /// @return E_FAIL.
  virtual HRESULT GetTypeInfo(unsigned int index, unsigned long locale, void** info);
  /// 6. Names are not mapped to dispatch identifiers.
  /// @param iid, names, count, locale, ids not read.
  /// @return E_FAIL.
  virtual HRESULT GetIDsOfNames(const IID& iid, char** names, unsigned int count,
                                unsigned long locale, long* ids);
  /// 7. Late-bound calls are not offered.
  /// @param id, iid, locale, flags, parameters, result, exception, argError
  ///        not read.
  /// @return E_FAIL.
  virtual HRESULT Invoke(long id, const IID& iid, unsigned long locale, unsigned short flags,
                         void* parameters, void* result, void* exception, unsigned int* argError);
  /// 8. QueryInterface by interface name.
  /// @param interfaceName an interface's name ("XALIPLMCompassFilter").
  /// @param out receives the interface with one reference, or null.
  /// @return as QueryInterface by identifier; E_NOINTERFACE for a name the
  ///         host does not know; E_OUTOFMEMORY when memory runs out.
  virtual HRESULT QueryInterface(const char* interfaceName, void** out);

 protected:
  /// 9. Not public: only the last Release deletes a component.
  virtual ~XALBaseUnknown();

 public:
  /// 10. The class's meta-object.
  /// @return the meta-object, owned by the host.
  virtual const XALMetaClass* GetMetaObject() const;
  /// 11. The class's name.
  /// @return the name the meta-object holds.
  virtual const char* IsA() const;
  /// 12. Whether the class is `className` or derives from it.
  /// @param className a class name.
  /// @return non-zero when it is, else 0.
  virtual int IsAKindOf(const char* className) const;
  /// 13. The implementation behind a tie adapter.
  /// @param level not read.
  /// @return the implementation for an adapter, the object itself otherwise;
  ///         no reference is added.
  virtual XALBaseUnknown* GetImpl(int level = 0) const;
  /// 14. Whether this is a null object.
  /// @return non-zero for a null object, 0 for a real one.
  virtual int IsNull() const;
  /// 15. Whether both name the same implementation.
  /// @param other another component, or null.
  /// @return non-zero when their implementations (GetImpl) are the same.
  virtual int IsEqual(const XALBaseUnknown* other) const;
  /// 16. Component states are not used.
  /// @param state, datum not read.
  /// @return S_OK.
  virtual HRESULT ChangeComponentState(int state, void* datum = nullptr);

  /// @return the meta-object of XALBaseUnknown itself.
  static const XALMetaClass* MetaObject();
  /// @return the identifier that asks any object for its XALBaseUnknown.
  static const IID& InterfaceId() { return CLSID_XALBaseUnknown; }

  /// @return the current reference count (for diagnostics and tests).
  ULONG GetRefCount() const { return _refCount; }

 private:
  friend struct XALTieAccess;
  ULONG _refCount;
  /// Set by the tie construction of a XALBaseUnknown-based adapter: the
  /// implementation it forwards to (the adapter holds one reference on it).
  XALBaseUnknown* _tieImpl;
};
