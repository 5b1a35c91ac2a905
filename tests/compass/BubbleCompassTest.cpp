// The bubble compass: finding or creating its view, attaching a filter
// bubble and a model, forwarding requests to the view, and destruction.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "compass/XALLUMBubbleCompass.h"
#include "compass/XALLUMBubbleCompassModel.h"
#include "reference/host/XALHostControl.h"
#include "registration/TieAdapters.h"
#include "tests/registration/LinkedProduct.h"
#include "tests/support/recorders/ComponentFailures.h"

namespace {

/// What the host's frame offers when the compass is placed.
enum class Where { NoLayout, NoWindow, WindowWithoutCompass, WindowWithCompass };

// Names the case in the failure trace, since the tests loop over several frames in one body.
const char* Describe(Where where) {
  switch (where) {
    case Where::NoLayout: return "no current layout";
    case Where::NoWindow: return "a layout without a current window";
    case Where::WindowWithoutCompass: return "a current window without a compass";
    case Where::WindowWithCompass: return "a current window with a compass";
  }
  // Reached only by a value outside the enumerators, each of which returns above.
  return "";
}

/// The host frame for one case; the window's compass (if any) is held by the
/// window. Undone at destruction.
class Frame {
 public:
  // The cases build on each other: each early return leaves out the steps after it.
  // WindowWithoutCompass, for example, sets the layout and its window but stops before making a
  // compass.
  Frame(Where where, XALVizViewer* viewer) {
    if (where == Where::NoLayout) return;
    XALFrmLayout::SetCurrentLayout(&_layout);
    if (where == Where::NoWindow) return;
    _layout.SetCurrentWindow(&_window);
    if (where == Where::WindowWithoutCompass) return;
    auto compass = Make<XALPLMCompass>(viewer, XALString("window compass"), 0);
    _window.SetCompass(compass.get());
  }
  // The host keeps a pointer to the `_layout` member, so it is cleared before the members go.
  ~Frame() {
    XALFrmLayout::SetCurrentLayout(nullptr);
    _window.SetCompass(nullptr);
  }
  // A copy would clear the host's current layout when destroyed, while the original still counts
  // on it.
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  /// The window's own compass, or null; no reference.
  XALPLMCompass* WindowCompass() const { return _window.GetCompass(); }

 private:
  XALFrmLayout _layout;
  XALFrmWindow _window;
};

// Gives each test a viewer and a selection set of its own and brings the host's global state back
// to a known start. The product is registered once for the suite; the current layout, the planned
// allocation failure and the queue of delayed destructions are shared by the whole process, so
// TearDown resets them even when a test stops early.
class BubbleCompassTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { lumotest::RegisterLinkedProduct(); }
  void SetUp() override { XALFrmLayout::SetCurrentLayout(nullptr); }
  void TearDown() override {
    // Zero turns the planned failure off, in case a test ended between setting and clearing it.
    lumotest::FailComponentAllocationAt(0);
    XALFrmLayout::SetCurrentLayout(nullptr);
    xalhost::RunDelayedDestructions();
  }

  static XALVar<XALLUMBubbleCompass> MakeCompass() { return Make<XALLUMBubbleCompass>(); }

  XALVizViewer _viewer{XALString("main viewer")};
  XALVar<XALCSO> _set = Make<XALCSO>();
};

TEST_F(BubbleCompassTest, InitCompassAttachesAModelToAFoundOrCreatedView) {
  for (Where where : {Where::NoLayout, Where::NoWindow, Where::WindowWithoutCompass,
                      Where::WindowWithCompass}) {
    SCOPED_TRACE(Describe(where));
    Frame frame(where, &_viewer);
    const bool found = where == Where::WindowWithCompass;
    auto compass = MakeCompass();
    ASSERT_TRUE(compass);
    ASSERT_EQ(compass->GetView(), nullptr);

    EXPECT_EQ(compass->InitCompass(&_viewer, _set.get()), S_OK);
    XALPLMCompass* view = compass->GetView();
    ASSERT_NE(view, nullptr);
    if (found) {
      EXPECT_EQ(view, frame.WindowCompass());
      // OwnsView tells the two cases apart: 0 for the window's compass, 1 for a view the compass
      // made. It decides what happens to the view when the compass goes.
      EXPECT_EQ(compass->OwnsView(), 0);
    } else {
      EXPECT_EQ(compass->OwnsView(), 1);
      EXPECT_EQ(view->GetName(), XALString("XALLUMBubbleCompass"));
      EXPECT_EQ(view->GetViewer(), &_viewer);
      EXPECT_STREQ(view->IsA(), "XALPLMCompass");
    }
    EXPECT_EQ(view->GetVisibility(), 1);
    EXPECT_EQ(view->GetPosition(), XALPLMCompass::PositionDefault);

    // The view holds the only reference to the model, the model the only
    // one to the filter adapter, and the adapter the only one to the filter
    // bubble.
    XALPLMCompassModel* model = view->GetModel();
    ASSERT_NE(model, nullptr);
    EXPECT_STREQ(model->IsA(), "XALLUMBubbleCompassModel");
    EXPECT_EQ(model->GetRefCount(), 1u);
    EXPECT_GT(static_cast<XALLUMBubbleCompassModel*>(model)->GetCallbackId(), 0);
    // One reference is the fixture's `_set`; the other appears with InitCompass and must be gone
    // again once a created view has ended.
    EXPECT_EQ(_set->GetRefCount(), 2u);
    XALBaseUnknown* filter = model->GetFilter().get();
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->GetMetaObject(),
              TIEXALIPLMCompassFilterXALLUMBubbleCompassFilterBubble::MetaObject());
    EXPECT_EQ(filter->GetRefCount(), 1u);
    // The filter that the model gives out is an adapter, and GetImpl leads to the filter bubble
    // behind it, so the two must be different objects.
    ASSERT_NE(filter->GetImpl(), filter);
    EXPECT_STREQ(filter->GetImpl()->IsA(), "XALLUMBubbleCompassFilterBubble");
    EXPECT_EQ(filter->GetImpl()->GetRefCount(), 1u);

    // A created view goes back to the host for delayed destruction; a found
    // view stays with its window, model included.
    XALVar<XALPLMCompass> keepView(view);
    compass.Reset();
    EXPECT_EQ(view->IsDestructionRequested(), !found);
    EXPECT_EQ(xalhost::PendingDelayedDestructions(), found ? 0 : 1);
    EXPECT_EQ(xalhost::RunDelayedDestructions(), found ? 0 : 1);
    EXPECT_EQ(view->GetModel(), model);
    // For a created view this is the last reference, so the view, its model and the filter go with
    // it. A found view is still held by its window until `frame` ends, which is why the count is
    // checked for created views only.
    keepView.Reset();
    if (!found) {
      EXPECT_EQ(_set->GetRefCount(), 1u);
    }
  }
}

TEST_F(BubbleCompassTest, InitCompassTwiceMakesNothingTheSecondTime) {
  for (Where where : {Where::NoLayout, Where::WindowWithCompass}) {
    SCOPED_TRACE(Describe(where));
    Frame frame(where, &_viewer);
    auto compass = MakeCompass();
    ASSERT_EQ(compass->InitCompass(&_viewer, _set.get()), S_OK);
    XALPLMCompass* view = compass->GetView();
    XALPLMCompassModel* model = view->GetModel();
    const short owns = compass->OwnsView();

    XALVizViewer otherViewer{XALString("other viewer")};
    auto otherSet = Make<XALCSO>();
    // Taken after `otherSet` is made, so the comparison covers only what the second InitCompass
    // allocates.
    const long allocations = lumotest::ComponentAllocationCount();
    EXPECT_EQ(compass->InitCompass(&otherViewer, otherSet.get()), S_OK);
    EXPECT_EQ(lumotest::ComponentAllocationCount(), allocations);
    EXPECT_EQ(compass->GetView(), view);
    EXPECT_EQ(compass->OwnsView(), owns);
    EXPECT_EQ(view->GetModel(), model);
    // A count of 1 shows that the second call took no reference to the set it was given.
    EXPECT_EQ(otherSet->GetRefCount(), 1u);
  }
}

TEST_F(BubbleCompassTest, RequestsReachTheViewOnlyOnceThereIsOne) {
  // Each request is sent twice, first to a compass without a view, where it must fail, then to one
  // that has been placed, where `withView` is the result expected and `effect` checks the view.
  struct Case {
    const char* name;
    std::function<HRESULT(XALLUMBubbleCompass&)> request;
    HRESULT withView;
    std::function<void(const XALPLMCompass&)> effect;
  };
  const XALMathPointf point{1, 2, 3};
  const Case cases[] = {
      {"SetMode 2", [](XALLUMBubbleCompass& c) { return c.SetMode(2); }, S_OK,
       [](const XALPLMCompass& v) { EXPECT_EQ(v.GetCurrentMode(), 2); }},
      {"SetMode 4", [](XALLUMBubbleCompass& c) { return c.SetMode(4); }, S_OK,
       [](const XALPLMCompass& v) { EXPECT_EQ(v.GetCurrentMode(), 4); }},
      {"Refresh", [](XALLUMBubbleCompass& c) { return c.Refresh(); }, S_OK,
       [](const XALPLMCompass& v) { EXPECT_EQ(v.GetInvalidateCount(), 1); }},
      {"SetAnchor on a path",
       [&](XALLUMBubbleCompass& c) { return c.SetAnchor(XALRepPath(XALString("root/part")), point); },
       S_OK, [](const XALPLMCompass& v) {
         EXPECT_EQ(v.GetAnchorPath().GetPath(), XALString("root/part"));
       }},
      {"SetAnchor refused by the view",
       [&](XALLUMBubbleCompass& c) { return c.SetAnchor(XALRepPath(), point); }, E_FAIL,
       [](const XALPLMCompass& v) { EXPECT_EQ(v.GetAnchorPath().GetPath(), XALString("")); }},
      {"SetPosition 3", [](XALLUMBubbleCompass& c) { return c.SetPosition(3); }, S_OK,
       [](const XALPLMCompass& v) { EXPECT_EQ(v.GetPosition(), XALPLMCompass::PositionBottom); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto compass = MakeCompass();
    EXPECT_EQ(c.request(*compass), E_FAIL) << "before a view";
    // A request that fails must not create a view as a side effect.
    EXPECT_EQ(compass->GetView(), nullptr);

    ASSERT_EQ(compass->InitCompass(&_viewer, _set.get()), S_OK);
    XALPLMCompass* view = compass->GetView();
    ASSERT_NE(view, nullptr);
    // The placement itself neither sets a mode nor invalidates.
    EXPECT_EQ(view->GetCurrentMode(), 0);
    // A zero here makes the count of 1 in the Refresh case the work of that one call.
    EXPECT_EQ(view->GetInvalidateCount(), 0);
    EXPECT_EQ(c.request(*compass), c.withView);
    c.effect(*view);
    // Ends this case's view inside the loop, so that each case starts with nothing waiting for
    // destruction.
    compass.Reset();
    xalhost::RunDelayedDestructions();
  }
}

// Each component allocation of InitCompass fails in turn: the call reports
// E_FAIL, keeps no view, leaves a found view as it was, leaks nothing, and a
// later call succeeds.
TEST_F(BubbleCompassTest, InitCompassSurvivesEachFailedAllocation) {
  struct Case {
    Where where;
    long minimumAllocations;  // view (when created), filter bubble, filter adapter, model
  };
  for (const Case& c : {Case{Where::NoLayout, 4}, Case{Where::WindowWithCompass, 3}}) {
    SCOPED_TRACE(Describe(c.where));
    const bool found = c.where == Where::WindowWithCompass;
    long failedAt = 0;
    // Moves the failure one allocation further each time, until k is past the last one and the
    // call succeeds. With four allocations, k from 1 to 4 fail and leave `failedAt` at 4, and k of
    // 5 ends the loop.
    for (long k = 1; k < 32; ++k) {
      SCOPED_TRACE("allocation " + std::to_string(k) + " fails");
      Frame frame(c.where, &_viewer);
      auto compass = MakeCompass();
      // Counted once the frame and the compass exist, so any difference after the failed call is
      // something InitCompass left behind.
      const long live = xalhost::LiveComponentCount();

      lumotest::FailComponentAllocationAt(k);
      const HRESULT result = compass->InitCompass(&_viewer, _set.get());
      // Cleared before the checks, so that the retry below meets no planned failure.
      lumotest::FailComponentAllocationAt(0);
      if (XALSucceeded(result)) {
        compass.Reset();
        xalhost::RunDelayedDestructions();
        break;
      }
      failedAt = k;

      EXPECT_EQ(result, E_FAIL);
      EXPECT_EQ(xalhost::LiveComponentCount(), live);
      EXPECT_EQ(compass->GetView(), nullptr);
      EXPECT_EQ(compass->OwnsView(), 0);
      EXPECT_EQ(_set->GetRefCount(), 1u);
      // A view made before the failure must be gone at once, not left waiting for the host to
      // destroy it.
      EXPECT_EQ(xalhost::PendingDelayedDestructions(), 0);
      if (found) {
        XALPLMCompass* view = frame.WindowCompass();
        // The found view must look as if it had never been touched; a successful call would have
        // given it a model, visibility 1 and the default position.
        EXPECT_EQ(view->GetModel(), nullptr);
        EXPECT_EQ(view->GetVisibility(), 0);
        EXPECT_EQ(view->GetPosition(), XALPLMCompass::PositionNone);
      }

      // Nothing half-made stays behind: the next call places the compass.
      EXPECT_EQ(compass->InitCompass(&_viewer, _set.get()), S_OK);
      ASSERT_NE(compass->GetView(), nullptr);
      EXPECT_NE(compass->GetView()->GetModel(), nullptr);
      EXPECT_EQ(compass->OwnsView(), found ? 0 : 1);
      compass.Reset();
      xalhost::RunDelayedDestructions();
    }
    // The lower bound shows that the failures really struck inside InitCompass. The upper one
    // catches a call that fails for each k up to 31, when the loop would end without a success.
    EXPECT_GE(failedAt, c.minimumAllocations);
    EXPECT_LT(failedAt, 31) << "InitCompass never succeeded";
  }
}

}  // namespace
