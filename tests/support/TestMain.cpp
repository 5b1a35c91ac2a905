// The main of every test program: each test must end with no live component.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "reference/host/XALHostControl.h"
#include "tests/support/recorders/BubbleRecorders.h"
#include "tests/support/recorders/ComponentFailures.h"

namespace {

int g_leakingTests = 0;

class NoLiveComponents : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo& info) override {
    lumotest::FailComponentAllocationAt(0);
    long live = xalhost::LiveComponentCount();
    if (live != 0) {
      ++g_leakingTests;
      std::fprintf(stderr, "LEAK: %s.%s left %ld live component(s)\n", info.test_suite_name(),
                   info.name(), live);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new NoLiveComponents);
  // The bubble view's refreshes are counted from the start.
  lumotest::ResetViewCounters();
  int result = RUN_ALL_TESTS();
  if (g_leakingTests != 0) {
    std::fprintf(stderr, "%d test(s) left live components\n", g_leakingTests);
    return 1;
  }
  return result;
}
