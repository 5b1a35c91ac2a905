// Two tests for the test main's check that no component outlives a test:
// one keeps a component past its end, one releases what it makes.
#include <gtest/gtest.h>

#include "host/XALVar.h"
#include "reference/bubble/LUMBubbleReference.h"

namespace {

/// Released at exit, so the process frees all it allocated.
XALVar<lumref::ResultObject>& Kept() {
  static XALVar<lumref::ResultObject> kept;
  return kept;
}

TEST(LeakProbe, KeepsOneComponentAlive) {
  Kept() = XALVar<lumref::ResultObject>::Adopt(lumref::ResultObject::Create());
  ASSERT_TRUE(Kept());
}

TEST(LeakProbe, ReleasesWhatItMakes) {
  auto object = XALVar<lumref::ResultObject>::Adopt(lumref::ResultObject::Create());
  ASSERT_TRUE(object);
}

}  // namespace
