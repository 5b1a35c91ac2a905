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

// The host's watch on compass views, which a host need not have: its
// constructor and its Get, named by their symbols (a constructor cannot be
// declared weak by its C++ name). Its default construction is inline.
__attribute__((weak)) void LumoHostWatchView(XALPLMCompassWeakRef* ref, XALPLMCompass* view)
    __asm__("_ZN20XALPLMCompassWeakRefC1EP13XALPLMCompass");
__attribute__((weak)) XALPLMCompass* LumoHostWatchedView(const XALPLMCompassWeakRef* ref)
    __asm__("_ZNK20XALPLMCompassWeakRef3GetEv");

namespace lumo {

void ReportDiagnostic(const XALString& line) {
  if (&XALReportDiagnostic != nullptr) XALReportDiagnostic(line);
}

void ReserveRoom(XALListValXALBaseUnknown_var& list, int capacity) {
  if (&LumoHostReserveHandles != nullptr && capacity > 0) LumoHostReserveHandles(&list, capacity);
}

XALPLMCompass* CurrentWindowCompass() {
  XALFrmLayout* layout = XALFrmLayout::GetCurrentLayout();
  if (!layout) return nullptr;
  XALFrmWindow* window = layout->GetCurrentWindow();
  if (!window) return nullptr;
  return XALPLMCompass::GetCompass(window);
}

ViewWatch::ViewWatch(XALPLMCompass* view) noexcept : _view(view) {
  if (!view || &LumoHostWatchView == nullptr || &LumoHostWatchedView == nullptr) return;
  _hostWatched = true;
  // The default-constructed watch is replaced in place by one on `view`.
  _ref.~XALPLMCompassWeakRef();
  LumoHostWatchView(&_ref, view);
}

XALPLMCompass* ViewWatch::Get() const noexcept {
  if (!_view) return nullptr;
  if (_hostWatched) return LumoHostWatchedView(&_ref);
  // Compared, never reached: a view the window dropped is not touched.
  return CurrentWindowCompass() == _view ? _view : nullptr;
}

}  // namespace lumo
