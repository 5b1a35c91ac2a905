// The text rendering of a bubble:
//
//   Bubble: Parts
//   [Version: A] (3 objects)
//     P-1
//     P-2
//     ... (1 more)
//   [Version: B] (1 object)
//     P-4
//
// and, when the bubble is not grouped:
//
//   Bubble: Parts
//   Results: 15 of 40 shown
//     P-01
//     ...
//   Overflow: 40 objects, 15 shown
//     P-16
//     ...
#include <string>

#include "reference/bubble/LUMBubbleReference.h"

namespace lumref {

namespace {

/// Control characters would break the one-line-per-object layout.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return text;
}

std::string Utf8(const XALUnicodeString& text) { return OneLine(text.ConvertToChar().Std()); }

std::string Objects(int count) {
  return std::to_string(count) + (count == 1 ? " object" : " objects");
}

/// "PLM_ExternalID" of the object; the name of what it is otherwise.
std::string DisplayName(const XALBaseUnknown_var& object) {
  if (!object) return "(null)";
  auto attributes = XALVar<XALILUMBubbleResultAttributes>::Query(object.get());
  if (!attributes) return "(no attributes)";
  std::string name;
  // A result object of this library is read directly, so that drawing the
  // bubble does not count as attribute reads.
  if (auto* result = dynamic_cast<ResultObject*>(attributes.get())) {
    name = OneLine(result->DisplayName());
  } else {
    XALUnicodeString value;
    attributes->GetAttributeValue(XALString("PLM_ExternalID"), value);
    name = Utf8(value);
  }
  return name.empty() ? "(unnamed)" : name;
}

void AppendNames(std::string& out, const XALListValXALBaseUnknown_var& objects) {
  for (int i = 1; i <= objects.Size(); ++i) out += "  " + DisplayName(objects[i]) + "\n";
}

void AppendGroup(std::string& out, const XALBaseUnknown_var& handle) {
  if (auto* group = dynamic_cast<BubbleGroup*>(handle.get())) {
    std::string title = Utf8(group->Title());
    out += "[" + (title.empty() ? std::string("(untitled)") : title) + "] (" +
           Objects(group->Objects().Size()) + ")\n";
    AppendNames(out, group->ShownObjects());
    int more = group->Objects().Size() - group->ShownObjects().Size();
    if (more > 0) out += "  ... (" + std::to_string(more) + " more)\n";
    return;
  }
  // A group of another kind: its objects are all the interface gives.
  auto group = XALVar<XALILUMBubbleGroup>::Query(handle.get());
  if (!group) {
    out += "[(not a group)]\n";
    return;
  }
  XALListValXALBaseUnknown_var objects;
  group->GetObjects(objects);
  out += "[(untitled)] (" + Objects(objects.Size()) + ")\n";
}

/// The number of results the decoration has, or -1 when it cannot be read
/// without asking a foreign fetcher.
int ResultCount(QueryDeco& deco) {
  XALVar<XALILUMBubbleResultFetcher> fetcher;
  deco.GetResultFetcher(fetcher.Put());
  if (!fetcher) return deco.GetResults().Size();
  if (auto* own = dynamic_cast<ResultFetcher*>(fetcher.get())) return own->Results().Size();
  return -1;
}

}  // namespace

std::string RenderBubble(XALILUMBubbleQueryDeco* deco) {
  if (!deco) return "Bubble: (none)\n";
  XALUnicodeString caption;
  deco->GetTitle(caption);
  std::string title = Utf8(caption);
  std::string out = "Bubble: " + (title.empty() ? std::string("(no caption)") : title) + "\n";

  auto* own = dynamic_cast<QueryDeco*>(deco);
  if (!own) return out;

  const XALListValXALBaseUnknown_var& groups = own->Groups();
  if (groups.Size() > 0) {
    for (int i = 1; i <= groups.Size(); ++i) AppendGroup(out, groups[i]);
    return out;
  }

  const XALListValXALBaseUnknown_var& shown = own->ShownObjects();
  int total = ResultCount(*own);
  out += "Results: " + std::to_string(shown.Size());
  if (total >= 0) out += " of " + std::to_string(total);
  out += " shown\n";
  AppendNames(out, shown);
  if (XALVar<BubbleGroup> overflow = own->LastOverflowGroup()) {
    out += "Overflow: " + Objects(overflow->Objects().Size()) + ", " +
           std::to_string(overflow->ShownObjects().Size()) + " shown\n";
    AppendNames(out, overflow->ShownObjects());
  }
  return out;
}

}  // namespace lumref
