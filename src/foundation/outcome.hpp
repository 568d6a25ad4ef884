// The outcomes of a body, free of Python: a value, an error value naming the Python exception to
// raise, or an internal abort (a broken invariant, thrown as vb::Abort and turned into the
// internal-error exception at the call boundary).
#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace vb {

enum class ErrorKind : uint8_t {
  TypeError,
  ValueError,
  RuntimeError,
  KeyError,
  IndexError,
  AttributeError,
  NotImplementedError,
  OverflowError,
  ImportError,
  SystemError,
  SAALError,
  OSError,
};

struct Error {
  ErrorKind kind;
  std::string message;
};

inline Error type_error(std::string message) { return {ErrorKind::TypeError, std::move(message)}; }
inline Error value_error(std::string message) { return {ErrorKind::ValueError, std::move(message)}; }
inline Error runtime_error(std::string message) { return {ErrorKind::RuntimeError, std::move(message)}; }
inline Error key_error(std::string message) { return {ErrorKind::KeyError, std::move(message)}; }
inline Error saal_error(std::string message) { return {ErrorKind::SAALError, std::move(message)}; }
inline Error os_error(std::string message) { return {ErrorKind::OSError, std::move(message)}; }

// A value or an error value. Bodies return it where they can fail; the binding raises the error.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const noexcept { return state_.index() == 0; }
  T& value() & { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  const T& value() const& { return std::get<0>(state_); }
  Error& error() & { return std::get<1>(state_); }
  Error&& error() && { return std::get<1>(std::move(state_)); }

 private:
  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), failed_(true) {}
  bool ok() const noexcept { return !failed_; }
  Error& error() & { return error_; }
  Error&& error() && { return std::move(error_); }

 private:
  Error error_{ErrorKind::SystemError, {}};
  bool failed_ = false;
};

template <class T>
struct IsResult : std::false_type {};
template <class T>
struct IsResult<Result<T>> : std::true_type {
  using value_type = T;
};

// An internal abort in flight. Deliberately not derived from std::exception, so nothing that
// catches standard exceptions can swallow it.
struct Abort {
  std::string message;
};

// Reports the abort on standard error (thread, source location, message, backtrace or a note on
// how to get one) and throws vb::Abort.
[[noreturn]] void abort(std::string_view message,
                        std::source_location where = std::source_location::current());

inline void expect(bool condition, std::string_view message,
                   std::source_location where = std::source_location::current()) {
  if (!condition) abort(message, where);
}

// The lead of the message of an abort for an operation that had to succeed but failed; the
// error's debug form follows after ": ".
inline constexpr std::string_view kMustSucceedLead = "an operation that had to succeed failed";

// The abort for an operation that had to succeed but returned an error value.
[[noreturn]] void abort_on_error(const Error& error,
                                 std::source_location where = std::source_location::current());

template <class T>
T unwrap(Result<T> result, std::source_location where = std::source_location::current()) {
  if (!result.ok()) abort_on_error(result.error(), where);
  return std::move(result).value();
}

inline void unwrap(Result<void> result, std::source_location where = std::source_location::current()) {
  if (!result.ok()) abort_on_error(result.error(), where);
}

}  // namespace vb
