// The module-wide pointer of one meta-object, made on first use.
#pragma once

#include <atomic>

#include "host/XALObjectModel.h"

namespace lumo {

/// Holds one meta-object of this library. The first request makes it under
/// the object-model guard and tests the pointer again under the guard, so
/// that one meta-object is made even when two threads ask at once. The host
/// owns the meta-object; the slot never releases it.
class MetaObjectSlot {
 public:
  constexpr MetaObjectSlot() = default;
  MetaObjectSlot(const MetaObjectSlot&) = delete;
  MetaObjectSlot& operator=(const MetaObjectSlot&) = delete;

  /// The meta-object; `make` runs at most once and may itself ask for other
  /// meta-objects (the guard allows a nested acquisition).
  template <class Make>
  const XALMetaClass* Get(Make make) {
    if (const XALMetaClass* made = _meta.load(std::memory_order_acquire)) return made;
    vek::internal::om_guard guard;
    const XALMetaClass* meta = _meta.load(std::memory_order_relaxed);
    if (!meta) {
      meta = make();
      _meta.store(meta, std::memory_order_release);
    }
    return meta;
  }

 private:
  std::atomic<const XALMetaClass*> _meta{nullptr};
};

/// Name of the framework that every class of this library names.
inline constexpr const char* kFrameworkName = "LUMOrvexBubble";

}  // namespace lumo
