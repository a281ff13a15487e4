#pragma once

#include <cassert>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

// The result of an operation that can fail: a value, or an error. It cannot be ignored.
//
//   Result<Bytes> ReadSomething();            // value or Error (a message)
//   Result<void> DoSomething();               // success or Error
//   Result<Picture, BitmapError> Read...();   // value or an error value of the caller's type
//
// A failed Result is built from Fail(error) (or MakeError for the plain message type):
//   if (!ok) return Fail(BitmapError::NotBmp);
//   if (!ok) return MakeError("cannot read " + path);
// Callers test it like a pointer and reach the value with * or ->, the error with error().
namespace tavrel {

// The default error: a technical message in plain words, for logs and for the detail that
// follows a user text.
struct Error {
    std::string message;
};

template <typename E>
struct Failure {
    E error;
};

template <typename E>
Failure<std::decay_t<E>> Fail(E&& error) {
    return {std::forward<E>(error)};
}

inline Failure<Error> MakeError(std::string message) { return {Error{std::move(message)}}; }

template <typename T, typename E = Error>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    template <typename F, typename = std::enable_if_t<std::is_constructible_v<E, F&&>>>
    Result(Failure<F> failure) : state_(std::in_place_index<1>, std::move(failure.error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & {
        assert(ok());
        return std::get<0>(state_);
    }
    const T& value() const& {
        assert(ok());
        return std::get<0>(state_);
    }
    T&& value() && {
        assert(ok());
        return std::get<0>(std::move(state_));
    }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const E& error() const {
        assert(!ok());
        return std::get<1>(state_);
    }

private:
    std::variant<T, E> state_;
};

template <typename E>
class [[nodiscard]] Result<void, E> {
public:
    Result() = default;
    template <typename F, typename = std::enable_if_t<std::is_constructible_v<E, F&&>>>
    Result(Failure<F> failure) : error_(std::move(failure.error)), ok_(false) {}

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }

    const E& error() const {
        assert(!ok_);
        return error_;
    }

private:
    E error_{};
    bool ok_ = true;
};

// The message of a failed Result with the default error type.
template <typename T>
const std::string& ErrorText(const Result<T>& result) {
    return result.error().message;
}

}  // namespace tavrel
