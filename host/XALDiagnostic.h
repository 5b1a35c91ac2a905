/// @file
/// The host's diagnostic stream: where a library reports a fault of its
/// configuration that it notices and goes on without. An addition of this
/// host, not one every host has: a library loaded into a host must not
/// require it.
#pragma once

#include "XALString.h"

/// Writes one line to the host's diagnostics.
/// @param line UTF-8 text without a line end.
XAL_HOST_API void XALReportDiagnostic(const XALString& line);
