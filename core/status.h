#pragma once
// How an operation that can fail says so, throughout the program: a Status
// (done, or the reason as the user reads it), and for an operation that
// gives a value an Expected (the value, or the reason there is none).
#include <optional>
#include <string>
#include <utility>

namespace vornel {

struct [[nodiscard]] Status {
  bool ok = true;
  std::string message;  // why it failed; empty when ok

  explicit operator bool() const { return ok; }
};

inline Status Failure(std::string message) { return Status{false, std::move(message)}; }

template <class T>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : value_(std::move(value)) {}
  // A failed Status; its message is the reason.
  Expected(Status failure) : message_(std::move(failure.message)) {}

  explicit operator bool() const { return value_.has_value(); }
  bool ok() const { return value_.has_value(); }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  const std::string& message() const { return message_; }
  Status status() const { return value_ ? Status{} : Failure(message_); }

 private:
  std::optional<T> value_;
  std::string message_;
};

}  // namespace vornel
