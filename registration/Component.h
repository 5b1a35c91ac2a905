// The class operations of the library's components, supplied from the class
// name that each class declares.
#pragma once

#include <cstddef>

#include "host/XALObjectModel.h"
#include "registration/HostBoundary.h"
#include "registration/MetaObjectSlot.h"

namespace lumo {

/// The base of a component class Self of this library that extends Base (a
/// host class or interface). Self declares its name,
///
///   static constexpr const char* kClassName = "XALLUMBubbleCompass";
///
/// and, when its late type is not "XALNull", `kLateTypeName`. The template
/// supplies the four class operations: MetaObject (made on first use, with
/// Base's meta-object as its base), GetMetaObject, IsA and IsAKindOf.
template <class Self, class Base>
class Component : public Base {
 public:
  using Base::Base;

  // The class operations are called by the host: a meta-object that cannot
  // be made (memory running out) is null, and made on a later request.

  /// The class's meta-object; the host owns it.
  static const XALMetaClass* MetaObject() noexcept {
    static MetaObjectSlot slot;
    return HostCall<const XALMetaClass*>(nullptr, [] {
      return slot.Get([]() -> const XALMetaClass* {
        const XALMetaClass* base = Base::MetaObject();
        if (!base) return nullptr;
        return vek::internal::fct_RetrieveMetaObject(Self::kClassName, XALTypeOfClassImplementation,
                                                     base, LateTypeName(), kFrameworkName,
                                                     sizeof(Self));
      });
    });
  }
  const XALMetaClass* GetMetaObject() const noexcept override { return MetaObject(); }
  /// The class name held by the meta-object ("" without one).
  const char* IsA() const noexcept override {
    const XALMetaClass* meta = MetaObject();
    return meta ? meta->GetName() : "";
  }
  /// Non-zero when the class is `className` or derives from it.
  int IsAKindOf(const char* className) const noexcept override {
    return HostCall(0, [&] {
      const XALMetaClass* meta = MetaObject();
      return meta && className ? meta->IsAKindOf(className) : 0;
    });
  }

 protected:
  ~Component() override = default;

 private:
  static constexpr const char* LateTypeName() {
    if constexpr (requires { Self::kLateTypeName; })
      return Self::kLateTypeName;
    else
      return "XALNull";
  }
};

}  // namespace lumo
