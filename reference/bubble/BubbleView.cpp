// The bubble view: its current decoration, the refresh that redraws the text
// rendering, and bring-to-front.
#include <new>
#include <string>
#include <utility>

#include "reference/bubble/LUMBubbleReference.h"

XALLUMBubbleView* _pGlobalBubbleView = nullptr;

namespace {

lumref::ViewObserver* g_observer = nullptr;

std::string& Rendering() {
  static std::string* rendering = new std::string;
  return *rendering;
}

}  // namespace

XALLUMBubbleView::XALLUMBubbleView() = default;

XALLUMBubbleView::~XALLUMBubbleView() = default;

HRESULT XALLUMBubbleView::GetCurrentQueryDeco(XALILUMBubbleQueryDeco** deco) {
  if (!deco) return E_FAIL;
  *deco = nullptr;
  if (!_current) return E_FAIL;
  // The caller's reference, handed over through the out parameter.
  *deco = XALVar<XALILUMBubbleQueryDeco>(_current).Detach();
  return S_OK;
}

void XALLUMBubbleView::SetCurrentQueryDeco(XALILUMBubbleQueryDeco* deco) {
  // The new reference is taken before the old one goes: setting the current
  // decoration again must not free it on the way.
  _current = XALVar<XALILUMBubbleQueryDeco>(deco);
}

lumref::BubbleViewScope::BubbleViewScope(XALLUMBubbleView* view)
    : _previous(std::exchange(_pGlobalBubbleView, view)) {}

lumref::BubbleViewScope::~BubbleViewScope() { _pGlobalBubbleView = _previous; }

HRESULT XALLUMBubbleView::RefreshQueryDecoBubble(XALILUMBubbleQueryDeco* deco) {
  if (!deco) return E_FAIL;
  // Only a decoration of this library is drawn: another one (a test double)
  // is only reported, and its calls are left to the test.
  if (dynamic_cast<lumref::QueryDeco*>(deco)) {
    // Drawn aside first: a drawing that runs out of memory leaves the last
    // one on screen and reports it, it does not throw into the caller.
    try {
      std::string drawn = lumref::RenderBubble(deco);
      Rendering().swap(drawn);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  } else {
    Rendering().clear();
  }
  if (g_observer) g_observer->OnRefresh(deco);
  return S_OK;
}

HRESULT XALLUMBubbleView::BringToFront(XALILUMBubbleQueryDeco* deco) {
  if (!deco) return E_FAIL;
  if (g_observer) g_observer->OnBringToFront(deco);
  return S_OK;
}

namespace lumref {

const std::string& LastRendering() { return Rendering(); }

void SetViewObserver(ViewObserver* observer) { g_observer = observer; }

}  // namespace lumref
