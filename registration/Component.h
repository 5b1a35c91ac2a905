// The class operations of the library's components, supplied from the class
// name that each class declares.
#pragma once

#include <cstddef>

#include "host/XALObjectModel.h"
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

  /// The class's meta-object; the host owns it.
  static const XALMetaClass* MetaObject() {
    static MetaObjectSlot slot;
    return slot.Get([] {
      return vek::internal::fct_RetrieveMetaObject(Self::kClassName, XALTypeOfClassImplementation,
                                                   Base::MetaObject(), LateTypeName(),
                                                   kFrameworkName, sizeof(Self));
    });
  }
  const XALMetaClass* GetMetaObject() const override { return MetaObject(); }
  /// The class name held by the meta-object ("" without one).
  const char* IsA() const override {
    const XALMetaClass* meta = MetaObject();
    return meta ? meta->GetName() : "";
  }
  /// Non-zero when the class is `className` or derives from it.
  int IsAKindOf(const char* className) const override {
    const XALMetaClass* meta = MetaObject();
    return meta && className ? meta->IsAKindOf(className) : 0;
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
