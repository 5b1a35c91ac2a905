#include "registration/OptionalHost.h"

#include "host/XALDiagnostic.h"

// Weak references: left null by the loader in a host that lacks them.
__attribute__((weak)) void XALReportDiagnostic(const XALString& line);

// The host list's Reserve, which a host need not have. A member of an
// instantiated class template cannot be declared weak by itself, so this
// names the member's symbol; a non-virtual member is called with the object
// as its first argument.
__attribute__((weak)) void LumoHostReserveHandles(XALListValXALBaseUnknown_var* list,
                                                  int capacity)
    __asm__("_ZN10XALListValI6XALVarI14XALBaseUnknownEE7ReserveEi");

namespace lumo {

void ReportDiagnostic(const XALString& line) {
  if (&XALReportDiagnostic != nullptr) XALReportDiagnostic(line);
}

void ReserveRoom(XALListValXALBaseUnknown_var& list, int capacity) {
  if (&LumoHostReserveHandles != nullptr && capacity > 0) LumoHostReserveHandles(&list, capacity);
}

}  // namespace lumo
