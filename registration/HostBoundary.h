// The host boundary: every function the host can call into this library runs
// its body through HostCall, so that nothing thrown inside (std::bad_alloc
// from a string or a list, above all) reaches the host. A body that throws is
// the function's failure: E_FAIL where the function gives a result code, the
// stated failure value where it gives something else, and nothing more done
// where it gives nothing. What a failed body leaves behind is the body's
// business: it changes the host's objects only once nothing can fail any
// more, so a failure leaves them as they were.
//
//   HRESULT XALLUMBubbleCompass::SetMode(const int& mode) noexcept {
//     return lumo::HostCall(E_FAIL, [&] { ... return S_OK; });
//   }
#pragma once

#include <type_traits>
#include <utility>

namespace lumo {

/// Runs `body` and gives its result, or `failure` when it throws.
template <class Result, class Body>
Result HostCall(Result failure, Body&& body) noexcept {
  static_assert(
      std::is_nothrow_copy_constructible_v<Result> || std::is_nothrow_move_constructible_v<Result>,
      "the failure value is handed back without throwing");
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    return failure;
  }
}

/// Runs `body`, a function without a result; when it throws, nothing more is
/// done.
template <class Body>
void HostCall(Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (...) {
  }
}

}  // namespace lumo
