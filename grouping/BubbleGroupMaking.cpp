// Turning a list of results into one titled group of the bubble, the texts
// its title is built from, and handing a grouping's groups over to the
// decoration.
#include "grouping/BubbleGroupMaking.h"

#include <algorithm>

#include "host/XALMsgCatalog.h"
#include "registration/OptionalHost.h"

namespace lumgroup {

// The name is built on the first call and shared by all later ones, so the returned reference
// outlives the call.
const XALString& GroupingCatalog() {
  static const XALString catalog("XALLUMBubbleCompassLegendBubble");
  return catalog;
}

XALUnicodeString CatalogText(const XALString& key, const XALUnicodeString* parameters, int count) {
  return XALMsgCatalog::BuildMessage(GroupingCatalog(), key, parameters, count, XALUnicodeString());
}

XALUnicodeString GroupTitle(const TitleKeys& keys, const XALUnicodeString& value,
                            const XALUnicodeString& secondValue) {
  const XALUnicodeString separator(": ");
  // No catalog lookup on this path, and `secondValue` is ignored: the key "Colour" with the value
  // "red" gives "Colour: red", and an empty value leaves "Colour: ".
  if (keys.spanKey.GetLengthInChar() == 0)
    return XALUnicodeString(keys.attributeKey) + separator + value;
  // Nothing is put between the two parts, so the span message itself has to end with whatever
  // should separate them.
  if (secondValue.GetLengthInChar() != 0) return CatalogText(keys.spanKey, &value, 1) + secondValue;
  XALUnicodeString title = CatalogText(keys.attributeKey) + separator;
  title += value.GetLengthInChar() != 0 ? value : CatalogText("EmptyString");
  return title;
}

bool MakeRetitledGroup(const TitleKeys& keys, XALILUMBubbleQueryDeco* deco,
                       XALListValXALBaseUnknown_var& groups,
                       const XALListValXALBaseUnknown_var& objects,
                       const XALUnicodeString& retitle) {
  // MakeGroup gives S_OK even for a group whose handle could not be had, so growth of the list,
  // not the result, tells whether a handle was appended.
  const int before = groups.Size();
  const XALUnicodeString none;
  MakeGroup(keys, none, none, deco, groups, objects);
  if (groups.Size() == before) return false;
  if (retitle.GetLengthInChar() != 0) {
    // List positions start at 1, so Size() is the position of the group just appended.
    auto group = XALVar<XALILUMBubbleGroup>::Query(groups[groups.Size()].get());
    if (group) group->SetTitle(retitle);
  }
  return true;
}

// `deco` is used unchecked, so callers must pass a decoration. The new groups are in place before
// the contents update and the view's refresh.
void HandGroupsToBubble(XALILUMBubbleQueryDeco* deco, const XALListValXALBaseUnknown_var& groups) {
  deco->ClearGroups();
  deco->SetGroups(groups);
  deco->SetModified(1);
  deco->UpdateContents();
  XALLUMBubbleView::RefreshQueryDecoBubble(deco);
  XALLUMBubbleView::BringToFront(deco);
}

HRESULT MakeGroup(const TitleKeys& keys, const XALUnicodeString& value,
                  const XALUnicodeString& secondValue, XALILUMBubbleQueryDeco* deco,
                  XALListValXALBaseUnknown_var& groups,
                  const XALListValXALBaseUnknown_var& objects) {
  if (!deco || objects.Size() == 0) return E_FAIL;
  XALILUMBubbleGroup* made = nullptr;
  const byte flag = 1;
  // Success is judged by the pointer alone: if `made` is still null, the method ends with `groups`
  // untouched.
  deco->CreateGroup(&made, objects.Size(), &flag);
  auto group = XALVar<XALILUMBubbleGroup>::Adopt(made);
  if (!group) return E_FAIL;

  group->SetObjects(objects);
  // Stands as the limit if the call below leaves it unwritten.
  int limit = 15;
  deco->GetShownObjectLimit(limit);
  XALListValXALBaseUnknown_var shown;
  // With a limit of 15, 40 objects show 15 and 6 show all 6; a limit of zero or less gives an
  // empty shown list, while the group still holds every object.
  const int count = std::min(limit, objects.Size());
  if (count > 0) {
    lumo::ReserveRoom(shown, count);
    for (int i = 1; i <= count; ++i) shown.Append(objects[i]);
  }
  group->SetShownObjects(shown);

  auto handle = XALBaseUnknown_var::Query(group.get());
  if (handle) groups.Append(std::move(handle));
  // `group` still refers to the object after its handle has moved into the list, so the appended
  // group gets this title too.
  group->SetTitle(GroupTitle(keys, value, secondValue));
  return S_OK;
}

}  // namespace lumgroup

HRESULT MakeBubbleGroup(const XALString& spanKey, const XALString& attributeKey,
                        const XALUnicodeString& value, const XALUnicodeString& secondValue,
                        XALILUMBubbleQueryDeco* deco, XALListValXALBaseUnknown_var& groups,
                        const XALListValXALBaseUnknown_var& objects) {
  return lumgroup::MakeGroup(lumgroup::TitleKeys{spanKey, attributeKey}, value, secondValue, deco,
                             groups, objects);
}
