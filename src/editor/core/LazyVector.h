#pragma once
// TLazyVector: a vector that costs one pointer while it is empty and never used, for the per-line
// data most lines of a text never need (the row breaks of wrapped lines, the colours of highlighted
// lines). It offers the part of the std::vector interface the editor uses; iterators are pointers.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

template <class T> class TLazyVector {
public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    TLazyVector() noexcept = default;
    TLazyVector(std::size_t n, const T& v) { assign(n, v); }
    TLazyVector(const TLazyVector& o)
        : v_(o.v_ && !o.v_->empty() ? std::make_unique<std::vector<T>>(*o.v_) : nullptr) {}
    TLazyVector(TLazyVector&&) noexcept = default;
    TLazyVector& operator=(const TLazyVector& o) {
        if (this != &o)
            v_ = o.v_ && !o.v_->empty() ? std::make_unique<std::vector<T>>(*o.v_) : nullptr;
        return *this;
    }
    TLazyVector& operator=(TLazyVector&&) noexcept = default;

    std::size_t size() const noexcept { return v_ ? v_->size() : 0; }
    bool empty() const noexcept { return size() == 0; }
    std::size_t capacity() const noexcept { return v_ ? v_->capacity() : 0; }
    T* begin() noexcept { return v_ ? v_->data() : nullptr; }
    T* end() noexcept { return begin() + size(); }
    const T* begin() const noexcept { return v_ ? v_->data() : nullptr; }
    const T* end() const noexcept { return begin() + size(); }
    T& operator[](std::size_t i) noexcept { return (*v_)[i]; }
    const T& operator[](std::size_t i) const noexcept { return (*v_)[i]; }

    void clear() noexcept {
        if (v_)
            v_->clear();
    }
    // Gives the memory back.
    void release() noexcept { v_.reset(); }
    void push_back(const T& v) { Need().push_back(v); }
    void assign(std::size_t n, const T& v) { Need().assign(n, v); }
    void resize(std::size_t n, const T& v) { Need().resize(n, v); }
    T* erase(T* first, T* last) {
        if (first == last)
            return first;
        const auto at = first - begin();
        v_->erase(v_->begin() + at, v_->begin() + (last - begin()));
        return begin() + at;
    }
    template <class It> T* insert(T* pos, It first, It last) {
        const auto at = pos - begin();
        if (first != last)
            Need().insert(Need().begin() + at, first, last);
        return begin() + at;
    }

    friend bool operator==(const TLazyVector& a, const TLazyVector& b) noexcept {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    std::vector<T>& Need() {
        if (!v_)
            v_ = std::make_unique<std::vector<T>>();
        return *v_;
    }
    std::unique_ptr<std::vector<T>> v_;
};
