/*
 * Holds either a value or an error, and the accessors assert the matching state. The general form
 * keeps them in a variant, with index 0 for the value and index 1 for the error; the void form
 * keeps only a failure flag and an error.
 */
#pragma once
// A value or an error, for fallible operations: Result<T, E>, and Result<void, E> for
// operations that only succeed or fail.

#include <cassert>
#include <utility>
#include <variant>

namespace etw {

template <class E>
struct Err {
  E error;
};

template <class E>
Err<E> err(E e) {
  return Err<E>{std::move(e)};
}

template <class T, class E>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  // Taking the error through Err lets both constructors exist even when T and E are the same type.
  Result(Err<E> e) : v_(std::in_place_index<1>, std::move(e.error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() {
    assert(ok());
    return std::get<0>(v_);
  }
  const T& value() const {
    assert(ok());
    return std::get<0>(v_);
  }
  const E& error() const {
    assert(!ok());
    return std::get<1>(v_);
  }

 private:
  std::variant<T, E> v_;
};

template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  Result(Err<E> e) : failed_(true), e_(std::move(e.error)) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const E& error() const {
    assert(!ok());
    return e_;
  }

 private:
  bool failed_ = false;
  // On success this stays default-constructed, so E must be default-constructible.
  E e_{};
};

}  // namespace etw
