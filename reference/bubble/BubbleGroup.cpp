// A group of the bubble.
#include "reference/bubble/BubbleMeta.h"
#include "reference/bubble/LUMBubbleReference.h"

namespace lumref {

// Stores a group's title, shown objects and full list; each setter replaces the earlier value, and
// neither list is checked against the other or the count.
BubbleGroup::BubbleGroup(int count, byte flag) : _count(count), _flag(flag) {}

BubbleGroup::~BubbleGroup() = default;

const XALMetaClass* BubbleGroup::MetaObject() {
  static std::atomic<const XALMetaClass*> meta{nullptr};
  // The base's meta-object is an argument, so it is obtained before ClassMeta runs.
  return internal::ClassMeta(meta, "LUMRefBubbleGroup", XALILUMBubbleGroup::MetaObject(),
                             sizeof(BubbleGroup));
}

const XALMetaClass* BubbleGroup::GetMetaObject() const { return MetaObject(); }

HRESULT BubbleGroup::SetTitle(const XALUnicodeString& title) {
  _title = title;
  return S_OK;
}

HRESULT BubbleGroup::SetShownObjects(const XALListValXALBaseUnknown_var& objects) {
  _shown = objects;
  return S_OK;
}

HRESULT BubbleGroup::SetObjects(const XALListValXALBaseUnknown_var& objects) {
  _objects = objects;
  return S_OK;
}

HRESULT BubbleGroup::GetObjects(XALListValXALBaseUnknown_var& objects) {
  // Hands out the full list, not the shown objects, replacing the caller's content.
  objects = _objects;
  return S_OK;
}

}  // namespace lumref
