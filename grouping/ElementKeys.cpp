// Sort keys made from the collator's collation elements, and the tables of
// the characters below U+0100 that make most of them without the iterator.
#include "grouping/ElementKeys.h"

#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uset.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace lumgroup {
namespace {

std::size_t g_elementKeysFrom = 65536;

// Out of memory the grouping fails as a whole; other failures end the
// elements there.
void ThrowIfOutOfMemory(UErrorCode status) {
  if (status == U_MEMORY_ALLOCATION_ERROR) throw std::bad_alloc();
}

// An element whose tertiary byte has both high bits set continues the one
// before it with the low halves of its weights.
constexpr std::uint32_t kContinuation = 0xC0;

// Bytes of the codes. A primary of the table at rank i is 3 + 2i, one
// between ranks i - 1 and i is 2 + 2i followed by digits.
constexpr std::uint8_t kPrimaryTable = 3;
// Secondary and tertiary codes: a weight below the common one starts with
// kLowWeight; runs of common weights followed by a lower one (or the end)
// are 2 + run, their full chunks kLowChunk; runs followed by a higher one
// are 67 - run, their full chunks kHighChunk; a weight above the common one
// at rank r of the table is 68 + 2r, one between ranks r - 1 and r is
// 67 + 2r followed by digits.
constexpr std::uint8_t kLowWeight = 2;
constexpr std::size_t kRunChunk = 32;
constexpr std::uint8_t kLowChunk = 2 + kRunChunk;
constexpr std::uint8_t kHighChunk = kLowChunk + 1;
constexpr std::uint8_t kHighRunEnd = 67;
constexpr std::uint8_t kAboveTable = 68;
// A digit of a weight written after its first byte: 2 + a base-128 digit,
// never 0 or 1.
constexpr std::uint8_t kDigitBase = 2;
constexpr std::uint8_t kLevelSeparator = 0x01;

// The most primaries and weights above common whose codes stay bytes.
constexpr std::size_t kMostPrimaries = (255 - 2) / 2;
constexpr std::size_t kMostAbove = (255 - kHighRunEnd) / 2;

}  // namespace

std::size_t ElementKeysFrom() { return g_elementKeysFrom; }

ElementKeysFromScope::ElementKeysFromScope(std::size_t count)
    : _previous(std::exchange(g_elementKeysFrom, count)) {}

ElementKeysFromScope::~ElementKeysFromScope() { g_elementKeysFrom = _previous; }

ElementKeys::ElementKeys(UCollationElements* elements) : _iterator(elements) {}

ElementKeys::~ElementKeys() { ucol_closeElements(_iterator); }

std::unique_ptr<ElementKeys> ElementKeys::For(UCollator* collator) {
  if (!collator) return nullptr;
  auto setting = [collator](UColAttribute attribute) {
    UErrorCode status = U_ZERO_ERROR;
    const UColAttributeValue value = ucol_getAttribute(collator, attribute, &status);
    return U_SUCCESS(status) ? value : UCOL_DEFAULT;
  };
  if (setting(UCOL_FRENCH_COLLATION) != UCOL_OFF ||
      setting(UCOL_ALTERNATE_HANDLING) != UCOL_NON_IGNORABLE ||
      setting(UCOL_CASE_FIRST) != UCOL_OFF || setting(UCOL_CASE_LEVEL) != UCOL_OFF ||
      setting(UCOL_NORMALIZATION_MODE) != UCOL_OFF || setting(UCOL_STRENGTH) != UCOL_TERTIARY ||
      setting(UCOL_NUMERIC_COLLATION) != UCOL_OFF)
    return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  const int32_t reordered = ucol_getReorderCodes(collator, nullptr, 0, &status);
  if (reordered != 0 || (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR)) return nullptr;

  status = U_ZERO_ERROR;
  static const UChar kNoText[1] = {0};
  UCollationElements* elements = ucol_openElements(collator, kNoText, 0, &status);
  if (U_FAILURE(status) || !elements) {
    if (elements) ucol_closeElements(elements);
    ThrowIfOutOfMemory(status);
    return nullptr;
  }
  std::unique_ptr<ElementKeys> keys(new ElementKeys(elements));
  if (!keys->Build(collator)) return nullptr;
  return keys;
}

template <class Take>
void ElementKeys::EachElement(std::u16string_view text, Take take) {
  static const UChar kNoText[1] = {0};
  const UChar* units = text.empty() ? kNoText : reinterpret_cast<const UChar*>(text.data());
  UErrorCode status = U_ZERO_ERROR;
  ucol_setText(_iterator, units, static_cast<int32_t>(text.size()), &status);
  ThrowIfOutOfMemory(status);
  if (U_FAILURE(status)) return;
  for (;;) {
    const int32_t element = ucol_next(_iterator, &status);
    ThrowIfOutOfMemory(status);
    if (element == UCOL_NULLORDER || U_FAILURE(status)) return;
    take(static_cast<std::uint32_t>(element));
  }
}

void ElementKeys::RawElements(std::u16string_view text, std::vector<std::uint32_t>& out) {
  out.clear();
  EachElement(text, [&out](std::uint32_t u) { out.push_back(u); });
}

void ElementKeys::ReadElements(std::u16string_view text) {
  _elements.clear();
  EachElement(text, [this](std::uint32_t u) {
    if ((u & kContinuation) == kContinuation && !_elements.empty()) {
      Element& last = _elements.back();
      last.p |= u >> 16;
      last.s = static_cast<std::uint16_t>(last.s | ((u >> 8) & 0xFF));
      last.t = static_cast<std::uint16_t>(last.t | (u & 0x3F));
    } else {
      _elements.push_back({u & 0xFFFF0000u, static_cast<std::uint16_t>(((u >> 8) & 0xFF) << 8),
                           static_cast<std::uint16_t>((u & 0x3F) << 8)});
    }
  });
}

std::uint8_t* ElementKeys::PutPrimary(std::uint32_t p, std::uint8_t* out) const {
  const auto at = std::lower_bound(_primaries.begin(), _primaries.end(), p);
  const auto rank = static_cast<std::size_t>(at - _primaries.begin());
  if (at != _primaries.end() && *at == p) {
    *out++ = static_cast<std::uint8_t>(kPrimaryTable + 2 * rank);
    return out;
  }
  *out++ = static_cast<std::uint8_t>(kPrimaryTable - 1 + 2 * rank);
  for (int shift = 28; shift >= 0; shift -= 7)
    *out++ = static_cast<std::uint8_t>(kDigitBase + ((p >> shift) & 0x7F));
  return out;
}

ElementKeys::WeightCode ElementKeys::CodeOf(int level, std::uint16_t w) const {
  WeightCode code{};
  if (w == kCommon) return code;
  auto digits = [&code](std::uint16_t weight) {
    code.bytes[1] = static_cast<std::uint8_t>(kDigitBase + ((weight >> 14) & 0x7F));
    code.bytes[2] = static_cast<std::uint8_t>(kDigitBase + ((weight >> 7) & 0x7F));
    code.bytes[3] = static_cast<std::uint8_t>(kDigitBase + (weight & 0x7F));
    code.size = 4;
  };
  if (w < kCommon) {
    code.bytes[0] = kLowWeight;
    digits(w);
    return code;
  }
  const std::vector<std::uint16_t>& above = _above[static_cast<std::size_t>(level)];
  const auto at = std::lower_bound(above.begin(), above.end(), w);
  const auto rank = static_cast<std::size_t>(at - above.begin());
  if (at != above.end() && *at == w) {
    code.bytes[0] = static_cast<std::uint8_t>(kAboveTable + 2 * rank);
    code.size = 1;
    return code;
  }
  code.bytes[0] = static_cast<std::uint8_t>(kAboveTable - 1 + 2 * rank);
  digits(w);
  return code;
}

namespace {

// Writes secondary or tertiary codes, coding the common weights by runs.
class RunWriter {
 public:
  explicit RunWriter(std::uint8_t* out) : _out(out) {}
  template <class Code>
  void Put(const Code& code) {
    if (code.size == 0) {
      ++_run;
      return;
    }
    if (_run > 0) Flush(code.bytes[0] != kLowWeight);
    std::memcpy(_out, code.bytes.data(), code.bytes.size());
    _out += code.size;
  }
  // `count` common weights.
  void PutCommon(std::size_t count) { _run += count; }
  std::uint8_t* Finish() {
    if (_run > 0) Flush(false);
    return _out;
  }

 private:
  // The run so far, before a higher weight or before a lower one (or the
  // end): the longer run sorts first before a higher weight, last before a
  // lower one.
  void Flush(bool higher) {
    for (; _run > kRunChunk; _run -= kRunChunk) *_out++ = higher ? kHighChunk : kLowChunk;
    *_out++ = static_cast<std::uint8_t>(higher ? kHighRunEnd - _run : 2 + _run);
    _run = 0;
  }

  std::uint8_t* _out;
  std::size_t _run = 0;
};

}  // namespace

bool ElementKeys::Build(UCollator* collator) {
  // Each character's elements alone.
  std::array<std::vector<Element>, 256> merged;
  std::vector<std::uint32_t> raw;
  for (std::size_t c = 0; c < 256; ++c) {
    const char16_t unit = static_cast<char16_t>(c);
    RawElements(std::u16string_view(&unit, 1), raw);
    _rawPool.insert(_rawPool.end(), raw.begin(), raw.end());
    _rawStarts[c + 1] = static_cast<std::uint32_t>(_rawPool.size());
    ReadElements(std::u16string_view(&unit, 1));
    merged[c] = _elements;
    for (const Element& e : _elements) {
      if (e.p != 0) _primaries.push_back(e.p);
      if (e.s > kCommon) _above[0].push_back(e.s);
      if (e.t > kCommon) _above[1].push_back(e.t);
    }
  }
  auto sortUnique = [](auto& values) {
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
  };
  sortUnique(_primaries);
  sortUnique(_above[0]);
  sortUnique(_above[1]);
  if (_primaries.size() > kMostPrimaries || _above[0].size() > kMostAbove ||
      _above[1].size() > kMostAbove)
    return false;

  // Their codes.
  for (std::size_t c = 0; c < 256; ++c) {
    CharCodes& codes = _chars[c];
    std::uint8_t primary[8];
    codes.primaryStart = static_cast<std::uint16_t>(_primaryPool.size());
    for (const Element& e : merged[c]) {
      if (e.p == 0) continue;
      std::uint8_t* end = PutPrimary(e.p, primary);
      _primaryPool.insert(_primaryPool.end(), primary, end);
    }
    codes.primaryLength = static_cast<std::uint8_t>(_primaryPool.size() - codes.primaryStart);
    codes.secondaryStart = static_cast<std::uint16_t>(_weightPool.size());
    for (const Element& e : merged[c])
      if (e.s != 0) _weightPool.push_back(CodeOf(0, e.s));
    codes.secondaryLength = static_cast<std::uint8_t>(_weightPool.size() - codes.secondaryStart);
    codes.tertiaryStart = static_cast<std::uint16_t>(_weightPool.size());
    for (const Element& e : merged[c])
      if (e.t != 0) _weightPool.push_back(CodeOf(1, e.t));
    codes.tertiaryLength = static_cast<std::uint8_t>(_weightPool.size() - codes.tertiaryStart);
    auto common = [this](std::size_t start, std::size_t length) {
      return std::all_of(_weightPool.begin() + static_cast<std::ptrdiff_t>(start),
                         _weightPool.begin() + static_cast<std::ptrdiff_t>(start + length),
                         [](const WeightCode& code) { return code.size == 0; });
    };
    codes.commonLevels =
        static_cast<std::uint8_t>((common(codes.secondaryStart, codes.secondaryLength) ? 1 : 0) |
                                  (common(codes.tertiaryStart, codes.tertiaryLength) ? 2 : 0));
    codes.primaryWord = 0;
    codes.primaryNumber = 0;
    if (codes.primaryLength > 0 && codes.primaryLength <= sizeof codes.primaryWord) {
      std::memcpy(&codes.primaryWord, _primaryPool.data() + codes.primaryStart,
                  codes.primaryLength);
      for (std::size_t k = 0; k < codes.primaryLength; ++k)
        codes.primaryNumber = codes.primaryNumber << 8 | _primaryPool[codes.primaryStart + k];
    }
    codes.alone = CharCodes::kUnknown;
    _mostBytesPerChar =
        std::max<std::size_t>(_mostBytesPerChar, codes.primaryLength + 5u * (codes.secondaryLength +
                                                                             codes.tertiaryLength));
  }

  // A character whose elements change after some character below U+0100 (a
  // contraction, or a context before it) takes its text to the iterator
  // (Alone() finds out which do); so does every character after the first
  // of a longer tailored string of such characters, which no pair need show.
  UErrorCode status = U_ZERO_ERROR;
  USet* tailored = ucol_getTailoredSet(collator, &status);
  ThrowIfOutOfMemory(status);
  if (U_FAILURE(status) || !tailored) return false;
  std::unique_ptr<USet, void (*)(USet*)> owned(tailored, uset_close);
  const int32_t items = uset_getItemCount(tailored);
  std::vector<UChar> text(64);
  for (int32_t i = 0; i < items; ++i) {
    UChar32 start = 0;
    UChar32 end = 0;
    status = U_ZERO_ERROR;
    int32_t length = uset_getItem(tailored, i, &start, &end, text.data(),
                                  static_cast<int32_t>(text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      text.resize(static_cast<std::size_t>(length) + 1);
      status = U_ZERO_ERROR;
      length = uset_getItem(tailored, i, &start, &end, text.data(),
                            static_cast<int32_t>(text.size()), &status);
    }
    ThrowIfOutOfMemory(status);
    if (U_FAILURE(status)) return false;
    if (length < 2) continue;
    const auto last = text.begin() + length;
    if (std::any_of(text.begin(), last, [](UChar u) { return u > 0xFF; })) continue;
    for (auto u = text.begin() + 1; u != last; ++u) _chars[*u].alone = CharCodes::kJoined;
  }
  return true;
}

bool ElementKeys::Alone(std::size_t b) {
  CharCodes& codes = _chars[b];
  if (codes.alone != CharCodes::kUnknown) return codes.alone == CharCodes::kAlone;
  auto raw = [this](std::size_t c) {
    return std::make_pair(_rawPool.begin() + _rawStarts[c], _rawPool.begin() + _rawStarts[c + 1]);
  };
  const auto [bFirst, bLast] = raw(b);
  codes.alone = CharCodes::kAlone;
  for (std::size_t a = 0; a < 256; ++a) {
    const char16_t units[2] = {static_cast<char16_t>(a), static_cast<char16_t>(b)};
    RawElements(std::u16string_view(units, 2), _pair);
    const auto [aFirst, aLast] = raw(a);
    _joined.assign(aFirst, aLast);
    _joined.insert(_joined.end(), bFirst, bLast);
    if (_pair != _joined) {
      codes.alone = CharCodes::kJoined;
      break;
    }
  }
  if (codes.alone == CharCodes::kAlone && codes.primaryLength == 1)
    _onePrimary[b] = _primaryPool[codes.primaryStart];
  return codes.alone == CharCodes::kAlone;
}

bool ElementKeys::PrimaryPrefixes(std::u16string_view text, std::uint64_t& first,
                                  std::uint64_t& second) {
  constexpr std::size_t kBytes = 2 * sizeof(std::uint64_t);
  // Most characters have one primary byte each: sixteen of them, or all of
  // a shorter text, give the bytes through one table, with no shift that
  // depends on the one before.
  {
    const std::size_t head = std::min(text.size(), kBytes);
    std::uint64_t words[2] = {0, 0};
    char16_t seen = 0;
    bool one = true;
    for (std::size_t k = 0; k < head; ++k) {
      const char16_t unit = text[k];
      seen |= unit;
      const std::uint8_t code = _onePrimary[unit & 0xFF];
      one = one && code != 0;
      words[k / 8] |= std::uint64_t{code} << (8 * (7 - k % 8));
    }
    if (one && seen <= 0xFF) {
      for (std::size_t k = head; k < text.size(); ++k)
        if (!InTable(text[k])) return false;
      first = words[0];
      second = words[1];
      return true;
    }
  }
  // Else the sixteen bytes gather in one 128-bit number, the first highest,
  // so that no byte goes through memory.
  __extension__ typedef unsigned __int128 Bytes;
  Bytes bytes = 0;
  std::size_t at = 0;
  std::size_t i = 0;
  for (; i < text.size() && at < kBytes; ++i) {
    const char16_t unit = text[i];
    if (!InTable(unit)) return false;
    const CharCodes& c = _chars[unit];
    const std::size_t length = c.primaryLength;
    if (length > sizeof c.primaryNumber) {
      // Codes longer than a word, a byte at a time.
      for (std::size_t k = 0; k < length && at < kBytes; ++k, ++at)
        bytes = bytes << 8 | _primaryPool[c.primaryStart + k];
      continue;
    }
    std::uint64_t codes = c.primaryNumber;
    // Only as many as the sixteen bytes still take.
    const std::size_t take = std::min(length, kBytes - at);
    codes >>= 8 * (length - take);
    bytes = bytes << (8 * take) | codes;
    at += take;
  }
  // The characters past the sixteen bytes must have their codes in the
  // table too: one that has not may join with the ones before it.
  for (; i < text.size(); ++i)
    if (!InTable(text[i])) return false;
  // Zeros past the codes' end.
  bytes = at == 0 ? 0 : bytes << (8 * (kBytes - at));
  first = static_cast<std::uint64_t>(bytes >> 64);
  second = static_cast<std::uint64_t>(bytes);
  return true;
}

int ElementKeys::ComparePrimaries(std::u16string_view a, std::u16string_view b) {
  auto tableText = [this](std::u16string_view text) {
    return std::all_of(text.begin(), text.end(), [this](char16_t unit) { return InTable(unit); });
  };
  // The characters before the first that differs give both texts the same
  // primary codes: the codes are compared from there on.
  const std::size_t common = std::min(a.size(), b.size());
  const std::size_t from = static_cast<std::size_t>(
      std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(common), b.begin()).first -
      a.begin());
  if (!tableText(a) || !tableText(b.substr(from))) return kUndecided;
  // The primary codes of a text from a character on, a byte at a time; -1
  // past the last.
  struct Codes {
    const ElementKeys& keys;
    std::u16string_view text;
    std::size_t at;
    std::size_t byte = 0;
    int Next() {
      while (at < text.size()) {
        const CharCodes& c = keys._chars[text[at]];
        if (byte < c.primaryLength) return keys._primaryPool[c.primaryStart + byte++];
        ++at;
        byte = 0;
      }
      return -1;
    }
  };
  Codes x{*this, a, from};
  Codes y{*this, b, from};
  for (;;) {
    const int p = x.Next();
    const int q = y.Next();
    // A key's primaries end at the level separator, below every code.
    if (p != q) return p < q ? -1 : 1;
    if (p < 0) return 0;
  }
}

std::size_t ElementKeys::SortKey(std::u16string_view text, std::vector<std::uint8_t>& out) {
  // Room for every code, the two separators and the closing zero, and for
  // the whole word a character's primary codes are copied with.
  const std::size_t room = text.size() * _mostBytesPerChar + 3 + sizeof(std::uint64_t);
  if (out.size() < room) out.resize(room);
  std::uint8_t* o = out.data();
  // The primary codes as the characters are checked; which levels have only
  // common weights, and how many weights each has.
  bool table = true;
  unsigned commonLevels = 3;
  std::size_t weights[2] = {0, 0};
  for (char16_t unit : text) {
    if (!InTable(unit)) {
      table = false;
      break;
    }
    const CharCodes& c = _chars[unit];
    commonLevels &= c.commonLevels;
    weights[0] += c.secondaryLength;
    weights[1] += c.tertiaryLength;
    if (c.primaryLength <= sizeof c.primaryWord)
      std::memcpy(o, &c.primaryWord, sizeof c.primaryWord);
    else
      std::memcpy(o, _primaryPool.data() + c.primaryStart, c.primaryLength);
    o += c.primaryLength;
  }
  if (table) {
    // One level's codes after its separator: the characters' codes from
    // `start` on, `length` of them; only their count when all are common.
    auto level = [&](unsigned index, std::uint16_t CharCodes::*start,
                     std::uint8_t CharCodes::*length) {
      const unsigned common = 1u << index;
      *o++ = kLevelSeparator;
      RunWriter writer(o);
      if (commonLevels & common) {
        writer.PutCommon(weights[index]);
      } else {
        for (char16_t unit : text) {
          const CharCodes& c = _chars[unit];
          if (c.commonLevels & common) {
            writer.PutCommon(c.*length);
            continue;
          }
          for (std::size_t k = 0; k < c.*length; ++k) writer.Put(_weightPool[c.*start + k]);
        }
      }
      o = writer.Finish();
    };
    level(0, &CharCodes::secondaryStart, &CharCodes::secondaryLength);
    level(1, &CharCodes::tertiaryStart, &CharCodes::tertiaryLength);
    *o = 0;
    return static_cast<std::size_t>(o - out.data());
  }

  ReadElements(text);
  // A primary takes at most six bytes, a weight (with the run before it) at
  // most five.
  const std::size_t elementRoom = _elements.size() * 16 + 3;
  if (out.size() < elementRoom) out.resize(elementRoom);
  o = out.data();
  for (const Element& e : _elements)
    if (e.p != 0) o = PutPrimary(e.p, o);
  // One level's codes after its separator: the weights `weight` gives of
  // the elements, those that are not zero.
  auto level = [&](int index, std::uint16_t Element::*weight) {
    *o++ = kLevelSeparator;
    RunWriter writer(o);
    for (const Element& e : _elements)
      if (e.*weight != 0) writer.Put(CodeOf(index, e.*weight));
    o = writer.Finish();
  };
  level(0, &Element::s);
  level(1, &Element::t);
  *o = 0;
  return static_cast<std::size_t>(o - out.data());
}

}  // namespace lumgroup
