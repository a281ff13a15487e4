#pragma once

#include <cassert>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

// The result of an operation that can fail: a value, or an error. It cannot be ignored.
//
//   Result<Bytes> ReadSomething();            // value or Error (a message)
//   Result<void> DoSomething();               // success or Error
//   Result<Picture, PictureFileError> Read...();  // value or an error value of the caller's type
//
// A failed Result is built from Fail(error) (or MakeError for the plain message type):
//   if (!ok) return Fail(PictureFileError::NotBmp);
//   if (!ok) return MakeError("cannot read " + path);
// Callers test it like a pointer and reach the value with * or ->, the error with error().
//
// Steps that each may fail chain as with std::expected:
//   r.and_then(f)         f(value) -> Result<U, E>: its result, or r's error as it is
//   r.transform(f)        f(value) -> U: Result<U, E> of f's value, or r's error
//   r.transform_error(g)  g(error) -> G: Result<T, G> of r's value, or of g's error
// For Result<void, E> the functions take no argument.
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

    template <typename F>
    auto and_then(F&& f) const& {
        using R = std::remove_cvref_t<std::invoke_result_t<F, const T&>>;
        if (!ok()) return R(Fail(error()));
        return std::invoke(std::forward<F>(f), value());
    }
    template <typename F>
    auto and_then(F&& f) && {
        using R = std::remove_cvref_t<std::invoke_result_t<F, T&&>>;
        if (!ok()) return R(Fail(error()));
        return std::invoke(std::forward<F>(f), std::move(*this).value());
    }
    template <typename F>
    auto transform(F&& f) const& {
        using U = std::remove_cvref_t<std::invoke_result_t<F, const T&>>;
        if (!ok()) return Result<U, E>(Fail(error()));
        if constexpr (std::is_void_v<U>) {
            std::invoke(std::forward<F>(f), value());
            return Result<U, E>();
        } else {
            return Result<U, E>(std::invoke(std::forward<F>(f), value()));
        }
    }
    template <typename F>
    auto transform(F&& f) && {
        using U = std::remove_cvref_t<std::invoke_result_t<F, T&&>>;
        if (!ok()) return Result<U, E>(Fail(error()));
        if constexpr (std::is_void_v<U>) {
            std::invoke(std::forward<F>(f), std::move(*this).value());
            return Result<U, E>();
        } else {
            return Result<U, E>(std::invoke(std::forward<F>(f), std::move(*this).value()));
        }
    }
    template <typename F>
    auto transform_error(F&& f) const& {
        using G = std::remove_cvref_t<std::invoke_result_t<F, const E&>>;
        if (ok()) return Result<T, G>(value());
        return Result<T, G>(Fail(std::invoke(std::forward<F>(f), error())));
    }
    template <typename F>
    auto transform_error(F&& f) && {
        using G = std::remove_cvref_t<std::invoke_result_t<F, const E&>>;
        if (ok()) return Result<T, G>(std::move(*this).value());
        return Result<T, G>(Fail(std::invoke(std::forward<F>(f), error())));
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

    template <typename F>
    auto and_then(F&& f) const {
        using R = std::remove_cvref_t<std::invoke_result_t<F>>;
        if (!ok_) return R(Fail(error_));
        return std::invoke(std::forward<F>(f));
    }
    template <typename F>
    auto transform(F&& f) const {
        using U = std::remove_cvref_t<std::invoke_result_t<F>>;
        if (!ok_) return Result<U, E>(Fail(error_));
        if constexpr (std::is_void_v<U>) {
            std::invoke(std::forward<F>(f));
            return Result<U, E>();
        } else {
            return Result<U, E>(std::invoke(std::forward<F>(f)));
        }
    }
    template <typename F>
    auto transform_error(F&& f) const {
        using G = std::remove_cvref_t<std::invoke_result_t<F, const E&>>;
        if (ok_) return Result<void, G>();
        return Result<void, G>(Fail(std::invoke(std::forward<F>(f), error_)));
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
