// Any bytes as a message catalog file: the host loads it, then every key the
// file mentions is looked up and built with parameters. Beyond surviving the
// input, every well-formed line (a key, '=', a text, quoted or not, with
// escapes and placeholders) must give the message that the format's rules
// work out for it, with the parameters put in; no well-formed line that is
// the only one of its key is complained about, and every diagnostic names
// the file and a line of it.
//
// A file whose first line is the comment "#limits LINE FILE" (or
// "#limits LINE") is read with the host's limits lowered to LINE bytes per
// line and FILE bytes per file (each from 1 up to the default), so that short
// inputs reach both limits: a line longer than LINE defines nothing and is
// reported once, naming its line; a file larger than FILE loads nothing and
// is reported once. Every diagnostic is one printable line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "host/XALMsgCatalog.h"
#include "reference/host/XALHostControl.h"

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

/// Appends `{n}` at `text[i]` (i at the brace) with parameter n put in when
/// there is one, or the brace alone; gives the position after what it took.
std::size_t Placeholder(std::string_view text, std::size_t i, int count, std::string& out,
                        bool& decidable) {
  std::size_t end = i + 1;
  while (end < text.size() && end - i <= 4 && text[end] >= '0' && text[end] <= '9') ++end;
  const std::size_t digits = end - i - 1;
  if (digits == 0 || end >= text.size() || text[end] != '}') {
    out += '{';  // any other brace stays as it is
    return i + 1;
  }
  if ((text[i + 1] == '0' && digits > 1) || digits > 3) {
    decidable = false;  // "{01}", "{1234}": no answer of ours
    return end + 1;
  }
  const int n = std::stoi(std::string(text.substr(i + 1, digits)));
  if (n >= 1 && n <= count)
    out += kParameters[n - 1].ConvertToChar().Std();
  else
    out.append(text.substr(i, end - i + 1));
  return end + 1;
}

/// The message a line's text (after '=', trimmed) gives with the first
/// `count` parameters, worked out from the format's rules: a text in double
/// quotes is what lies between them, escapes (\n \t \\ \" \{) stand for
/// their character, an escaped brace never starts a placeholder, {n} takes
/// parameter n. False when the line is malformed or its meaning is not
/// settled here (control characters, a quote inside a text without quotes,
/// non-ASCII characters at the ends of such a text).
bool ExpectedText(std::string_view text, int count, std::string& out) {
  out.clear();
  if (!IsUtf8(text)) return false;
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  const bool quoted = !text.empty() && text.front() == '"';
  if (!quoted && !text.empty()) {
    const unsigned char first = static_cast<unsigned char>(text.front());
    const unsigned char last = static_cast<unsigned char>(text.back());
    if (first >= 0x7F || last >= 0x7F) return false;
  }
  bool decidable = true;
  std::size_t i = quoted ? 1 : 0;
  bool closed = false;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\\') {
      if (i + 1 >= text.size()) return false;  // a backslash that ends the text
      switch (text[i + 1]) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case '{': out += '{'; break;
        default: return false;  // an unknown escape
      }
      i += 2;
    } else if (c == '"') {
      if (!quoted) return false;
      closed = true;
      ++i;
      break;
    } else if (c == '{') {
      i = Placeholder(text, i, count, out, decidable);
    } else {
      out += c;
      ++i;
    }
  }
  if (quoted) {
    if (!closed) return false;  // an opening quote without a closing one
    for (; i < text.size(); ++i)
      if (!IsBlank(text[i])) return false;  // text after the closing quote
  }
  return decidable;
}

struct Line {
  std::string_view key;   // the text before the first '=', trimmed
  std::string_view text;  // the text after it, trimmed
  bool plain = false;     // key and layout as plain as can be
  bool tooLong = false;   // longer than the line limit: skipped
};

/// The decimal number at the start of `text` (at most seven digits), taken
/// off it; 0 without one.
std::size_t TakeNumber(std::string_view& text) {
  std::size_t number = 0;
  int digits = 0;
  while (!text.empty() && digits < 7 && text.front() >= '0' && text.front() <= '9') {
    number = number * 10 + static_cast<std::size_t>(text.front() - '0');
    text.remove_prefix(1);
    ++digits;
  }
  return number;
}

/// The host's catalog limits for one input: the defaults, or those the
/// file's "#limits" comment asks for (never above the defaults). Restored at
/// the end of the input.
class InputLimits {
 public:
  explicit InputLimits(std::string_view file) : _saved(xalhost::GetCatalogLimits()) {
    _limits = _saved;
    constexpr std::string_view kMarker = "#limits ";
    if (file.substr(0, kMarker.size()) != kMarker) return;
    std::string_view rest = file.substr(kMarker.size());
    const std::size_t line = TakeNumber(rest);
    if (line >= 1) _limits.lineBytes = std::min(line, _saved.lineBytes);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    const std::size_t whole = TakeNumber(rest);
    if (whole >= 1) _limits.fileBytes = std::min(whole, _saved.fileBytes);
    xalhost::SetCatalogLimits(_limits);
  }
  ~InputLimits() { xalhost::SetCatalogLimits(_saved); }
  InputLimits(const InputLimits&) = delete;
  InputLimits& operator=(const InputLimits&) = delete;

  const xalhost::CatalogLimits& Get() const { return _limits; }

 private:
  xalhost::CatalogLimits _saved;
  xalhost::CatalogLimits _limits;
};

bool IsPrintable(const std::string& line) { return xalhost::Printable(line) == line; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  lumfuzz::QuietDiagnostics diagnostics;
  const InputLimits limits(file);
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
    line.tooLong = raw.size() > limits.Get().lineBytes;
    const std::size_t eq = raw.find('=');
    if (!line.tooLong && eq != std::string_view::npos) {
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

  for (const std::string& diagnostic : diagnostics.Lines())
    LUMFUZZ_CHECK(IsPrintable(diagnostic), "a diagnostic that is not printable: " + diagnostic);

  // A file past the file limit loads nothing and says so once.
  if (file.size() > limits.Get().fileBytes) {
    XALMsgCatalog catalog;
    LUMFUZZ_CHECK(catalog.LoadMsgCatalog(XALString(kCatalog)) == 0,
                  "a catalog file larger than the limit loaded");
    for (const auto& [key, index] : lastLine) {
      const XALString name(key.data(), static_cast<int>(key.size()));
      LUMFUZZ_CHECK(catalog.GetCatalogMsg(name).IsEmpty(),
                    "a catalog larger than the limit defines '" + std::string(key) + "'");
    }
    LUMFUZZ_CHECK(diagnostics.Lines().size() == 1 &&
                      diagnostics.Lines()[0].find("larger than the limit") != std::string::npos,
                  "a catalog file larger than the limit was not reported once");
    return 0;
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
        if (line.plain && ExpectedText(line.text, count, expected)) {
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
  std::vector<long> named;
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
    LUMFUZZ_CHECK(!(line.plain && mentions[line.key] == 1 && ExpectedText(line.text, 0, scratch)),
                  "a plain line was refused: " + diagnostic);
    LUMFUZZ_CHECK(!line.tooLong || diagnostic.find("longer than the limit") != std::string::npos,
                  "a line past the limit was reported as something else: " + diagnostic);
    named.push_back(number);
  }
  // Each line past the limit is reported (while the file's diagnostics are
  // not cut short).
  if (diagnostics.Lines().size() < 100) {
    for (int i = 0; i < lineCount; ++i)
      LUMFUZZ_CHECK(!lines[static_cast<std::size_t>(i)].tooLong ||
                        std::find(named.begin(), named.end(), i + 1) != named.end(),
                    "line " + std::to_string(i + 1) + " past the limit was not reported");
  }

  return 0;
}
