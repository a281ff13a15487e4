#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/Bytes.h"

namespace tavrel {

// The bytes of a whole block or expanded stream, shared by the tree nodes that view into them.
class SharedBytes {
public:
    using value_type = std::uint8_t;
    using const_iterator = const std::uint8_t*;
    using iterator = const_iterator;

    SharedBytes() = default;
    explicit SharedBytes(Bytes bytes);
    // `size` bytes that are not cleared first: the caller fills every one of them (a read of a
    // whole file). A large buffer is backed by huge pages where the system offers them.
    static SharedBytes ForOverwrite(std::size_t size);

    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    const_iterator begin() const { return data_; }
    const_iterator end() const { return data_ + size_; }
    operator ByteView() const { return ByteView(data_, size_); }  // NOLINT: read as bytes
    Bytes ToBytes() const { return Bytes(begin(), end()); }
    // What keeps the bytes alive.
    const std::shared_ptr<const void>& owner() const { return owner_; }

    friend bool operator==(const SharedBytes& a, const Bytes& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    std::shared_ptr<const void> owner_;
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// The bytes a tree node holds: either a view into a buffer shared by the whole parsed block
// (parsing copies nothing), or bytes of its own (a replaced entry, a serialized container).
// Reading works the same either way; every change first gives the node bytes of its own, so
// no change ever reaches the shared buffer or another node.
class NodeBytes {
public:
    using value_type = std::uint8_t;
    using const_iterator = const std::uint8_t*;
    using iterator = const_iterator;

    NodeBytes() = default;
    NodeBytes(Bytes bytes) : own_(std::move(bytes)) { Point(); }  // NOLINT: bytes of its own
    // A view of [data, data + size) inside what `base` keeps alive.
    NodeBytes(std::shared_ptr<const void> base, const std::uint8_t* data, std::size_t size)
        : base_(std::move(base)), data_(data), size_(size) {}

    NodeBytes(const NodeBytes& other) { *this = other; }
    NodeBytes(NodeBytes&& other) noexcept { *this = std::move(other); }
    NodeBytes& operator=(const NodeBytes& other) {
        if (this == &other) return *this;
        base_ = other.base_;
        own_ = other.own_;
        if (base_) {
            data_ = other.data_;
            size_ = other.size_;
        } else {
            Point();
        }
        return *this;
    }
    NodeBytes& operator=(NodeBytes&& other) noexcept {
        if (this == &other) return *this;
        base_ = std::move(other.base_);
        own_ = std::move(other.own_);
        if (base_) {
            data_ = other.data_;
            size_ = other.size_;
        } else {
            Point();
        }
        other.Clear();
        return *this;
    }

    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const_iterator begin() const { return data_; }
    const_iterator end() const { return data_ + size_; }
    std::uint8_t operator[](std::size_t i) const { return data_[i]; }
    operator ByteView() const { return ByteView(data_, size_); }  // NOLINT: read as bytes

    template <typename It>
    void assign(It first, It last) {
        Bytes bytes(first, last);
        *this = NodeBytes(std::move(bytes));
    }
    // Cut or lengthened to `n` bytes, new ones `fill`; the node then holds bytes of its own.
    void resize(std::size_t n, std::uint8_t fill = 0) {
        Bytes bytes(begin(), begin() + std::min(n, size_));
        bytes.resize(n, fill);
        *this = NodeBytes(std::move(bytes));
    }
    void clear() { Clear(); }
    // The bytes as a vector of their own (a copy).
    Bytes ToBytes() const { return Bytes(begin(), end()); }

    friend bool operator==(const NodeBytes& a, const NodeBytes& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const NodeBytes& a, const Bytes& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    void Point() {
        data_ = own_.data();
        size_ = own_.size();
    }
    void Clear() {
        base_.reset();
        own_ = Bytes{};
        Point();
    }

    std::shared_ptr<const void> base_;  // set for a view
    Bytes own_;
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace tavrel
