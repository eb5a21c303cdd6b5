#pragma once
// A vector of plain values that keeps its first N in place and moves to the heap only beyond them.
// The engine's per-object scratch lists (a copied tree's components, a snapshot of children) are
// almost always short; with std::vector each would be an allocation per object.
#include <cstddef>
#include <type_traits>
#include <vector>

namespace platform {

template <class T, std::size_t N>
class SmallVector {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    void push_back(const T& v) {
        if (!on_heap_ && size_ < N) {
            inline_[size_++] = v;
            return;
        }
        spill();
        heap_.push_back(v);
        ++size_;
    }
    void reserve(std::size_t n) {
        if (n <= N) return;
        spill();
        heap_.reserve(n);
    }
    void clear() {
        size_ = 0;
        heap_.clear();
    }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* data() { return on_heap_ ? heap_.data() : inline_; }
    const T* data() const { return on_heap_ ? heap_.data() : inline_; }
    T& operator[](std::size_t i) { return data()[i]; }
    const T& operator[](std::size_t i) const { return data()[i]; }
    T* begin() { return data(); }
    T* end() { return data() + size_; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size_; }

private:
    void spill() {
        if (on_heap_) return;
        heap_.assign(inline_, inline_ + size_);
        on_heap_ = true;
    }

    T inline_[N];
    std::size_t size_ = 0;
    bool on_heap_ = false;
    std::vector<T> heap_;  // holds every element once there were more than N
};

}  // namespace platform
