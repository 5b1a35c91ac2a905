// Any bytes as a message catalog file: the host loads it, then every key the
// file mentions is looked up and built with parameters. Beyond surviving the
// input, the lines whose meaning is plain (a key, '=', a text without escapes
// or quotes) must give back exactly their text with the parameters put in,
// and every diagnostic must name the file and a line of it.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "host/XALMsgCatalog.h"

namespace {

constexpr const char* kCatalog = "FuzzCatalog";

// Parameter values, some of which look like placeholders or escapes: they
// must be put in literally, once.
const XALUnicodeString kParameters[] = {
    XALUnicodeString("{2}"),
    XALUnicodeString("x{1}y"),
    XALUnicodeString(""),
    XALUnicodeString("stra\xc3\x9f"
                     "e"),
    XALUnicodeString("\\{\\n"),
};
constexpr int kParameterCount = 5;

bool IsKeyChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.';
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

/// Well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool IsUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t extra;
    std::uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + extra >= s.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += extra + 1;
  }
  return true;
}

/// The text of a line whose meaning is plain, with its placeholders filled
/// from the first `count` parameters; false when the line is not plain.
bool PlainText(std::string_view text, int count, std::string& out) {
  out.clear();
  if (!IsUtf8(text)) return false;
  if (!text.empty()) {
    const unsigned char first = static_cast<unsigned char>(text.front());
    const unsigned char last = static_cast<unsigned char>(text.back());
    if (first <= ' ' || first >= 0x7F || last <= ' ' || last >= 0x7F) return false;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F || c == '\\' || c == '"') return false;
    if (c == '{') {
      // "{n}" takes parameter n when there is one; any other brace stays.
      std::size_t end = i + 1;
      while (end < text.size() && end - i <= 4 && text[end] >= '0' && text[end] <= '9') ++end;
      const std::size_t digits = end - i - 1;
      if (digits > 0 && end < text.size() && text[end] == '}') {
        if (text[i + 1] == '0' && digits > 1) return false;  // "{01}": not plain
        if (digits > 3) return false;
        const int n = std::stoi(std::string(text.substr(i + 1, digits)));
        if (n >= 1 && n <= count)
          out += kParameters[n - 1].ConvertToChar().Std();
        else
          out.append(text.substr(i, end - i + 1));
        i = end;
        continue;
      }
    }
    out += static_cast<char>(c);
  }
  return true;
}

struct Line {
  std::string_view key;   // the text before the first '=', trimmed
  std::string_view text;  // the text after it, trimmed
  bool plain = false;     // key and layout as plain as can be
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  lumfuzz::QuietDiagnostics diagnostics;
  lumfuzz::WriteCatalog(kCatalog, file);

  // The lines as the format cuts them (a byte-order mark at the start and
  // the line ends "\n", "\r\n" and a lone "\r" are part of no line), and the
  // last line naming each key.
  std::vector<Line> lines;
  const std::size_t first = file.substr(0, 3) == "\xef\xbb\xbf" ? 3 : 0;
  for (std::size_t start = first; start < file.size();) {
    std::size_t end = file.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = file.size();
    const std::string_view raw = file.substr(start, end - start);
    Line line;
    const std::size_t eq = raw.find('=');
    if (eq != std::string_view::npos) {
      line.key = Trim(raw.substr(0, eq));
      line.text = Trim(raw.substr(eq + 1));
      bool keyOk = !line.key.empty() && raw.substr(0, line.key.size()) == line.key;
      for (char c : line.key) keyOk = keyOk && IsKeyChar(static_cast<unsigned char>(c));
      line.plain = keyOk;
    }
    lines.push_back(line);
    start = end;
    if (start < file.size() && file[start] == '\r' && start + 1 < file.size() &&
        file[start + 1] == '\n')
      ++start;
    ++start;
  }
  const int lineCount = static_cast<int>(lines.size());
  std::map<std::string_view, int> lastLine;  // key -> 0-based line
  std::map<std::string_view, int> mentions;
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    if (lines[i].key.empty()) continue;
    lastLine[lines[i].key] = i;
    ++mentions[lines[i].key];
  }

  {
    XALMsgCatalog catalog;
    LUMFUZZ_CHECK(catalog.LoadMsgCatalog(XALString(kCatalog)) != 0,
                  "an existing catalog file did not load");
    const XALUnicodeString fallback("(default)");
    std::string expected;
    for (const auto& [key, index] : lastLine) {
      const XALString name(key.data(), static_cast<int>(key.size()));
      const XALMsg message = catalog.GetCatalogMsg(name);
      for (int count = 0; count <= kParameterCount; ++count) {
        const XALUnicodeString built = message.BuildMessage(count ? kParameters : nullptr, count);
        const XALUnicodeString direct = XALMsgCatalog::BuildMessage(
            XALString(kCatalog), name, count ? kParameters : nullptr, count, fallback);
        if (message.IsEmpty()) {
          LUMFUZZ_CHECK(direct == fallback,
                        "a missing key '" + std::string(key) + "' did not give the default");
        } else {
          LUMFUZZ_CHECK(direct == built,
                        "the two ways of building '" + std::string(key) + "' differ");
        }
        const Line& line = lines[static_cast<std::size_t>(index)];
        if (line.plain && PlainText(line.text, count, expected)) {
          LUMFUZZ_CHECK(!message.IsEmpty(), "the plain line " + std::to_string(index + 1) +
                                                " did not define '" + std::string(key) + "'");
          LUMFUZZ_CHECK(lumfuzz::Utf8(built) == expected,
                        "key '" + std::string(key) + "' with " + std::to_string(count) +
                            " parameter(s) gave '" + lumfuzz::Utf8(built) + "', not '" + expected +
                            "'");
        }
      }
    }
  }

  // Every diagnostic names the file and one of its lines; a plain line that
  // is the only one of its key is never complained about.
  const std::string marker = std::string(kCatalog) + ".msg:";
  std::string scratch;
  for (const std::string& diagnostic : diagnostics.Lines()) {
    const std::size_t at = diagnostic.find(marker);
    LUMFUZZ_CHECK(at != std::string::npos, "a diagnostic without the file: " + diagnostic);
    std::size_t p = at + marker.size();
    long number = 0;
    while (p < diagnostic.size() && diagnostic[p] >= '0' && diagnostic[p] <= '9' &&
           number < 1000000)
      number = number * 10 + (diagnostic[p++] - '0');
    LUMFUZZ_CHECK(number >= 1 && number <= lineCount,
                  "a diagnostic names no line of the file: " + diagnostic);
    const Line& line = lines[static_cast<std::size_t>(number - 1)];
    LUMFUZZ_CHECK(!(line.plain && mentions[line.key] == 1 && PlainText(line.text, 0, scratch)),
                  "a plain line was refused: " + diagnostic);
  }

  lumfuzz::CheckNoLiveComponents();
  return 0;
}
