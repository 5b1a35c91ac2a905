// The bubble compass: finds or creates the compass view and drives it.
#include "compass/XALLUMBubbleCompass.h"

#include <utility>

#include "compass/XALLUMBubbleCompassModel.h"
#include "filter/XALLUMBubbleCompassFilterBubble.h"
#include "registration/HostBoundary.h"

XALLUMBubbleCompassView::~XALLUMBubbleCompassView() = default;

XALLUMBubbleCompass::XALLUMBubbleCompass() = default;

XALLUMBubbleCompass::~XALLUMBubbleCompass() {
  // A view found on the window belongs to the window; a view this compass
  // created goes back to the host with its creation reference, which the
  // host releases later.
  _view.Reset();
  if (!_createdView) return;
  // The reference goes to the host only once the host has taken the request;
  // a request that fails releases the view here instead.
  lumo::HostCall([this] {
    _createdView->RequestDelayedDestruction();
    static_cast<void>(_createdView.Detach());
  });
}

XALPLMCompass* XALLUMBubbleCompass::GetView() const {
  return _createdView ? _createdView.get() : _view.Get();
}

HRESULT XALLUMBubbleCompass::InitCompass(XALVizViewer* viewer, XALCSO* currentSet) noexcept {
  return lumo::HostCall(E_FAIL, [&] {
    if (GetView()) return S_OK;

    XALPLMCompass* view = lumo::CurrentWindowCompass();
    // A view found on the window is watched from here on; one the host cannot
    // watch is not placed on.
    lumo::ViewWatch watched(view);
    if (view && watched.Get() != view) return E_FAIL;
    // Holds the creation reference of a view made here until the compass is
    // complete; it is released when the compass cannot be completed.
    XALVar<XALPLMCompass> createdView;
    if (!view) {
      createdView = Make<XALLUMBubbleCompassView>(viewer, XALString("XALLUMBubbleCompass"), 0);
      if (!createdView) return E_FAIL;
      view = createdView.get();
    }

    // Creation reference of the filter bubble; the filter handle asks it for
    // XALIPLMCompassFilter, which gives its adapter with a reference of its
    // own.
    auto filterBubble = Make<XALLUMBubbleCompassFilterBubble>();
    if (!filterBubble) return E_FAIL;
    auto filter = XALIPLMCompassFilter_var::Query(filterBubble.get());
    if (!filter) return E_FAIL;

    // Creation reference of the model; the view keeps its own.
    auto model = Make<XALLUMBubbleCompassModel>(currentSet, XALBaseUnknown_var(filter));
    if (!model) return E_FAIL;

    // From here on nothing allocates: the view takes the model and the
    // compass the view.
    view->SetModelAnchored(model.get());
    view->SetVisibility(1);
    _view = watched;
    _createdView = std::move(createdView);
    SetPosition(1);
    return S_OK;
  });
}

HRESULT XALLUMBubbleCompass::SetMode(const int& mode) noexcept {
  return lumo::HostCall(E_FAIL, [&] {
    XALPLMCompass* view = GetView();
    if (!view) return E_FAIL;
    view->SetMode(XALPLMCompassMode(mode, 0));
    return S_OK;
  });
}

HRESULT XALLUMBubbleCompass::Refresh() noexcept {
  return lumo::HostCall(E_FAIL, [&] {
    XALPLMCompass* view = GetView();
    if (!view) return E_FAIL;
    view->Invalidate();
    return S_OK;
  });
}

HRESULT XALLUMBubbleCompass::SetAnchor(const XALRepPath& path,
                                       const XALMathPointf& point) noexcept {
  return lumo::HostCall(E_FAIL, [&] {
    XALPLMCompass* view = GetView();
    if (!view) return E_FAIL;
    return view->SetAnchor(path, point);
  });
}

HRESULT XALLUMBubbleCompass::SetPosition(const int& position) noexcept {
  return lumo::HostCall(E_FAIL, [&] {
    XALPLMCompass* view = GetView();
    if (!view) return E_FAIL;
    view->SetPosition(static_cast<XALPLMCompass::Position>(position));
    return S_OK;
  });
}
