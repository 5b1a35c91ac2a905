// The alphabetical name ranges, read from the groupings' catalog.
#include "grouping/NameRanges.h"

#include <string>
#include <string_view>

#include "grouping/BubbleGroupMaking.h"
#include "registration/OptionalHost.h"
#include "registration/QuotedText.h"

namespace {

/// `text` without the ASCII white space around it.
std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  const std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

void Report(const XALString& line) { lumo::ReportDiagnostic(XALString("LUMOrvexCompass: ") + line); }

}  // namespace

HRESULT LoadNameRanges(XALListValXALUnicodeString& starts, XALListValXALUnicodeString& ends,
                       XALListValXALUnicodeString& labels) {
  const XALString sizeKey("GroupByName.Size");
  const XALString sizeText = lumgroup::CatalogText(sizeKey).ConvertToChar();
  const std::string_view size = Trimmed(sizeText.Std());
  // A catalog without the key (or with an empty text) has no name ranges.
  if (size.empty()) return S_OK;
  const auto quoted = [&] {
    const std::string text = lumo::QuotedText(size);
    return XALString(text.c_str(), static_cast<int>(text.size()));
  };

  int count = 0;
  // A size that is not a whole number from 0 to 2147483647 ("0x10", "1e3",
  // "-1", "2147483648", digits of another script) reads no range, and says
  // so once.
  if (sizeText.ConvertToNum(&count, "%d") == 0 || count < 0) {
    Report(sizeKey + XALString(" = ") + quoted() +
           XALString(": not a whole number from 0 to 2147483647; no name ranges are read"));
    return S_OK;
  }
  if (count == 0) return S_OK;
  if (count > kMaxNameRanges) {
    XALString asked;
    asked.BuildFromNum(count, "%d");
    XALString most;
    most.BuildFromNum(kMaxNameRanges, "%d");
    Report(sizeKey + XALString(" = ") + asked + XALString(": more than the ") + most +
           XALString(" name ranges read; only the first ") + most + XALString(" are used"));
    count = kMaxNameRanges;
  }
  const XALString startStem("GroupByName.Limit_Start_");
  const XALString endStem("GroupByName.Limit_End_");
  for (int i = 1; i <= count; ++i) {
    XALString number;
    number.BuildFromNum(i, "%d");
    const XALUnicodeString start = lumgroup::CatalogText(startStem + number);
    const XALUnicodeString end = lumgroup::CatalogText(endStem + number);
    starts.Append(start);
    ends.Append(end);
    labels.Append(XALUnicodeString("(") + start + XALUnicodeString(" - ") + end +
                  XALUnicodeString(")"));
  }
  labels.Append(lumgroup::CatalogText("GroupByName.Limit_Other"));
  return S_OK;
}
