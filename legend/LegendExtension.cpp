// Making the legend extension that the bubble's decoration names.
#include "legend/LegendExtension.h"

XALVar<XALILUMBubbleLegendExtension> MakeLegendExtension(const XALString& className) {
  void* made = nullptr;
  if (XALFailed(XALInstantiateComponent(className.ConvertToChar(),
                                        XALILUMBubbleLegendExtension::InterfaceId(), &made)))
    return nullptr;
  return XALVar<XALILUMBubbleLegendExtension>::Adopt(
      static_cast<XALILUMBubbleLegendExtension*>(made));
}
