// Every exported function runs its body through one of these, so no C++ exception crosses the C ABI:
// an escaping exception becomes the function's own failure with "<Fn>: internal error: <what>", and
// an allocation that fails (std::bad_alloc) the failure "<Fn>: out of memory" with the error code
// OutOfMemory (GetLastErrCode returns 2), so that a caller can tell exhausted memory from a fault.
#pragma once

#include <cstdint>
#include <exception>
#include <new>
#include <string_view>

#include "common/failure_injection.hpp"
#include "common/last_error.hpp"

namespace saal {

inline void report_internal_error(std::string_view function) noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    set_out_of_memory(function);
  } catch (const std::exception& e) {
    try {
      fail(function, "internal error: ", e.what());
    } catch (...) {
      set_last_error("internal error");
    }
  } catch (...) {
    try {
      fail(function, "internal error: unknown exception");
    } catch (...) {
      set_last_error("internal error");
    }
  }
}

// Body returns the status (0 or 1). Injected failures and exceptions give 1.
template <class Body>
int32_t status_call(std::string_view function, Body&& body) noexcept {
  if (injected(function)) return 1;
  try {
    return body();
  } catch (...) {
    report_internal_error(function);
    return 1;
  }
}

// Body returns a key (>= 1) or 0. Injected failures and exceptions give 0.
template <class Body>
int64_t key_call(std::string_view function, Body&& body) noexcept {
  if (injected(function)) return 0;
  try {
    return body();
  } catch (...) {
    report_internal_error(function);
    return 0;
  }
}

// For functions without a status: `on_failure` fills the outputs with NaN / "" after an injected
// failure or an exception, and its result is returned.
template <class Body, class OnFailure>
auto value_call(std::string_view function, Body&& body, OnFailure&& on_failure) noexcept {
  if (injected(function)) return on_failure();
  try {
    return body();
  } catch (...) {
    report_internal_error(function);
    return on_failure();
  }
}

}  // namespace saal
