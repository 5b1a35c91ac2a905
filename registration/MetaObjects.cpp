// Meta-objects of the library's four classes and the class operations
// answered from them.
#include "compass/XALLUMBubbleCompass.h"
#include "compass/XALLUMBubbleCompassModel.h"
#include "filter/XALLUMBubbleCompassFilterBubble.h"
#include "legend/XALLUMBubbleCompassLegendBubble.h"
#include "registration/MetaObjectSlot.h"

namespace {

// One slot per class, shared by all its objects. The constexpr constructor initialises the slots
// before any dynamic initialisation runs. Two classes must not share a slot: the second would
// receive the meta-object of the first.
lumo::MetaObjectSlot g_compassMeta;
lumo::MetaObjectSlot g_filterBubbleMeta;
lumo::MetaObjectSlot g_legendBubbleMeta;
lumo::MetaObjectSlot g_compassModelMeta;

/// Makes (on first use) the meta-object of a class of this library.
const XALMetaClass* RetrieveClassMeta(lumo::MetaObjectSlot& slot, const char* className,
                                      const XALMetaClass* base, const char* lateTypeName,
                                      std::size_t instanceSize) {
  // The lambda runs only while the slot is empty, so later calls ignore the name, base and size
  // passed in. A null result leaves the slot empty, and the next request tries again.
  return slot.Get([&] {
    return vek::internal::fct_RetrieveMetaObject(className, XALTypeOfClassImplementation, base,
                                                 lateTypeName, lumo::kFrameworkName,
                                                 instanceSize);
  });
}

// Gives "" without a meta-object, so callers need no null test.
const char* ClassNameOf(const XALMetaClass* meta) { return meta ? meta->GetName() : ""; }

// Both pointers are tested before the host is asked; a null name gives 0, the answer for "not a
// kind of".
int KindOf(const XALMetaClass* meta, const char* className) {
  return meta && className ? meta->IsAKindOf(className) : 0;
}

}  // namespace

// The bubble compass.
const XALMetaClass* XALLUMBubbleCompass::MetaObject() {
  // The base's meta-object is an argument, so it is requested before the slot is looked at, on
  // every call. The name is also the one under which the registration table registers
  // CreateBubbleCompass.
  return RetrieveClassMeta(g_compassMeta, "XALLUMBubbleCompass", XALBaseUnknown::MetaObject(),
                           "Null", sizeof(XALLUMBubbleCompass));
}
const XALMetaClass* XALLUMBubbleCompass::GetMetaObject() const { return MetaObject(); }
// Asking for the name makes the meta-object if this is the first request.
const char* XALLUMBubbleCompass::IsA() const { return ClassNameOf(MetaObject()); }
int XALLUMBubbleCompass::IsAKindOf(const char* className) const {
  return KindOf(MetaObject(), className);
}

// The filter bubble.
const XALMetaClass* XALLUMBubbleCompassFilterBubble::MetaObject() {
  // The base must stay the interface the class derives from: the filter bubble is handed out as
  // XALIPLMCompassFilter2 by derivation, and the host refuses a class that does not derive from
  // it.
  return RetrieveClassMeta(g_filterBubbleMeta, "XALLUMBubbleCompassFilterBubble",
                           XALIPLMCompassFilter2::MetaObject(), "XALNull",
                           sizeof(XALLUMBubbleCompassFilterBubble));
}
const XALMetaClass* XALLUMBubbleCompassFilterBubble::GetMetaObject() const {
  return MetaObject();
}
const char* XALLUMBubbleCompassFilterBubble::IsA() const { return ClassNameOf(MetaObject()); }
int XALLUMBubbleCompassFilterBubble::IsAKindOf(const char* className) const {
  return KindOf(MetaObject(), className);
}

// The legend entry.
const XALMetaClass* XALLUMBubbleCompassLegendBubble::MetaObject() {
  // The same holds here for XALIPLMCompassAttribute, as which the legend entry is handed out
  // without an adapter.
  return RetrieveClassMeta(g_legendBubbleMeta, "XALLUMBubbleCompassLegendBubble",
                           XALIPLMCompassAttribute::MetaObject(), "XALNull",
                           sizeof(XALLUMBubbleCompassLegendBubble));
}
const XALMetaClass* XALLUMBubbleCompassLegendBubble::GetMetaObject() const {
  return MetaObject();
}
const char* XALLUMBubbleCompassLegendBubble::IsA() const { return ClassNameOf(MetaObject()); }
int XALLUMBubbleCompassLegendBubble::IsAKindOf(const char* className) const {
  return KindOf(MetaObject(), className);
}

// The compass model.
const XALMetaClass* XALLUMBubbleCompassModel::MetaObject() {
  // The registration table has no entry for this class, so loading the table does not itself
  // request this meta-object.
  return RetrieveClassMeta(g_compassModelMeta, "XALLUMBubbleCompassModel",
                           XALPLMCompassModel::MetaObject(), "XALNull",
                           sizeof(XALLUMBubbleCompassModel));
}
const XALMetaClass* XALLUMBubbleCompassModel::GetMetaObject() const { return MetaObject(); }
const char* XALLUMBubbleCompassModel::IsA() const { return ClassNameOf(MetaObject()); }
int XALLUMBubbleCompassModel::IsAKindOf(const char* className) const {
  return KindOf(MetaObject(), className);
}
