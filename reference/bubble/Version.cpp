// The bubble library's version, fixed when it is built.
#include "Version.h"

#include "reference/bubble/LUMBubbleReference.h"

namespace lumref {

const char* Version() noexcept { return LUMORVEXCOMPASS_VERSION_STRING; }

}  // namespace lumref
