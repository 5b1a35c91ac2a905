// Legend extensions made by class name: each registered name gets one of a
// fixed pool of creation functions, which makes a LegendExtension with the
// attributes configured for that name.
#include <array>
#include <cstdio>
#include <map>
#include <mutex>
#include <utility>

#include "reference/bubble/BubbleMeta.h"
#include "reference/bubble/LUMBubbleReference.h"

namespace lumref {

namespace {

/// How many distinct class names can be registered.
constexpr std::size_t kCreationSlots = 64;

struct ExtensionTable {
  std::mutex mutex;
  /// Slot of each registered class name. Names are never erased, so the
  /// text of a key stays valid for the host's dictionary.
  std::map<std::string, std::size_t, std::less<>> slotOfName;
  std::array<std::vector<CustomAttribute>, kCreationSlots> attributes;
};

ExtensionTable& Table() {
  // Never destroyed: the host may run a creation function while statics are
  // being torn down.
  static ExtensionTable* table = new ExtensionTable;
  return *table;
}

XALBaseUnknown* MakeFromSlot(std::size_t slot) {
  std::vector<CustomAttribute> attributes;
  {
    ExtensionTable& table = Table();
    std::lock_guard lock(table.mutex);
    attributes = table.attributes[slot];
  }
  return new LegendExtension(std::move(attributes));
}

template <std::size_t Slot>
XALBaseUnknown* CreateInSlot() {
  return MakeFromSlot(Slot);
}

template <std::size_t... Slots>
constexpr std::array<XALClassCreationFunction, sizeof...(Slots)> MakeCreationFunctions(
    std::index_sequence<Slots...>) {
  return {&CreateInSlot<Slots>...};
}

constexpr std::array<XALClassCreationFunction, kCreationSlots> kCreationFunctions =
    MakeCreationFunctions(std::make_index_sequence<kCreationSlots>{});

}  // namespace

void RegisterLegendExtension(const std::string& className,
                             std::vector<CustomAttribute> attributes) {
  if (className.empty()) return;
  ExtensionTable& table = Table();
  const char* newName = nullptr;
  std::size_t slot = 0;
  {
    std::lock_guard lock(table.mutex);
    auto found = table.slotOfName.find(className);
    if (found == table.slotOfName.end()) {
      if (table.slotOfName.size() == kCreationSlots) {
        std::fprintf(stderr,
                     "LUMOrvexBubble: cannot register legend extension %s: all %zu "
                     "class names are taken\n",
                     className.c_str(), kCreationSlots);
        return;
      }
      found = table.slotOfName.emplace(className, table.slotOfName.size()).first;
      newName = found->first.c_str();
    }
    slot = found->second;
    table.attributes[slot] = std::move(attributes);
  }
  // The slot's creation function reads the table when it runs, so a name
  // registered again only needed its attributes replaced.
  if (newName) XALFillDictionary::RegisterFunctionCreation(newName, kCreationFunctions[slot]);
}

LegendExtension::LegendExtension(std::vector<CustomAttribute> attributes)
    : _attributes(std::move(attributes)) {}

LegendExtension::~LegendExtension() = default;

const XALMetaClass* LegendExtension::MetaObject() {
  static std::atomic<const XALMetaClass*> meta{nullptr};
  return internal::ClassMeta(meta, "LUMRefLegendExtension",
                             XALILUMBubbleLegendExtension::MetaObject(), sizeof(LegendExtension));
}

const XALMetaClass* LegendExtension::GetMetaObject() const { return MetaObject(); }

HRESULT LegendExtension::GetLegendAttributes(XALListValXALString& keys,
                                             XALListValXALUnicodeString& labels,
                                             XALRawCollint& kinds, XALRawCollint& quadrants) {
  for (const CustomAttribute& attribute : _attributes) {
    keys.Append(XALString(attribute.key.c_str(), static_cast<int>(attribute.key.size())));
    labels.Append(attribute.label);
    kinds.Append(attribute.kind);
    quadrants.Append(attribute.quadrant);
  }
  return S_OK;
}

}  // namespace lumref
