// The bubble view: its current decoration, refresh and bring-to-front.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "reference/bubble/LUMBubbleReference.h"
#include "reference/host/XALHostControl.h"
#include "tests/support/BubbleFixture.h"
#include "tests/support/MockBubble.h"

namespace {

using testing::InSequence;
using testing::StrictMock;

// Checks the bubble view through the global view pointer and through its static refresh and
// bring-to-front calls. Ownership is judged by reference counts and the live component count;
// notifications are judged by strict mock observers, call counters and the last rendering. A
// BubbleScope supplies the view and its current decoration where a test needs both, and elsewhere
// views are built on the stack. The two scope tests start from a null global pointer, so they
// depend on earlier scopes having put it back.
TEST(BubbleView, GivesTheCurrentDecorationWithOneReference) {
  lumotest::BubbleScope bubble;
  lumref::QueryDeco& deco = bubble.Deco();
  ULONG before = deco.GetRefCount();

  XALILUMBubbleQueryDeco* out = nullptr;
  ASSERT_EQ(_pGlobalBubbleView->GetCurrentQueryDeco(&out), S_OK);
  // Adopt takes over the reference the getter added without adding another, so the count is before
  // + 1 here and falls back to before once `given` is cleared.
  auto given = XALVar<XALILUMBubbleQueryDeco>::Adopt(out);
  EXPECT_EQ(given.get(), &deco);
  EXPECT_EQ(deco.GetRefCount(), before + 1);
  given = nullptr;
  EXPECT_EQ(deco.GetRefCount(), before);

  EXPECT_EQ(_pGlobalBubbleView->GetCurrentQueryDeco(nullptr), E_FAIL);

  bubble.ClearCurrent();
  EXPECT_EQ(deco.GetRefCount(), before - 1);  // the view let its reference go
  // A non-null start value shows that the failing call writes null itself instead of leaving the
  // caller's pointer alone.
  out = &deco;
  EXPECT_EQ(_pGlobalBubbleView->GetCurrentQueryDeco(&out), E_FAIL);
  EXPECT_EQ(out, nullptr);
}

TEST(BubbleView, ReplacingTheCurrentDecorationReleasesTheOldOne) {
  long live = xalhost::LiveComponentCount();
  {
    XALLUMBubbleView view;
    auto first = XALVar<lumref::QueryDeco>::Adopt(lumref::QueryDeco::Create());
    auto second = XALVar<lumref::QueryDeco>::Adopt(lumref::QueryDeco::Create());
    ASSERT_TRUE(first && second);
    view.SetCurrentQueryDeco(first.get());
    // A raw pointer adds no reference, so it stays valid only as long as the view holds the
    // decoration.
    XALILUMBubbleQueryDeco* raw = first.get();
    first = nullptr;  // the view now holds the only reference

    // Setting the same decoration again must not free it on the way.
    view.SetCurrentQueryDeco(raw);
    EXPECT_EQ(raw->GetRefCount(), 1u);
    XALVar<XALILUMBubbleQueryDeco> current;
    ASSERT_EQ(view.GetCurrentQueryDeco(current.Put()), S_OK);
    EXPECT_EQ(current.get(), raw);
    // This extra reference must go before the replacement, or the first decoration would survive
    // it and the live count below would be one too high.
    current = nullptr;

    view.SetCurrentQueryDeco(second.get());
    // Two decorations were created, giving live + 2; replacing the first destroys it and leaves
    // live + 1. The view on the stack does not enter this count.
    EXPECT_EQ(xalhost::LiveComponentCount(), live + 1);  // the first one is gone
    EXPECT_EQ(second->GetRefCount(), 2u);
  }
  // The view's destruction released the second one.
  EXPECT_EQ(xalhost::LiveComponentCount(), live);
}

TEST(BubbleView, RefreshDrawsTheDecorationAndTellsTheObserverInOrder) {
  lumotest::BubbleScope bubble;
  bubble.AddNumbered(2);
  bubble.Commit();
  bubble.Deco().SetShownObjects(bubble.Deco().GetResults());
  StrictMock<lumotest::MockViewObserver> observer;
  lumotest::ObserveView observing(observer);
  XALILUMBubbleQueryDeco* deco = &bubble.Deco();
  {
    // Expectations created while this object lives must be met in order, and the order still binds
    // after the block has ended, when the calls are made.
    InSequence order;
    EXPECT_CALL(observer, OnRefresh(deco)).WillOnce([] {
      // The rendering is ready when the observer hears of the refresh.
      EXPECT_NE(lumref::LastRendering().find("R02"), std::string::npos);
    });
    EXPECT_CALL(observer, OnBringToFront(deco));
  }
  EXPECT_EQ(XALLUMBubbleView::RefreshQueryDecoBubble(deco), S_OK);
  EXPECT_EQ(XALLUMBubbleView::BringToFront(deco), S_OK);
  EXPECT_EQ(lumotest::RefreshCount(), 1);
  EXPECT_EQ(lumotest::BringToFrontCount(), 1);
  // Drawing the unchanged decoration again must give the same text that the refresh kept.
  EXPECT_EQ(lumref::LastRendering(), lumref::RenderBubble(deco));
}

TEST(BubbleView, AForeignDecorationIsOnlyCountedAndReported) {
  lumotest::BubbleScope bubble;
  bubble.Deco().SetShownObjects(XALListValXALBaseUnknown_var());
  XALLUMBubbleView::RefreshQueryDecoBubble(&bubble.Deco());
  // There must be old text to lose, otherwise the empty rendering expected at the end would prove
  // nothing.
  ASSERT_FALSE(lumref::LastRendering().empty());

  // A strict mock fails the test on any call the view would make on it.
  auto mock = lumotest::MakeStrictMock<lumotest::MockQueryDeco>();
  ASSERT_TRUE(mock);
  StrictMock<lumotest::MockViewObserver> observer;
  lumotest::ObserveView observing(observer);
  EXPECT_CALL(observer, OnRefresh(mock.get()));
  EXPECT_CALL(observer, OnBringToFront(mock.get()));
  EXPECT_EQ(XALLUMBubbleView::RefreshQueryDecoBubble(mock.get()), S_OK);
  EXPECT_EQ(XALLUMBubbleView::BringToFront(mock.get()), S_OK);
  // The refresh of the fixture's own decoration, made before the observer was installed, counts
  // too: one for it and one for the mock.
  EXPECT_EQ(lumotest::RefreshCount(), 2);
  EXPECT_EQ(lumotest::BringToFrontCount(), 1);
  EXPECT_EQ(lumref::LastRendering(), "");  // nothing drawn for it
}

TEST(BubbleView, NullDecorationIsRefused) {
  lumotest::BubbleScope bubble;
  StrictMock<lumotest::MockViewObserver> observer;  // must hear nothing
  lumotest::ObserveView observing(observer);
  EXPECT_EQ(XALLUMBubbleView::RefreshQueryDecoBubble(nullptr), E_FAIL);
  EXPECT_EQ(XALLUMBubbleView::BringToFront(nullptr), E_FAIL);
  EXPECT_EQ(lumotest::RefreshCount(), 0);
  EXPECT_EQ(lumotest::BringToFrontCount(), 0);
}

TEST(BubbleViewScope, ShowsItsViewAndPutsThePreviousOneBack) {
  ASSERT_EQ(_pGlobalBubbleView, nullptr);
  XALLUMBubbleView first;
  XALLUMBubbleView second;
  {
    lumref::BubbleViewScope outer(&first);
    EXPECT_EQ(_pGlobalBubbleView, &first);
    {
      // A null view is a scope like any other: it hides the outer view and must later restore
      // &first, while the inner scope must restore null.
      lumref::BubbleViewScope none(nullptr);
      EXPECT_EQ(_pGlobalBubbleView, nullptr);
      {
        lumref::BubbleViewScope inner(&second);
        EXPECT_EQ(_pGlobalBubbleView, &second);
      }
      EXPECT_EQ(_pGlobalBubbleView, nullptr);
    }
    EXPECT_EQ(_pGlobalBubbleView, &first);
  }
  EXPECT_EQ(_pGlobalBubbleView, nullptr);
}

TEST(BubbleScope, InstallsItsViewAndRestoresThePreviousOne) {
  ASSERT_EQ(_pGlobalBubbleView, nullptr);
  {
    lumotest::BubbleScope outer;
    XALLUMBubbleView* outerView = _pGlobalBubbleView;
    ASSERT_NE(outerView, nullptr);
    {
      lumotest::BubbleScope inner;
      EXPECT_NE(_pGlobalBubbleView, outerView);
      lumref::QueryDeco& child = inner.PushChild();
      XALVar<XALILUMBubbleQueryDeco> current;
      _pGlobalBubbleView->GetCurrentQueryDeco(current.Put());
      EXPECT_EQ(current.get(), &child);
      // The parent comes back without an added reference, so this raw pointer must not be adopted
      // or released, unlike `current` above.
      XALILUMBubbleQueryDeco* parent = nullptr;
      child.GetParentDeco(&parent);
      EXPECT_EQ(parent, &inner.Root());
      {
        lumotest::NoBubbleView none;
        EXPECT_EQ(_pGlobalBubbleView, nullptr);
      }
      EXPECT_NE(_pGlobalBubbleView, nullptr);
    }
    EXPECT_EQ(_pGlobalBubbleView, outerView);
  }
  EXPECT_EQ(_pGlobalBubbleView, nullptr);
}

}  // namespace
