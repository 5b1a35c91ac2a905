// Unicode UTF-16 text of the host.
#include "host/XALUnicodeString.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstring>

#include "reference/host/TextDetail.h"

namespace {

/// UTF-8 to UTF-16; invalid sequences become U+FFFD.
std::u16string FromUtf8(const char* text, std::size_t length) {
  // The result is empty for null or zero-length input, and also when ICU reports a failure, so
  // callers cannot tell bad input from empty text.
  std::u16string out;
  if (text == nullptr || length == 0) return out;
  // ASCII needs no decoding.
  std::size_t i = 0;
  while (i < length && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  if (i == length) {
    // Widening char by char is exact here because every byte is below 0x80, so the signedness of
    // char does not matter.
    out.assign(text, text + length);
    return out;
  }
  out.resize(length);  // never more units than bytes
  int32_t outLength = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &outLength, text,
                       static_cast<int32_t>(length), 0xFFFD, nullptr, &status);
  xalhost::detail::ThrowIfOutOfMemory(status);
  if (U_FAILURE(status)) {
    out.clear();
    return out;
  }
  // Cuts the buffer to the units really written. A lone byte 0x80 becomes one U+FFFD and fills the
  // buffer exactly; ICU then only warns about the missing terminator, which U_FAILURE does not
  // count as a failure.
  out.resize(static_cast<std::size_t>(outLength));
  return out;
}

/// Maps a UTF-16 unit so that unit order becomes code point order: units of
/// U+E000..U+FFFF must sort after every surrogate (which encode code points
/// above U+FFFF).
inline unsigned CodePointOrderKey(char16_t unit) {
  // Example: U+FF5E maps to 0xF75E, and the lead surrogate 0xD83D of U+1F600 maps to 0xF83D, so
  // U+FF5E sorts first although its raw unit is larger.
  if (unit >= 0xE000) return unit - 0x800u;
  if (unit >= 0xD800) return unit + 0x2000u;
  return unit;
}

// Reads one code point at `i`, advances `i` by one or two units and folds the code point. `i` must
// be below `length` on entry, since the first unit is read unchecked. The folding is one to one,
// so U+00DF does not match "ss".
UChar32 NextFolded(const char16_t* s, int32_t& i, int32_t length) {
  UChar32 c = 0;
  U16_NEXT(s, i, length, c);
  return u_foldCase(c, U_FOLD_CASE_DEFAULT);
}

}  // namespace

XALUnicodeString::XALUnicodeString() = default;
// The null test comes first because strlen needs a real string. The text ends at the first NUL,
// while the XALString constructor takes the stored size and keeps embedded NULs.
XALUnicodeString::XALUnicodeString(const char* text)
    : _text(text ? FromUtf8(text, std::strlen(text)) : std::u16string()) {}
XALUnicodeString::XALUnicodeString(const XALString& text)
    : _text(FromUtf8(text.Std().data(), text.Std().size())) {}
// The sign is tested before the cast to size_t, where -1 would turn into a huge length.
XALUnicodeString::XALUnicodeString(const char16_t* text, int length)
    : _text(text && length > 0 ? std::u16string(text, static_cast<std::size_t>(length))
                               : std::u16string()) {}
XALUnicodeString::XALUnicodeString(std::u16string text) : _text(std::move(text)) {}
XALUnicodeString::XALUnicodeString(const XALUnicodeString&) = default;
XALUnicodeString::XALUnicodeString(XALUnicodeString&&) noexcept = default;
XALUnicodeString& XALUnicodeString::operator=(const XALUnicodeString&) = default;
XALUnicodeString& XALUnicodeString::operator=(XALUnicodeString&&) noexcept = default;
XALUnicodeString::~XALUnicodeString() = default;

// Counts UTF-16 units, not characters: U+1F600 counts as 2. Positions in SubString and
// SearchSubString use the same unit.
int XALUnicodeString::GetLengthInChar() const { return static_cast<int>(_text.size()); }

int XALUnicodeString::Compare(const XALUnicodeString& other) const { return SortCompare(other); }

XALUnicodeString& XALUnicodeString::Append(const XALUnicodeString& other) {
  _text += other._text;
  return *this;
}

XALUnicodeString& XALUnicodeString::operator+=(const XALUnicodeString& other) {
  return Append(other);
}

XALUnicodeString operator+(const XALUnicodeString& a, const XALUnicodeString& b) {
  XALUnicodeString sum(a);
  sum.Append(b);
  return sum;
}

// Compares unit by unit without normalisation, so U+00E9 differs from "e" followed by U+0301.
// ComputeHashKey reads the same units, which keeps equal texts on equal keys.
bool operator==(const XALUnicodeString& a, const XALUnicodeString& b) { return a._text == b._text; }
bool operator!=(const XALUnicodeString& a, const XALUnicodeString& b) { return a._text != b._text; }

// Pure ASCII is changed in place. At the first other unit the whole text goes through ICU, because
// a mapping may lengthen it: "straße" (6 units) becomes "STRASSE" (7).
void XALUnicodeString::ToUpper() {
  std::size_t i = 0;
  const std::size_t size = _text.size();
  for (; i < size; ++i) {
    const char16_t c = _text[i];
    if (c >= 0x80) break;
    if (c >= u'a' && c <= u'z') _text[i] = static_cast<char16_t>(c - u'a' + u'A');
  }
  if (i == size) return;

  thread_local std::u16string upper;
  // The spare 16 units let small growth fit in the first call; the thread's buffer keeps its
  // capacity between calls.
  upper.resize(size + 16);
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = u_strToUpper(upper.data(), static_cast<int32_t>(upper.size()), _text.data(),
                                static_cast<int32_t>(size), "", &status);
  // On overflow `length` holds the size needed. The status must be reset before the retry, since
  // ICU functions do nothing when entered with a failure status.
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    upper.resize(static_cast<std::size_t>(length));
    status = U_ZERO_ERROR;
    length = u_strToUpper(upper.data(), length, _text.data(), static_cast<int32_t>(size), "",
                          &status);
  }
  xalhost::detail::ThrowIfOutOfMemory(status);
  if (U_FAILURE(status)) return;
  _text.assign(upper.data(), static_cast<std::size_t>(length));
}

int XALUnicodeString::SortCompare(const XALUnicodeString& other) const {
  const std::size_t common = std::min(_text.size(), other._text.size());
  const char16_t* a = _text.data();
  const char16_t* b = other._text.data();
  for (std::size_t i = 0; i < common; ++i) {
    if (a[i] != b[i]) {
      return CodePointOrderKey(a[i]) < CodePointOrderKey(b[i]) ? -1 : 1;
    }
  }
  // One text is a prefix of the other, so the shorter sorts first. The sizes are made signed so
  // that the difference can be negative instead of wrapping.
  return xalhost::detail::Sign(static_cast<long long>(_text.size()) -
                               static_cast<long long>(other._text.size()));
}

XALUnicodeString XALUnicodeString::SubString(int start, int length) const {
  const int size = GetLengthInChar();
  if (start < 0 || length <= 0 || start >= size) return XALUnicodeString();
  // With size 5, start 3 and length 10 this gives min(10, 2) = 2. Subtracting avoids the overflow
  // that start + length could cause.
  const int count = std::min(length, size - start);
  return XALUnicodeString(_text.data() + start, count);
}

int XALUnicodeString::SearchSubString(const XALUnicodeString& text, int start, int mode) const {
  const int size = GetLengthInChar();
  const int needle = text.GetLengthInChar();
  if (start < 0) start = 0;
  // A start equal to the size passes, so an empty needle is found at the very end.
  if (start > size) return -1;
  // Mode 1 ignores case; other values search for the exact units.
  if (mode != 1) {
    const std::size_t found = _text.find(text._text, static_cast<std::size_t>(start));
    return found == std::u16string::npos ? -1 : static_cast<int>(found);
  }
  if (needle == 0) return start;
  for (int at = start; at < size; ++at) {
    if (U16_IS_TRAIL(_text[static_cast<std::size_t>(at)]) && at > 0 &&
        U16_IS_LEAD(_text[static_cast<std::size_t>(at) - 1]))
      continue;  // inside a surrogate pair
    int32_t i = at;
    int32_t j = 0;
    bool match = true;
    while (j < needle) {
      // The end test must come before NextFolded reads at `i`. The two calls move separate
      // indices, so their order of evaluation does not matter.
      if (i >= size ||
          NextFolded(_text.data(), i, size) != NextFolded(text._text.data(), j, needle)) {
        match = false;
        break;
      }
    }
    if (match) return at;
  }
  return -1;
}

unsigned int XALUnicodeString::ComputeHashKey() const {
  return xalhost::detail::Fnv1a(_text.data(), _text.size());
}

XALString XALUnicodeString::ConvertToChar() const {
  const std::size_t size = _text.size();
  std::size_t i = 0;
  while (i < size && _text[i] < 0x80) ++i;
  if (i == size) {
    std::string narrow(size, '\0');
    for (std::size_t k = 0; k < size; ++k) narrow[k] = static_cast<char>(_text[k]);
    return XALString(narrow.data(), static_cast<int>(size));
  }
  // Each unit takes at most three bytes; a lone surrogate becomes U+FFFD.
  std::string narrow(size * 3, '\0');
  // A surrogate pair needs four bytes for its two units, so it also stays within three bytes per
  // unit.
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(narrow.data(), static_cast<int32_t>(narrow.size()), &length, _text.data(),
                     static_cast<int32_t>(size), 0xFFFD, nullptr, &status);
  xalhost::detail::ThrowIfOutOfMemory(status);
  if (U_FAILURE(status)) return XALString();
  return XALString(narrow.data(), length);
}

int XALUnicodeString::ConvertToNum(int* value, const char* format) const {
  return xalhost::detail::ConvertToInt(_text.data(), _text.data() + _text.size(), value, format);
}

int XALUnicodeString::ConvertToNum(std::int64_t* value, const char* format) const {
  return xalhost::detail::ConvertToInt64(_text.data(), _text.data() + _text.size(), value, format);
}

void XALUnicodeString::BuildFromNum(int value, const char* format) {
  // The cast selects the 64-bit overload; without it this function would call itself endlessly.
  BuildFromNum(static_cast<std::int64_t>(value), format);
}

void XALUnicodeString::BuildFromNum(std::int64_t value, const char*) {
  // The longest value, -9223372036854775808, takes 20 characters.
  char buffer[24];
  const int length = xalhost::detail::WriteDecimal(value, buffer);
  _text.assign(buffer, buffer + length);
}
