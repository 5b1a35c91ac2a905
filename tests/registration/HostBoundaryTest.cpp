// The host boundary helper: whatever a body throws becomes the function's
// failure value; a body that returns gives its own result.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "host/XALTypes.h"
#include "registration/HostBoundary.h"

namespace {

static_assert(noexcept(lumo::HostCall(E_FAIL, [] { return S_OK; })));
static_assert(noexcept(lumo::HostCall([] { throw 1; })));

TEST(HostBoundary, AnythingThrownBecomesTheFailureAndAResultPassesThrough) {
  struct Case {
    const char* name;
    std::function<HRESULT()> body;
    HRESULT expected;
  };
  const Case cases[] = {
      {"a result", [] { return S_OK; }, S_OK},
      {"a failure of its own", [] { return E_NOINTERFACE; }, E_NOINTERFACE},
      {"std::bad_alloc", []() -> HRESULT { throw std::bad_alloc(); }, E_FAIL},
      {"another standard exception", []() -> HRESULT { throw std::length_error("x"); }, E_FAIL},
      {"something that is no exception class", []() -> HRESULT { throw 42; }, E_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lumo::HostCall(E_FAIL, c.body), c.expected);
  }
  // Other result types keep their own failure value.
  EXPECT_EQ(lumo::HostCall(-1, []() -> int { throw std::bad_alloc(); }), -1);
  EXPECT_EQ(lumo::HostCall(static_cast<const char*>(""), []() -> const char* { throw 1; }),
            std::string(""));
}

TEST(HostBoundary, ABodyWithoutAResultStopsWhereItThrew) {
  int steps = 0;
  lumo::HostCall([&] {
    ++steps;
    throw std::bad_alloc();
  });
  lumo::HostCall([&] { ++steps; });
  EXPECT_EQ(steps, 2);
}

}  // namespace
