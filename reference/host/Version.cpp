// The runtime's version, fixed when it is built.
#include "Version.h"

#include "reference/host/XALHostControl.h"

namespace xalhost {

const char* Version() noexcept { return LUMORVEXCOMPASS_VERSION_STRING; }

}  // namespace xalhost
