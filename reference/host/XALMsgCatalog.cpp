// Message catalogs: one UTF-8 file per catalog and language.
//
// File `<folder>/<language>/<Name>.msg`, one `Key = Text` per line; see
// catalogs/README.md for the whole format. A loaded text keeps two escapes,
// `\\` and `\{`, so that a literal brace stays apart from a parameter
// reference `{n}` until the message is built; every other escape is resolved
// at load time.
#include "host/XALMsgCatalog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/utf8.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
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

/// Closes a file descriptor at the end of its scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : _fd(fd) {}
  ~FileDescriptor() {
    if (_fd >= 0) ::close(_fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return _fd; }

 private:
  int _fd;
};

/// What a file that is not a regular file is, for a diagnostic.
const char* KindOfFile(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

std::string SizeText(std::size_t bytes) { return std::to_string(bytes) + " bytes"; }

/// Reads the whole of a catalog file into `contents`. A missing file gives
/// false silently; anything else that cannot be read (not a regular file,
/// larger than the limit, an error) gives false with one diagnostic naming
/// it. The kind of file is checked before it is opened and again on the
/// open descriptor, and the open does not block, so a FIFO put in its place
/// meanwhile cannot hold the host.
bool ReadWholeFile(const std::string& path, std::size_t limit, std::string& contents) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno != ENOENT && errno != ENOTDIR)
      xalhost::ReportError(path + ": cannot be read: " + std::strerror(errno));
    return false;
  }
  const auto refuseKind = [&path](mode_t mode) {
    xalhost::ReportError(path + ": " + KindOfFile(mode) + ", not a regular file; not read");
    return false;
  };
  if (!S_ISREG(info.st_mode)) return refuseKind(info.st_mode);
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) {
    if (errno == ENOENT) return false;
    xalhost::ReportError(path + ": cannot be read: " + std::strerror(errno));
    return false;
  }
  if (::fstat(file.get(), &info) != 0) {
    xalhost::ReportError(path + ": cannot be read: " + std::strerror(errno));
    return false;
  }
  if (!S_ISREG(info.st_mode)) return refuseKind(info.st_mode);
  const auto refuseSize = [&path, limit](const std::string& size) {
    xalhost::ReportError(path + ": " + size + ", larger than the limit of " + SizeText(limit) +
                         "; not read");
    return false;
  };
  if (info.st_size < 0 || static_cast<std::uintmax_t>(info.st_size) > limit)
    return refuseSize(SizeText(static_cast<std::size_t>(info.st_size)));
  // The file may grow after fstat: read at most one byte past the limit.
  contents.resize(static_cast<std::size_t>(info.st_size) + 1);
  std::size_t length = 0;
  for (;;) {
    if (length == contents.size()) {
      if (length > limit) return refuseSize("more than " + SizeText(limit));
      contents.resize(std::min(limit + 1, contents.size() * 2));
    }
    const ssize_t got = ::read(file.get(), contents.data() + length, contents.size() - length);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      xalhost::ReportError(path + ": cannot be read: " + std::strerror(errno));
      return false;
    }
    if (got == 0) break;
    length += static_cast<std::size_t>(got);
  }
  contents.resize(length);
  return true;
}

/// The next line of `text` from `at`, without its line end; a line ends at
/// "\n", "\r\n" or a lone "\r". Moves `at` past the line end.
std::string_view NextLine(std::string_view text, std::size_t& at) {
  const std::size_t begin = at;
  const std::size_t end = std::min(text.find_first_of("\r\n", begin), text.size());
  at = end;
  if (at < text.size()) {
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
    ++at;
  }
  return text.substr(begin, end - begin);
}

/// Diagnostics reported for one file before the rest are summed up in one.
constexpr int kMaxDiagnosticsPerFile = 100;

/// Reads a catalog file. Gives null when it cannot be read; a malformed
/// line is skipped with a diagnostic and the rest still loads.
Data ReadCatalogFile(const std::string& path, const xalhost::CatalogLimits& limits) {
  std::string contents;
  if (!ReadWholeFile(path, limits.fileBytes, contents)) return nullptr;
  auto data = std::make_shared<XALMsgCatalogData>();
  std::map<std::string, int> firstLine;
  std::string line;
  std::string key;
  std::string text;
  std::string error;
  int number = 0;
  int diagnostics = 0;
  const auto report = [&](const std::string& what) {
    ++diagnostics;
    if (diagnostics > kMaxDiagnosticsPerFile) return;
    const std::string where = path + ":" + std::to_string(number) + ": ";
    if (diagnostics == kMaxDiagnosticsPerFile) {
      xalhost::ReportError(where + what + " (further faults of this file are not reported)");
    } else {
      xalhost::ReportError(where + what);
    }
  };
  std::string_view rest(contents);
  if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
  std::size_t at = 0;
  while (at < rest.size()) {
    const std::string_view raw = NextLine(rest, at);
    ++number;
    if (raw.size() > limits.lineBytes) {
      report(SizeText(raw.size()) + " in one line, longer than the limit of " +
             SizeText(limits.lineBytes) + "; skipped");
      continue;
    }
    line.assign(raw);
    if (!ParseLine(line, key, text, error)) {
      report(error);
      continue;
    }
    if (key.empty()) continue;
    auto [it, added] = firstLine.emplace(key, number);
    if (!added) {
      report("key '" + key + "' given again (first on line " + std::to_string(it->second) +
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

Data LoadUncached(const std::string& folder, const std::string& language, const std::string& name,
                  const xalhost::CatalogLimits& limits) {
  if (IsPlainName(language)) {
    if (Data data = ReadCatalogFile(folder + "/" + language + "/" + name + ".msg", limits))
      return data;
  }
  if (language == "en") return nullptr;
  return ReadCatalogFile(folder + "/en/" + name + ".msg", limits);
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
  Data data = LoadUncached(std::get<0>(key), std::get<1>(key), name, settings.limits);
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
