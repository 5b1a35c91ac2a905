// Reading one object's value, and its text and date keys.
#include "grouping/ResultSort.h"

namespace lumgroup {

// True means only that the object offers the attributes interface; on false, value is left as the
// caller passed it.
bool ReadResultValue(const XALBaseUnknown_var& object, const XALString& attributeName,
                     XALUnicodeString& value) {
  auto attributes = XALVar<XALILUMBubbleResultAttributes>::Query(object.get());
  if (!attributes) return false;
  attributes->GetAttributeValue(attributeName, value);
  return true;
}

XALUnicodeString ReadTextKey(const XALBaseUnknown_var& object, const XALString& attributeName) {
  XALUnicodeString key;
  // Without attributes the key stays empty, which CompareTextKeys puts before any non-empty key.
  if (ReadResultValue(object, attributeName, key)) key.ToUpper();
  return key;
}

std::int64_t ReadDateKey(const XALBaseUnknown_var& object, const XALString& attributeName) {
  XALUnicodeString text;
  // On false the text stays empty, and ParseDate decides its key.
  ReadResultValue(object, attributeName, text);
  return ParseDate(text);
}

}  // namespace lumgroup
