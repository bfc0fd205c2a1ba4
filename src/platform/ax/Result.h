#pragma once
// Result<T>: the answer of an accessibility call, a value or an error code.

#include <cassert>
#include <optional>
#include <utility>
#include <variant>

#include "platform/ax/Error.h"

namespace platform::ax {

template <class T> class Result {
  public:
    Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
    // An error; `Error::success` is not an error and must not be passed here.
    Result(Error error) : data_(std::in_place_index<1>, error) { assert(error != Error::success); }

    bool ok() const { return data_.index() == 0; }
    explicit operator bool() const { return ok(); }
    // `Error::success` when there is a value.
    Error error() const { return ok() ? Error::success : std::get<1>(data_); }

    // The value; only when ok().
    const T& value() const& { return std::get<0>(data_); }
    T&& value() && { return std::get<0>(std::move(data_)); }
    const T& operator*() const& { return value(); }
    const T* operator->() const { return &std::get<0>(data_); }

    // The value, or nothing for any error.
    std::optional<T> optional() const& {
        if (ok()) return value();
        return std::nullopt;
    }

  private:
    std::variant<T, Error> data_;
};

} // namespace platform::ax
