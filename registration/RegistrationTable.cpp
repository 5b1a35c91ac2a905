// The registration table the host runs when it loads this library, and the
// module record that points at it.
#include <iterator>

#include "compass/XALLUMBubbleCompass.h"
#include "filter/XALLUMBubbleCompassFilterBubble.h"
#include "legend/XALLUMBubbleCompassLegendBubble.h"
#include "registration/Exports.h"
#include "registration/TieAdapters.h"

namespace {

XALOMModule* RegisterBubbleCompassTie();
XALOMModule* RegisterFilterTie();
XALOMModule* RegisterFetcherTie();
XALOMModule* RegisterFilter2();
XALOMModule* RegisterBubbleCompassCreation();
XALOMModule* RegisterLegendAttribute();

// The table is one array in its own section; the host skips the null first
// slot and runs the others in order.
__attribute__((used, section("vekom"))) XALOMRegistrationFunction const g_registrationTable[] = {
    nullptr,
    &RegisterBubbleCompassTie,
    &RegisterFilterTie,
    &RegisterFetcherTie,
    &RegisterFilter2,
    &RegisterBubbleCompassCreation,
    &RegisterLegendAttribute,
};

// Built by the library's static initialisation: its construction announces
// the library and its table to the host.
XALOMModule g_module(XALOMModuleInfo{"LUMOrvexCompass", std::begin(g_registrationTable),
                                     std::end(g_registrationTable)});

XALOMModule* RegisterBubbleCompassTie() {
  XALFillDictionary::Register(XALLUMBubbleCompass::MetaObject(),
                              TIEXALILUMBubbleCompassXALLUMBubbleCompass::MetaObject(),
                              &CreateTIEXALILUMBubbleCompassXALLUMBubbleCompass, nullptr, 1);
  return &g_module;
}

XALOMModule* RegisterFilterTie() {
  XALFillDictionary::Register(XALLUMBubbleCompassFilterBubble::MetaObject(),
                              XALIPLMCompassFilter::MetaObject(),
                              &CreateTIEXALIPLMCompassFilterXALLUMBubbleCompassFilterBubble,
                              nullptr, 1);
  return &g_module;
}

XALOMModule* RegisterFetcherTie() {
  XALFillDictionary::Register(XALLUMBubbleCompassFilterBubble::MetaObject(),
                              XALIPLMCompassFetcher::MetaObject(),
                              &CreateTIEXALIPLMCompassFetcherXALLUMBubbleCompassFilterBubble,
                              nullptr, 1);
  return &g_module;
}

XALOMModule* RegisterFilter2() {
  XALFillDictionary::Register(XALLUMBubbleCompassFilterBubble::MetaObject(),
                              XALIPLMCompassFilter2::MetaObject(),
                              &CreateBOAXALIPLMCompassFilter2XALLUMBubbleCompassFilterBubble,
                              nullptr, 1);
  return &g_module;
}

XALOMModule* RegisterBubbleCompassCreation() {
  XALFillDictionary::RegisterFunctionCreation("XALLUMBubbleCompass", &CreateBubbleCompass);
  return &g_module;
}

XALOMModule* RegisterLegendAttribute() {
  XALFillDictionary::Register(XALLUMBubbleCompassLegendBubble::MetaObject(),
                              XALIPLMCompassAttribute::MetaObject(),
                              &CreateBOAXALIPLMCompassAttributeXALLUMBubbleCompassLegendBubble,
                              nullptr, 1);
  return &g_module;
}

}  // namespace
