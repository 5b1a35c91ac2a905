// What the plug-in uses of its host when the host has it, beyond the
// operations it needs: the host's diagnostics, the reservation of room in a
// list of handles and the host's watch on a compass view. All are referenced
// weakly, so that the plug-in loads into a host that has none of them; there
// a diagnostic and a reservation do nothing, and a view is watched through
// the window that carries it.
#pragma once

#include "host/XALLists.h"
#include "host/XALPLMCompass.h"
#include "host/XALString.h"

namespace lumo {

/// Writes `line` (UTF-8, without a line end) to the host's diagnostics when
/// the host has them; a host without them is told nothing. The plug-in
/// reports its diagnostics only through here.
void ReportDiagnostic(const XALString& line);

/// Makes room for `capacity` handles in `list` when the host's lists can
/// reserve; else does nothing, and the list grows as it is appended to. Only
/// for speed: what must not fail once the bubble has changed never relies on
/// it.
void ReserveRoom(XALListValXALBaseUnknown_var& list, int capacity);

/// The compass view of the current window, or null. No reference given.
XALPLMCompass* CurrentWindowCompass();

/// Watches a compass view that the plug-in keeps without a reference (the
/// one a window carries, which the window may drop). In a host with a watch
/// on compass views (XALPLMCompassWeakRef) it asks that watch; in a host
/// without one, the view counts as alive while it is the current window's
/// compass, which is asked without touching the view itself. Adds no
/// reference.
class ViewWatch {
 public:
  ViewWatch() noexcept = default;
  /// Watches `view`, null for none.
  explicit ViewWatch(XALPLMCompass* view) noexcept;

  /// The view while it lives; null once it is gone. No reference given.
  XALPLMCompass* Get() const noexcept;
  /// Watches nothing.
  void Reset() noexcept { *this = ViewWatch(); }

 private:
  XALPLMCompass* _view = nullptr;
  /// Set in a host that watches its views.
  bool _hostWatched = false;
  XALPLMCompassWeakRef _ref;
};

}  // namespace lumo
