// Result objects with named attributes, and objects that give no attributes.
#include <atomic>

#include "reference/bubble/BubbleMeta.h"
#include "reference/bubble/LUMBubbleReference.h"

namespace lumref {

// Keeps display texts in a map by attribute name and reads them back in two ways:
// GetAttributeValue reports a missing name as a failure, Attribute turns it into empty text.
// OpaqueObject holds nothing and derives straight from the base component, which gives callers an
// object without attributes to cope with.
ResultObject::ResultObject() = default;
ResultObject::~ResultObject() = default;

ResultObject* ResultObject::Create() { return new ResultObject; }

const XALMetaClass* ResultObject::MetaObject() {
  static std::atomic<const XALMetaClass*> meta{nullptr};
  return internal::ClassMeta(meta, "LUMRefResultObject",
                             XALILUMBubbleResultAttributes::MetaObject(), sizeof(ResultObject));
}

const XALMetaClass* ResultObject::GetMetaObject() const { return MetaObject(); }

// On a missing name `text` keeps what the caller put there. An attribute set to empty text is
// still found and gives S_OK.
HRESULT ResultObject::GetAttributeValue(const XALString& name, XALUnicodeString& text) {
  auto found = _attributes.find(name.Std());
  if (found == _attributes.end()) return E_FAIL;
  text = found->second;
  return S_OK;
}

void ResultObject::SetAttribute(const std::string& name, const XALUnicodeString& value) {
  _attributes.insert_or_assign(name, value);
}

void ResultObject::RemoveAttribute(const std::string& name) {
  auto found = _attributes.find(name);
  if (found != _attributes.end()) _attributes.erase(found);
}

XALUnicodeString ResultObject::Attribute(const std::string& name) const {
  auto found = _attributes.find(name);
  return found == _attributes.end() ? XALUnicodeString() : found->second;
}

// Reads through Attribute, not the virtual GetAttributeValue, so an override that counts reads is
// not triggered when the bubble is rendered.
std::string ResultObject::DisplayName() const {
  return Attribute("PLM_ExternalID").ConvertToChar().Std();
}

OpaqueObject* OpaqueObject::Create() { return new OpaqueObject; }

const XALMetaClass* OpaqueObject::MetaObject() {
  static std::atomic<const XALMetaClass*> meta{nullptr};
  return internal::ClassMeta(meta, "LUMRefOpaqueObject", XALBaseUnknown::MetaObject(),
                             sizeof(OpaqueObject));
}

const XALMetaClass* OpaqueObject::GetMetaObject() const { return MetaObject(); }

}  // namespace lumref
