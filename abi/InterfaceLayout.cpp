// The interfaces and structs of the host SDK and the compass's interface, one
// exported function each (see abi/CMakeLists.txt). Each function reads the
// object's vtable (its type information), so the whole class, with the slot of
// every virtual function, is what the function's parameter refers to.
#include <typeinfo>

#include "compass/XALILUMBubbleCompass.h"
#include "host/LUMOrvexBubble.h"
#include "host/XALBaseUnknown.h"
#include "host/XALObjectModel.h"
#include "host/XALPLMCompass.h"
#include "host/XALTypes.h"

#define LUMO_ABI_INTERFACE(Type)                                                 \
  extern "C" __attribute__((visibility("default"))) const char* lumo_abi_##Type( \
      const Type* object) {                                                      \
    return typeid(*object).name();                                               \
  }
#define LUMO_ABI_STRUCT(Name, Type)                                              \
  extern "C" __attribute__((visibility("default"))) unsigned long lumo_abi_##Name( \
      const Type* value) {                                                       \
    return sizeof(*value);                                                       \
  }

// The object model.
LUMO_ABI_INTERFACE(IUnknown)
LUMO_ABI_INTERFACE(XALBaseUnknown)
// The compass framework.
LUMO_ABI_INTERFACE(XALNotification)
LUMO_ABI_INTERFACE(XALCSOChangeNotification)
LUMO_ABI_INTERFACE(XALEventSubscriber)
LUMO_ABI_INTERFACE(XALCSO)
LUMO_ABI_INTERFACE(XALPLMCompassModel)
LUMO_ABI_INTERFACE(XALPLMCompass)
LUMO_ABI_INTERFACE(XALIPLMCompassFilter)
LUMO_ABI_INTERFACE(XALIPLMCompassFilter2)
LUMO_ABI_INTERFACE(XALIPLMCompassFetcher)
LUMO_ABI_INTERFACE(XALIPLMCompassAttribute)
// The bubble library.
LUMO_ABI_INTERFACE(XALILUMBubbleQueryDeco)
LUMO_ABI_INTERFACE(XALILUMBubbleGroup)
LUMO_ABI_INTERFACE(XALILUMBubbleResultFetcher)
LUMO_ABI_INTERFACE(XALILUMBubbleResultAttributes)
LUMO_ABI_INTERFACE(XALILUMBubbleLegendExtension)
LUMO_ABI_INTERFACE(XALLUMBubbleView)
// The compass's interface, which the plug-in implements.
LUMO_ABI_INTERFACE(XALILUMBubbleCompass)

// Structs the host and the plug-in pass to each other.
LUMO_ABI_STRUCT(XALGuid, XALGuid)
LUMO_ABI_STRUCT(XALMathPointf, XALMathPointf)
LUMO_ABI_STRUCT(XALTieSlot, vek::internal::XALTieSlot)
LUMO_ABI_STRUCT(XALOMModuleInfo, XALOMModuleInfo)
