// The root of every component of the host's object model.
#pragma once

#include "XALTypes.h"

class XALMetaClass;

/// The minimal root of interfaces that are not components themselves
/// (the bubble compass's own interface is one): three operations, in this order.
class IUnknown {
 public:
  virtual HRESULT QueryInterface(const IID& iid, void** out) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  IUnknown() = default;
  IUnknown(const IUnknown&) = default;
  IUnknown& operator=(const IUnknown&) = default;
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
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* memory) noexcept;

  XALBaseUnknown() noexcept;
  XALBaseUnknown(const XALBaseUnknown&) = delete;
  XALBaseUnknown& operator=(const XALBaseUnknown&) = delete;

  // The sixteen operations of every component, in this order.
  /// 1. Gives the interface `iid` with one reference, or E_NOINTERFACE and null.
  ///    Answered by derivation or through the dictionary's creation functions.
  HRESULT QueryInterface(const IID& iid, void** out) override;
  /// 2.
  ULONG AddRef() override;
  /// 3. Deletes the component when the count reaches 0.
  ULONG Release() override;
  /// 4.
  virtual HRESULT GetTypeInfoCount(unsigned int* count);
  /// 5.
  virtual HRESULT GetTypeInfo(unsigned int index, unsigned long locale, void** info);
  /// 6.
  virtual HRESULT GetIDsOfNames(const IID& iid, char** names, unsigned int count,
                                unsigned long locale, long* ids);
  /// 7.
  virtual HRESULT Invoke(long id, const IID& iid, unsigned long locale, unsigned short flags,
                         void* parameters, void* result, void* exception, unsigned int* argError);
  /// 8. QueryInterface by interface name ("XALIPLMCompassFilter").
  virtual HRESULT QueryInterface(const char* interfaceName, void** out);

 protected:
  /// 9. Not public: only the last Release deletes a component.
  virtual ~XALBaseUnknown();

 public:
  /// 10. The class's meta-object.
  virtual const XALMetaClass* GetMetaObject() const;
  /// 11. The class name held by the meta-object.
  virtual const char* IsA() const;
  /// 12. Non-zero when the class is `className` or derives from it.
  virtual int IsAKindOf(const char* className) const;
  /// 13. The implementation behind a tie adapter; the object itself otherwise.
  ///     No reference is added.
  virtual XALBaseUnknown* GetImpl(int level = 0) const;
  /// 14. Non-zero for a null object.
  virtual int IsNull() const;
  /// 15. Non-zero when both name the same implementation.
  virtual int IsEqual(const XALBaseUnknown* other) const;
  /// 16.
  virtual HRESULT ChangeComponentState(int state, void* datum = nullptr);

  /// Meta-object of XALBaseUnknown itself.
  static const XALMetaClass* MetaObject();
  static const IID& InterfaceId() { return CLSID_XALBaseUnknown; }

  /// Current reference count (for diagnostics and tests).
  ULONG GetRefCount() const { return _refCount; }

 private:
  friend struct XALTieAccess;
  ULONG _refCount;
  /// Set by the tie construction of a XALBaseUnknown-based adapter: the
  /// implementation it forwards to (the adapter holds one reference on it).
  XALBaseUnknown* _tieImpl;
};
