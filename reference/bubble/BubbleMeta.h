// Meta-objects of the bubble library's interfaces and classes, made on first
// use under the object-model guard. Private to the bubble library.
#pragma once

#include <atomic>
#include <cstddef>

#include "host/XALObjectModel.h"

namespace lumref::internal {

/// The meta-object of interface `name` (kind interface, base XALBaseUnknown)
/// with identifier `iid`. The meta-object is never freed: the host keeps
/// pointers to it for as long as it runs.
const XALMetaClass* InterfaceMeta(std::atomic<const XALMetaClass*>& slot, const char* name,
                                  std::size_t size, const IID& iid);

/// The meta-object of implementation class `name` whose base is `base`.
const XALMetaClass* ClassMeta(std::atomic<const XALMetaClass*>& slot, const char* name,
                              const XALMetaClass* base, std::size_t size);

}  // namespace lumref::internal
