// The host's diagnostic stream: where a library reports a fault of its
// configuration that it notices and goes on without. An addition of this host,
// not one every host has: a library loaded into a host must not require it.
#pragma once

#include "XALString.h"

/// Writes one line (UTF-8, without a line end) to the host's diagnostics.
XAL_HOST_API void XALReportDiagnostic(const XALString& line);
