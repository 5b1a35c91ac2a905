// The host's diagnostic stream: where a library reports a fault of its
// configuration that it notices and goes on without.
#pragma once

#include "XALString.h"

/// Writes one line (UTF-8, without a line end) to the host's diagnostics.
XAL_HOST_API void XALReportDiagnostic(const XALString& line);
