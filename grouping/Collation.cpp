// Opening a collator for the catalog's locale, and the keys it gives.
#include "grouping/Collation.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <new>
#include <utility>

#include "grouping/BubbleGroupMaking.h"
#include "grouping/ElementKeys.h"
#include "grouping/ResultSort.h"
#include "registration/OptionalHost.h"
#include "registration/QuotedText.h"

namespace lumgroup {
namespace {

// The language subtag of a locale ID or language tag, lower-case; empty
// when the text does not parse as one.
std::string LanguageOf(const std::string& locale) {
  char id[ULOC_FULLNAME_CAPACITY] = {};
  UErrorCode status = U_ZERO_ERROR;
  if (locale.find('-') != std::string::npos) {
    int32_t parsed = 0;
    uloc_forLanguageTag(locale.c_str(), id, sizeof id, &parsed, &status);
    if (U_FAILURE(status) || parsed != static_cast<int32_t>(locale.size())) return {};
  } else {
    uloc_canonicalize(locale.c_str(), id, sizeof id, &status);
    if (U_FAILURE(status)) return {};
  }
  char language[ULOC_LANG_CAPACITY] = {};
  status = U_ZERO_ERROR;
  uloc_getLanguage(id, language, sizeof language, &status);
  if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING) return {};
  return language;
}

// Whether some locale of ICU's data speaks `language`. A locale without a
// tailoring of its own (French, German) opens the root collator with a
// warning, as an unknown one does, so the warning alone cannot tell them
// apart.
bool KnownLanguage(const std::string& language) {
  if (language.empty()) return false;
  const int32_t count = uloc_countAvailable();
  for (int32_t i = 0; i < count; ++i) {
    char other[ULOC_LANG_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_getLanguage(uloc_getAvailable(i), other, sizeof other, &status);
    if (U_SUCCESS(status) && language == other) return true;
  }
  return false;
}

void ReportUnknown(const std::string& locale, const char* why) {
  const std::string line = "LUMOrvexCompass: " + std::string(kCollationKey) + " = " +
                           lumo::QuotedText(locale) + ": " + why +
                           "; names keep the order of their upper-cased letters";
  lumo::ReportDiagnostic(XALString(line.c_str(), static_cast<int>(line.size())));
}

// Two sort-key bytes per text unit, written so that CompareTextKeys orders
// the units as the bytes. A sort key holds no zero byte before its end, so
// the zero that pads a last odd byte sorts below any byte that could follow.
void AppendAsUnits(const std::uint8_t* bytes, std::size_t length, std::vector<char16_t>& pool) {
  const std::size_t start = pool.size();
  pool.resize(start + (length + 1) / 2);
  char16_t* out = pool.data() + start;
  // Ranks below the surrogates are their own units.
  auto unit = [](std::uint16_t rank) {
    return rank < 0xD800 ? static_cast<char16_t>(rank) : TextKeyUnitOfRank(rank);
  };
  std::size_t i = 0;
  for (; i + 1 < length; i += 2)
    *out++ = unit(static_cast<std::uint16_t>(bytes[i] << 8 | bytes[i + 1]));
  if (i < length) *out = unit(static_cast<std::uint16_t>(bytes[i] << 8));
}

// The sort key's byte that separates the primary weights from the rest.
constexpr std::uint8_t kLevelSeparator = 0x01;

}  // namespace

Collation::Collation(UCollator* collator, std::string locale)
    : _collator(collator), _locale(std::move(locale)) {}

Collation::Collation() = default;

Collation::~Collation() {
  // The element keys' iterator goes before the collator it reads.
  _elementKeys.reset();
  if (_collator) ucol_close(_collator);
}

Collation::Collation(Collation&& other) noexcept
    : _collator(std::exchange(other._collator, nullptr)),
      _locale(std::move(other._locale)),
      _scratch(std::move(other._scratch)),
      _keySource(std::exchange(other._keySource, KeySource::Unsettled)),
      _elementKeys(std::move(other._elementKeys)) {}

Collation& Collation::operator=(Collation&& other) noexcept {
  if (this != &other) {
    _elementKeys.reset();
    if (_collator) ucol_close(_collator);
    _collator = std::exchange(other._collator, nullptr);
    _locale = std::move(other._locale);
    _scratch = std::move(other._scratch);
    _keySource = std::exchange(other._keySource, KeySource::Unsettled);
    _elementKeys = std::move(other._elementKeys);
  }
  return *this;
}

Collation Collation::Open(const std::string& locale) {
  if (locale.empty()) return Collation();
  // The root collation, asked for by name, is known.
  const bool root = locale == "root" || locale == "und";
  if (!root && !KnownLanguage(LanguageOf(locale))) {
    ReportUnknown(locale, "no such locale");
    return Collation();
  }
  UErrorCode status = U_ZERO_ERROR;
  UCollator* collator = ucol_open(locale.c_str(), &status);
  // Out of memory the grouping fails as a whole, rather than go on in
  // another order.
  if (status == U_MEMORY_ALLOCATION_ERROR) {
    if (collator) ucol_close(collator);
    throw std::bad_alloc();
  }
  if (U_FAILURE(status) || !collator) {
    if (collator) ucol_close(collator);
    ReportUnknown(locale, u_errorName(status));
    return Collation();
  }
  return Collation(collator, locale);
}

Collation Collation::FromCatalog() {
  const XALUnicodeString text = CatalogText(kCollationKey);
  return Open(text.ConvertToChar().ConvertToChar());
}

void Collation::ExpectKeys(std::size_t count) const {
  if (!_collator || _keySource != KeySource::Unsettled || count < ElementKeysFrom()) return;
  _elementKeys = ElementKeys::For(_collator);
  _keySource = _elementKeys ? KeySource::Elements : KeySource::Collator;
}

std::size_t Collation::SortKey(std::u16string_view text) const {
  if (_keySource == KeySource::Elements) return _elementKeys->SortKey(text, _scratch);
  _keySource = KeySource::Collator;
  return CollatorSortKey(text);
}

std::size_t Collation::CollatorSortKey(std::u16string_view text) const {
  if (_scratch.size() < 64) _scratch.resize(64);
  const auto* units = reinterpret_cast<const UChar*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t needed = ucol_getSortKey(_collator, units, length, _scratch.data(),
                                   static_cast<int32_t>(_scratch.size()));
  if (needed > static_cast<int32_t>(_scratch.size())) {
    _scratch.resize(static_cast<std::size_t>(needed) * 2);
    needed = ucol_getSortKey(_collator, units, length, _scratch.data(),
                             static_cast<int32_t>(_scratch.size()));
  }
  // The length counts the closing zero. A key the collator cannot make is
  // empty.
  if (needed <= 0) {
    _scratch[0] = 0;
    return 0;
  }
  return static_cast<std::size_t>(needed) - 1;
}

std::size_t Collation::AppendTextKey(std::u16string_view text, std::vector<char16_t>& pool) const {
  const std::size_t before = pool.size();
  if (!_collator) {
    XALUnicodeString upper(text.data(), static_cast<int>(text.size()));
    upper.ToUpper();
    pool.insert(pool.end(), upper.Std().begin(), upper.Std().end());
  } else {
    // The key first: it may move the scratch buffer.
    const std::size_t length = SortKey(text);
    AppendAsUnits(_scratch.data(), length, pool);
  }
  return pool.size() - before;
}

std::u16string Collation::TextKey(std::u16string_view text) const {
  std::vector<char16_t> units;
  AppendTextKey(text, units);
  return std::u16string(units.begin(), units.end());
}

int Collation::Compare(std::u16string_view a, std::u16string_view b) const {
  // With the collation's own keys, texts whose primaries differ are ordered
  // by them, from the first character in which they differ, without the
  // collator; the others are left to it.
  if (_keySource == KeySource::Elements) {
    const int order = _elementKeys->ComparePrimaries(a, b);
    if (order == -1 || order == 1) return order;
  }
  const UCollationResult order = ucol_strcoll(
      _collator, reinterpret_cast<const UChar*>(a.data()), static_cast<int32_t>(a.size()),
      reinterpret_cast<const UChar*>(b.data()), static_cast<int32_t>(b.size()));
  return order == UCOL_LESS ? -1 : (order == UCOL_EQUAL ? 0 : 1);
}

PrimaryWeights Collation::Primary(std::u16string_view text) const {
  if (!_collator) return {};
  const std::size_t length = SortKey(text);
  PrimaryWeights weights;
  for (std::size_t i = 0; i < length && _scratch[i] != kLevelSeparator; ++i)
    weights.push_back(static_cast<char>(_scratch[i]));
  return weights;
}

bool Collation::PrimaryPrefixes(std::u16string_view text, std::uint64_t& first,
                                std::uint64_t& second) const {
  return _keySource == KeySource::Elements && _elementKeys->PrimaryPrefixes(text, first, second);
}

void Collation::PrimaryPrefixesOfTextKey(std::u16string_view key, std::uint64_t& first,
                                         std::uint64_t& second) {
  // Two bytes a unit: eight units give the sixteen bytes, up to the level
  // separator (or the zero that pads a last odd byte).
  std::uint64_t words[2] = {0, 0};
  std::size_t at = 0;
  for (std::size_t i = 0; i < key.size() && at < 16; ++i) {
    const std::uint16_t rank = TextKeyRank(key[i]);
    const std::uint8_t pair[2] = {static_cast<std::uint8_t>(rank >> 8),
                                  static_cast<std::uint8_t>(rank & 0xFF)};
    bool end = false;
    for (const std::uint8_t byte : pair) {
      if (byte == kLevelSeparator || byte == 0) {
        end = true;
        break;
      }
      words[at / 8] |= std::uint64_t{byte} << (8 * (7 - at % 8));
      ++at;
    }
    if (end) break;
  }
  first = words[0];
  second = words[1];
}

PrimaryWeights Collation::PrimaryOfTextKey(std::u16string_view key) {
  PrimaryWeights weights;
  for (char16_t unit : key) {
    const std::uint16_t rank = TextKeyRank(unit);
    const auto high = static_cast<std::uint8_t>(rank >> 8);
    const auto low = static_cast<std::uint8_t>(rank & 0xFF);
    if (high == kLevelSeparator || high == 0) break;
    weights.push_back(static_cast<char>(high));
    if (low == kLevelSeparator || low == 0) break;
    weights.push_back(static_cast<char>(low));
  }
  return weights;
}

}  // namespace lumgroup
