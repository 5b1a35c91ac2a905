#include "tools/compass-demo/Messages.h"

#include <vector>

#include "host/XALMsgCatalog.h"
#include "tools/compass-demo/Printable.h"

namespace compassdemo {

std::string Text(const char* key, std::initializer_list<std::string> parameters) {
  std::vector<XALUnicodeString> values;
  values.reserve(parameters.size());
  // A parameter is put in as it will be shown: quoted by the printing rule
  // (a NUL in it would otherwise end it).
  for (const std::string& p : parameters) values.emplace_back(Printable(p).c_str());
  const XALUnicodeString missing((std::string("<") + key + ">").c_str());
  XALUnicodeString text = XALMsgCatalog::BuildMessage(
      XALString(kDemoCatalog), XALString(key), values.empty() ? nullptr : values.data(),
      static_cast<int>(values.size()), missing);
  return Printable(text.ConvertToChar().Std(), true);
}

std::string Objects(long long count) {
  return Text(count == 1 ? "Count.Object" : "Count.Objects", {std::to_string(count)});
}

std::string Values(long long count) {
  return Text(count == 1 ? "Count.Value" : "Count.Values", {std::to_string(count)});
}

std::string QuadrantName(int mode) {
  switch (mode) {
    case 1: return Text("Quadrant.North");
    case 2: return Text("Quadrant.South");
    case 3: return Text("Quadrant.Third");
    case 4: return Text("Quadrant.West");
    default: return Text("Quadrant.None");
  }
}

}  // namespace compassdemo
