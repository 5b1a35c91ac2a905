// What the plug-in uses of its host when the host has it, beyond the
// operations it needs: the host's diagnostics and the reservation of room in
// a list of handles. Both are referenced weakly, so that the plug-in loads
// into a host that has neither; there each call does nothing.
#pragma once

#include "host/XALLists.h"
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

}  // namespace lumo
