// The printing rule of every text the host and the demo show: control
// characters as "\xHH", bytes that are not UTF-8 as U+FFFD.
#include "reference/host/XALHostControl.h"

namespace xalhost {

namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";

/// The length of the valid UTF-8 sequence at the start of `text` and its
/// code point, or 0 when it is not one.
std::size_t Sequence(std::string_view text, char32_t& code) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t low = 0;
  if (lead < 0x80) {
    code = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F, low = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F, low = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07, low = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  // Overlong forms, UTF-16 surrogates and code points past U+10FFFF.
  if (code < low || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return length;
}

}  // namespace

std::string Printable(std::string_view text, bool keepLineBreaks) {
  std::string shown;
  shown.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t code = 0;
    const std::size_t length = Sequence(text.substr(i), code);
    if (length == 0) {
      shown += kReplacement;
      ++i;
      continue;
    }
    const bool control = code < 0x20 || (code >= 0x7F && code <= 0x9F);
    if (control && !(keepLineBreaks && code == '\n')) {
      static const char kHex[] = "0123456789ABCDEF";
      shown += "\\x";
      shown += kHex[code >> 4];
      shown += kHex[code & 0xF];
    } else {
      shown.append(text.substr(i, length));
    }
    i += length;
  }
  return shown;
}

}  // namespace xalhost
