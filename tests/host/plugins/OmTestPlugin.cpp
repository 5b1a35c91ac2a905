// A plug-in for the loader's tests: its module record points at a table that
// makes two classes creatable by name.
#include <iterator>

#include "host/XALObjectModel.h"

namespace {

/// Lives in the plug-in: it must be gone before the plug-in is unloaded.
class Widget : public XALBaseUnknown {
 public:
  static const XALMetaClass* MetaObject() {
    return vek::internal::fct_RetrieveMetaObject("OmTestPluginWidget",
                                                 XALTypeOfClassImplementation,
                                                 XALBaseUnknown::MetaObject(), "XALNull",
                                                 "OmTestPlugin", sizeof(Widget));
  }
  const XALMetaClass* GetMetaObject() const override { return MetaObject(); }

 protected:
  ~Widget() override = default;
};

XALBaseUnknown* CreateWidget() { return new Widget; }

XALOMModule* RegisterWidget();
XALOMModule* RegisterGadget();

__attribute__((used, section("omtest"))) XALOMRegistrationFunction const g_table[] = {
    nullptr, &RegisterWidget, &RegisterGadget};

XALOMModule g_module(XALOMModuleInfo{"OmTestPlugin", std::begin(g_table), std::end(g_table)});

XALOMModule* RegisterWidget() {
  XALFillDictionary::RegisterFunctionCreation("OmTestPluginWidget", &CreateWidget);
  return &g_module;
}

XALOMModule* RegisterGadget() {
  XALFillDictionary::RegisterFunctionCreation("OmTestPluginGadget", &CreateWidget);
  return &g_module;
}

}  // namespace
