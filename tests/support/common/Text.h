// Host texts as UTF-8, for checks and messages.
#pragma once

#include <string>

#include "host/XALString.h"
#include "host/XALUnicodeString.h"

namespace lumosupport {

/// The text as UTF-8.
std::string Utf8(const XALUnicodeString& text);
std::string Utf8(const XALString& text);

}  // namespace lumosupport
