// How a diagnostic of the plug-in quotes a text it found in its
// configuration.
#include "registration/QuotedText.h"

namespace lumo {

std::string QuotedText(std::string_view text) {
  if (text.size() <= kMostQuotedBytes) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    quoted += text;
    quoted += '"';
    return quoted;
  }
  // Back over the continuation bytes of one character (three at most), so
  // that no character is cut in two.
  std::size_t cut = kMostQuotedBytes;
  for (int back = 0; back < 3 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++back)
    --cut;
  std::string quoted;
  quoted.reserve(cut + 40);
  quoted += '"';
  quoted += text.substr(0, cut);
  quoted += "...\" (";
  quoted += std::to_string(text.size());
  quoted += " bytes)";
  return quoted;
}

}  // namespace lumo
