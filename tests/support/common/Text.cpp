// Host texts as UTF-8, for checks and messages.
#include "tests/support/common/Text.h"

namespace lumosupport {

std::string Utf8(const XALUnicodeString& text) { return text.ConvertToChar().Std(); }
std::string Utf8(const XALString& text) { return text.Std(); }

}  // namespace lumosupport
