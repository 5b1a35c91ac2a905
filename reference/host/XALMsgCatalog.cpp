// Message catalogs: one UTF-8 file per catalog and language.
//
// File `<folder>/<language>/<Name>.msg`, one `Key = Text` per line; see
// catalogs/README.md for the whole format. A loaded text keeps two escapes,
// `\\` and `\{`, so that a literal brace stays apart from a parameter
// reference `{n}` until the message is built; every other escape is resolved
// at load time.
#include "host/XALMsgCatalog.h"

#include <unicode/utf8.h>

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <tuple>
#include <unordered_map>

#include "reference/host/HostSettings.h"
#include "reference/host/XALHostControl.h"

struct XALMsgCatalogData {
  std::unordered_map<std::string, XALUnicodeString> messages;
};

namespace {

using Data = std::shared_ptr<const XALMsgCatalogData>;

// ---------------------------------------------------------------- parsing

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsKeyChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.';
}

/// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const std::string& line) {
  const auto* s = reinterpret_cast<const uint8_t*>(line.data());
  const auto length = static_cast<int32_t>(line.size());
  int32_t i = 0;
  while (i < length) {
    UChar32 c = 0;
    U8_NEXT(s, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

/// Resolves the escapes of a message text (given without its quotes).
/// `\n`, `\t` and `\"` become their characters; `\\` and `\{` are kept for
/// BuildMessage. Gives false with `error` set for an unknown escape.
bool Unescape(const std::string& raw, std::string& out, std::string& error) {
  out.clear();
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    if (i + 1 == raw.size()) {
      error = "backslash at the end of the text";
      return false;
    }
    const char e = raw[++i];
    switch (e) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case '"': out += '"'; break;
      case '\\': out += "\\\\"; break;
      case '{': out += "\\{"; break;
      default:
        error = std::string("unknown escape \\") + e;
        return false;
    }
  }
  return true;
}

/// Parses one line. Gives true with key and text for a message, true with an
/// empty key for a blank or comment line, false with `error` for a malformed
/// line.
bool ParseLine(const std::string& line, std::string& key, std::string& text, std::string& error) {
  key.clear();
  std::size_t begin = 0;
  while (begin < line.size() && IsBlank(line[begin])) ++begin;
  if (begin == line.size() || line[begin] == '#') return true;
  if (!IsValidUtf8(line)) {
    error = "invalid UTF-8";
    return false;
  }
  const std::size_t equals = line.find('=', begin);
  if (equals == std::string::npos) {
    error = "no '=' after the key";
    return false;
  }
  std::size_t keyEnd = equals;
  while (keyEnd > begin && IsBlank(line[keyEnd - 1])) --keyEnd;
  std::string candidate = line.substr(begin, keyEnd - begin);
  if (candidate.empty()) {
    error = "empty key";
    return false;
  }
  for (char c : candidate) {
    if (!IsKeyChar(c)) {
      error = "bad key '" + candidate + "'";
      return false;
    }
  }

  std::size_t valueBegin = equals + 1;
  std::size_t valueEnd = line.size();
  while (valueBegin < valueEnd && IsBlank(line[valueBegin])) ++valueBegin;
  while (valueEnd > valueBegin && IsBlank(line[valueEnd - 1])) --valueEnd;
  std::string raw;
  if (valueBegin < valueEnd && line[valueBegin] == '"') {
    // Quoted: the text runs to the next quote that no backslash escapes.
    std::size_t close = std::string::npos;
    for (std::size_t i = valueBegin + 1; i < valueEnd; ++i) {
      if (line[i] == '\\') {
        ++i;
      } else if (line[i] == '"') {
        close = i;
        break;
      }
    }
    if (close == std::string::npos) {
      error = "unterminated quote";
      return false;
    }
    if (close + 1 != valueEnd) {
      error = "text after the closing quote";
      return false;
    }
    raw = line.substr(valueBegin + 1, close - valueBegin - 1);
  } else {
    raw = line.substr(valueBegin, valueEnd - valueBegin);
  }
  if (!Unescape(raw, text, error)) return false;
  key = std::move(candidate);
  return true;
}

/// Reads a catalog file. Gives null when it cannot be opened; a malformed
/// line is skipped with a diagnostic and the rest still loads.
Data ReadCatalogFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return nullptr;
  auto data = std::make_shared<XALMsgCatalogData>();
  std::map<std::string, int> firstLine;
  std::string line;
  std::string key;
  std::string text;
  std::string error;
  int number = 0;
  while (std::getline(file, line)) {
    ++number;
    if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!ParseLine(line, key, text, error)) {
      xalhost::ReportError(path + ":" + std::to_string(number) + ": " + error);
      continue;
    }
    if (key.empty()) continue;
    auto [it, added] = firstLine.emplace(key, number);
    if (!added) {
      xalhost::ReportError(path + ":" + std::to_string(number) + ": key '" + key +
                           "' given again (first on line " + std::to_string(it->second) +
                           "); the later text wins");
      it->second = number;
    }
    data->messages.insert_or_assign(key, XALUnicodeString(text.c_str()));
  }
  return data;
}

/// A catalog or language name must be a plain name: no path separator, no
/// "..", nothing empty.
bool IsPlainName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && name.find("..") == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// ----------------------------------------------------------------- cache

struct Cache {
  std::mutex mutex;
  std::uint64_t generation = 0;
  // (folder, language, name) -> catalog; null when it could not be loaded.
  std::map<std::tuple<std::string, std::string, std::string>, Data> catalogs;
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

Data LoadUncached(const std::string& folder, const std::string& language,
                  const std::string& name) {
  if (IsPlainName(language)) {
    if (Data data = ReadCatalogFile(folder + "/" + language + "/" + name + ".msg")) return data;
  }
  if (language == "en") return nullptr;
  return ReadCatalogFile(folder + "/en/" + name + ".msg");
}

/// The catalog `name` in `language` from `folder` (null arguments: the host
/// settings), parsed once until the settings change or the cache is cleared.
Data Load(const std::string& name, const char* language, const char* folder) {
  if (!IsPlainName(name)) return nullptr;
  const xalhost::detail::CatalogSettings settings = xalhost::detail::CurrentCatalogSettings();
  std::string useFolder = folder != nullptr ? std::string(folder) : settings.folder;
  std::string useLanguage = language != nullptr ? std::string(language) : settings.language;

  Cache& cache = TheCache();
  auto key = std::make_tuple(std::move(useFolder), std::move(useLanguage), name);
  {
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (cache.generation < settings.generation) {
      cache.catalogs.clear();
      cache.generation = settings.generation;
    }
    if (cache.generation == settings.generation) {
      auto found = cache.catalogs.find(key);
      if (found != cache.catalogs.end()) return found->second;
    }
  }
  // The file is read outside the lock: its diagnostics go to the error sink,
  // which may itself build messages.
  Data data = LoadUncached(std::get<0>(key), std::get<1>(key), name);
  std::lock_guard<std::mutex> lock(cache.mutex);
  if (cache.generation == settings.generation) {
    // Another caller may have read the same file meanwhile; keep the first.
    auto [it, added] = cache.catalogs.emplace(std::move(key), data);
    if (!added) return it->second;
  }
  return data;
}

/// Fills in the parameter references of a loaded text. `{n}` with 1 <= n <=
/// count is replaced by parameter n, once and literally; any other brace
/// stays as written; `\\` and `\{` give `\` and `{`.
XALUnicodeString Fill(const XALUnicodeString& text, const XALUnicodeString* parameters,
                      int count) {
  if (parameters == nullptr || count < 0) count = 0;
  const std::u16string& in = text.Std();
  if (in.find_first_of(u"\\{") == std::u16string::npos) return text;
  std::u16string out;
  out.reserve(in.size());
  const std::size_t size = in.size();
  for (std::size_t i = 0; i < size; ++i) {
    const char16_t c = in[i];
    if (c == u'\\' && i + 1 < size) {
      out += in[++i];
      continue;
    }
    if (c == u'{') {
      std::size_t j = i + 1;
      long number = 0;
      while (j < size && in[j] >= u'0' && in[j] <= u'9' && number <= 100000) {
        number = number * 10 + (in[j] - u'0');
        ++j;
      }
      if (j > i + 1 && j < size && in[j] == u'}' && number >= 1 && number <= count) {
        out += parameters[number - 1].Std();
        i = j;
        continue;
      }
    }
    out += c;
  }
  return XALUnicodeString(std::move(out));
}

}  // namespace

// ------------------------------------------------------------------ XALMsg

XALMsg::XALMsg() : _present(false) {}
XALMsg::XALMsg(const XALMsg&) = default;
XALMsg& XALMsg::operator=(const XALMsg&) = default;
XALMsg::~XALMsg() = default;

int XALMsg::IsEmpty() const { return _present ? 0 : 1; }

XALUnicodeString XALMsg::BuildMessage(const XALUnicodeString* parameters, int count) const {
  if (!_present) return XALUnicodeString();
  return Fill(_text, parameters, count);
}

// ----------------------------------------------------------- XALMsgCatalog

XALMsgCatalog::XALMsgCatalog() = default;
XALMsgCatalog::~XALMsgCatalog() = default;

int XALMsgCatalog::LoadMsgCatalog(const XALString& name, const char* language,
                                  const char* folder) {
  _data = Load(name.Std(), language, folder);
  return _data ? 1 : 0;
}

XALMsg XALMsgCatalog::GetCatalogMsg(const XALString& key, void*) const {
  XALMsg message;
  if (!_data) return message;
  auto found = _data->messages.find(key.Std());
  if (found == _data->messages.end()) return message;
  message._present = true;
  message._text = found->second;
  return message;
}

XALUnicodeString XALMsgCatalog::BuildMessage(const XALString& catalog, const XALString& key,
                                             const XALUnicodeString* parameters, int count,
                                             const XALUnicodeString& defaultText, void*) {
  Data data = Load(catalog.Std(), nullptr, nullptr);
  if (!data) return defaultText;
  auto found = data->messages.find(key.Std());
  if (found == data->messages.end()) return defaultText;
  return Fill(found->second, parameters, count);
}
