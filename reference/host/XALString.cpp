// Narrow UTF-8 text of the host.
#include "host/XALString.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstring>

#include "reference/host/TextDetail.h"

namespace {

/// Upper-cases non-ASCII UTF-8 text through UTF-16 with the root locale's
/// full case mapping. Invalid sequences become U+FFFD.
void UpperCaseUtf8(std::string& text) {
  // The buffers keep their capacity between calls on a thread, so repeated calls seldom allocate.
  // Their sizes are only room to write in; the valid lengths are the ones ICU hands back.
  thread_local std::u16string wide;
  thread_local std::u16string upper;
  const auto inLength = static_cast<int32_t>(text.size());

  UErrorCode status = U_ZERO_ERROR;
  int32_t wideLength = 0;
  wide.resize(text.size());  // UTF-16 never needs more units than UTF-8 has bytes
  u_strFromUTF8WithSub(wide.data(), static_cast<int32_t>(wide.size()), &wideLength, text.data(),
                       inLength, 0xFFFD, nullptr, &status);
  xalhost::detail::ThrowIfOutOfMemory(status);
  // An early return leaves the text as it came in, because it is assigned only after the last
  // conversion has succeeded.
  if (U_FAILURE(status)) return;

  // Full mapping can lengthen text, as "ß" becomes "SS". Twenty of them are 20 units with room for
  // 36, but need 40: the first call overflows and reports 40, and the second runs with exactly
  // that room.
  upper.resize(static_cast<std::size_t>(wideLength) + 16);
  status = U_ZERO_ERROR;
  int32_t upperLength = u_strToUpper(upper.data(), static_cast<int32_t>(upper.size()), wide.data(),
                                     wideLength, "", &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    upper.resize(static_cast<std::size_t>(upperLength));
    // ICU functions do nothing when entered with a failure status, so it must be cleared before
    // the retry.
    status = U_ZERO_ERROR;
    upperLength = u_strToUpper(upper.data(), upperLength, wide.data(), wideLength, "", &status);
  }
  xalhost::detail::ThrowIfOutOfMemory(status);
  if (U_FAILURE(status)) return;

  // Each UTF-16 unit takes at most three UTF-8 bytes.
  thread_local std::string out;
  out.resize(static_cast<std::size_t>(upperLength) * 3);
  int32_t outLength = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &outLength, upper.data(),
                     upperLength, 0xFFFD, nullptr, &status);
  xalhost::detail::ThrowIfOutOfMemory(status);
  if (U_FAILURE(status)) return;
  text.assign(out.data(), static_cast<std::size_t>(outLength));
}

/// Next code point of UTF-8 text at `i` (advanced), simply case-folded;
/// an invalid sequence reads as U+FFFD.
UChar32 NextFolded(const char* s, int32_t& i, int32_t length) {
  UChar32 c = 0;
  U8_NEXT(reinterpret_cast<const uint8_t*>(s), i, length, c);
  // Malformed input still advances `i`, so callers' loops end. Any two malformed sequences compare
  // equal here, and also equal a genuine U+FFFD.
  if (c < 0) c = 0xFFFD;
  return u_foldCase(c, U_FOLD_CASE_DEFAULT);
}

}  // namespace

XALString::XALString() = default;
XALString::XALString(const char* text) : _text(text ? text : "") {}
// The length counts bytes, and embedded NULs are kept. A null pointer or a length of zero or less
// gives an empty text.
XALString::XALString(const char* text, int length)
    : _text(text && length > 0 ? std::string(text, static_cast<std::size_t>(length))
                               : std::string()) {}
XALString::XALString(const XALString&) = default;
XALString::XALString(XALString&&) noexcept = default;
XALString& XALString::operator=(const XALString&) = default;
XALString& XALString::operator=(XALString&&) noexcept = default;
XALString& XALString::operator=(const char* text) {
  _text = text ? text : "";
  return *this;
}
XALString::~XALString() = default;

int XALString::GetLengthInChar() const { return static_cast<int>(_text.size()); }

int XALString::Compare(const XALString& other) const {
  return xalhost::detail::Sign(_text.compare(other._text));
}

XALString& XALString::Append(const XALString& other) {
  _text += other._text;
  return *this;
}

XALString& XALString::operator+=(const XALString& other) { return Append(other); }

XALString operator+(const XALString& a, const XALString& b) {
  XALString sum(a);
  sum.Append(b);
  return sum;
}

bool operator==(const XALString& a, const XALString& b) { return a._text == b._text; }
bool operator!=(const XALString& a, const XALString& b) { return a._text != b._text; }

// ASCII is converted in place. The first byte of 0x80 or above hands the whole text over,
// including the part already converted, which a second pass leaves alone.
void XALString::ToUpper() {
  for (char& c : _text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      UpperCaseUtf8(_text);
      // The loop must not go on: the call may have replaced the buffer its iterators point into.
      return;
    }
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

int XALString::SortCompare(const XALString& other) const {
  // UTF-8 byte order is code point order; std::string compares bytes as
  // unsigned through char_traits<char>::compare (memcmp).
  return xalhost::detail::Sign(_text.compare(other._text));
}

XALString XALString::SubString(int start, int length) const {
  const int size = GetLengthInChar();
  if (start < 0 || length <= 0 || start >= size) return XALString();
  // Subtracting avoids the overflow that `start + length` could hit. With "abcdef", start 4 and
  // length 10, the count is min(10, 2) and the result "ef". Offsets are bytes, so a cut can split
  // a character.
  const int count = std::min(length, size - start);
  return XALString(_text.data() + start, count);
}

// Gives a zero-based byte offset, or -1 when nothing matches. Mode 1 ignores case by simple
// folding, one code point to one, so "ß" does not match "ss"; any other mode compares bytes
// exactly.
int XALString::SearchSubString(const XALString& text, int start, int mode) const {
  const int size = GetLengthInChar();
  const int needle = text.GetLengthInChar();
  if (start < 0) start = 0;
  if (start > size) return -1;
  if (mode != 1) {
    const std::size_t found = _text.find(text._text, static_cast<std::size_t>(start));
    return found == std::string::npos ? -1 : static_cast<int>(found);
  }
  // An empty text is found at `start` even when that equals the size, where the loop below would
  // not run; the exact search agrees.
  if (needle == 0) return start;
  // The bound is not `size - needle`, since folded matches can differ in byte length: the
  // three-byte Kelvin sign U+212A matches a one-byte "k".
  for (int at = start; at < size; ++at) {
    // Candidates start on a code point, never inside one.
    if ((static_cast<unsigned char>(_text[static_cast<std::size_t>(at)]) & 0xC0) == 0x80) continue;
    int32_t i = at;
    int32_t j = 0;
    bool match = true;
    while (j < needle) {
      if (i >= size) {
        match = false;
        break;
      }
      if (NextFolded(_text.data(), i, size) != NextFolded(text._text.data(), j, needle)) {
        match = false;
        break;
      }
    }
    if (match) return at;
  }
  return -1;
}

// Hashes the same bytes that operator== compares, so equal strings have equal keys.
unsigned int XALString::ComputeHashKey() const {
  return xalhost::detail::Fnv1a(_text.data(), _text.size());
}

// The pointer refers to this object's own buffer and is good only until the string is changed or
// destroyed.
const char* XALString::ConvertToChar() const { return _text.c_str(); }

int XALString::ConvertToNum(int* value, const char* format) const {
  return xalhost::detail::ConvertToInt(_text.data(), _text.data() + _text.size(), value, format);
}

int XALString::ConvertToNum(std::int64_t* value, const char* format) const {
  return xalhost::detail::ConvertToInt64(_text.data(), _text.data() + _text.size(), value, format);
}

void XALString::BuildFromNum(int value, const char* format) {
  // The cast picks the 64-bit overload; without it this function would call itself forever.
  BuildFromNum(static_cast<std::int64_t>(value), format);
}

void XALString::BuildFromNum(std::int64_t value, const char*) {
  // The longest value, -9223372036854775808, takes 20 characters. The returned length bounds the
  // copy, so no terminator is needed.
  char buffer[24];
  _text.assign(buffer, static_cast<std::size_t>(xalhost::detail::WriteDecimal(value, buffer)));
}
