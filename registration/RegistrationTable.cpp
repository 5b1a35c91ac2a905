// The registration table the host runs when it loads this library, and the
// module record that points at it.
#include <iterator>

#include "compass/XALLUMBubbleCompass.h"
#include "filter/XALLUMBubbleCompassFilterBubble.h"
#include "legend/XALLUMBubbleCompassLegendBubble.h"
#include "registration/Exports.h"
#include "registration/HostBoundary.h"
#include "registration/TieAdapters.h"

namespace {

XALOMModule* RegisterBubbleCompassTie() noexcept;
XALOMModule* RegisterFilterTie() noexcept;
XALOMModule* RegisterFetcherTie() noexcept;
XALOMModule* RegisterFilter2() noexcept;
XALOMModule* RegisterBubbleCompassCreation() noexcept;
XALOMModule* RegisterLegendAttribute() noexcept;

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

/// Runs one registration for the host: one that cannot be made (memory
/// running out) gives null instead of the module.
template <class Body>
XALOMModule* Registered(Body body) noexcept {
  return lumo::HostCall<XALOMModule*>(nullptr, [&] {
    body();
    return &g_module;
  });
}

XALOMModule* RegisterBubbleCompassTie() noexcept {
  return Registered([] {
    XALFillDictionary::Register(XALLUMBubbleCompass::MetaObject(),
                                TIEXALILUMBubbleCompassXALLUMBubbleCompass::MetaObject(),
                                &CreateTIEXALILUMBubbleCompassXALLUMBubbleCompass, nullptr, 1);
  });
}

XALOMModule* RegisterFilterTie() noexcept {
  return Registered([] {
    XALFillDictionary::Register(XALLUMBubbleCompassFilterBubble::MetaObject(),
                                XALIPLMCompassFilter::MetaObject(),
                                &CreateTIEXALIPLMCompassFilterXALLUMBubbleCompassFilterBubble,
                                nullptr, 1);
  });
}

XALOMModule* RegisterFetcherTie() noexcept {
  return Registered([] {
    XALFillDictionary::Register(XALLUMBubbleCompassFilterBubble::MetaObject(),
                                XALIPLMCompassFetcher::MetaObject(),
                                &CreateTIEXALIPLMCompassFetcherXALLUMBubbleCompassFilterBubble,
                                nullptr, 1);
  });
}

XALOMModule* RegisterFilter2() noexcept {
  return Registered([] {
    XALFillDictionary::Register(XALLUMBubbleCompassFilterBubble::MetaObject(),
                                XALIPLMCompassFilter2::MetaObject(),
                                &CreateBOAXALIPLMCompassFilter2XALLUMBubbleCompassFilterBubble,
                                nullptr, 1);
  });
}

XALOMModule* RegisterBubbleCompassCreation() noexcept {
  return Registered([] {
    XALFillDictionary::RegisterFunctionCreation("XALLUMBubbleCompass", &CreateBubbleCompass);
  });
}

XALOMModule* RegisterLegendAttribute() noexcept {
  return Registered([] {
    XALFillDictionary::Register(XALLUMBubbleCompassLegendBubble::MetaObject(),
                                XALIPLMCompassAttribute::MetaObject(),
                                &CreateBOAXALIPLMCompassAttributeXALLUMBubbleCompassLegendBubble,
                                nullptr, 1);
  });
}

}  // namespace
