#pragma once
// A bounded lock-free queue for exactly one producer thread and one consumer thread. Neither side
// ever waits: a full queue refuses the push, an empty one the pop. The audio callback reads its
// commands from one, so the main thread never holds anything the callback needs.
#include <array>
#include <atomic>
#include <cstddef>

namespace platform {

template <typename T, std::size_t Capacity>
class SpscQueue {
    static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "capacity must be a power of two");
    static_assert(std::atomic<std::size_t>::is_always_lock_free);

public:
    static constexpr std::size_t capacity = Capacity;

    // Producer thread only. False when the queue is full.
    bool try_push(const T& value) {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (head - tail_seen_ == Capacity) {
            tail_seen_ = tail_.load(std::memory_order_acquire);
            if (head - tail_seen_ == Capacity) return false;
        }
        slots_[head & (Capacity - 1)] = value;
        head_.store(head + 1, std::memory_order_release);
        return true;
    }

    // Consumer thread only. False when the queue is empty.
    bool try_pop(T& out) {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail == head_seen_) {
            head_seen_ = head_.load(std::memory_order_acquire);
            if (tail == head_seen_) return false;
        }
        out = slots_[tail & (Capacity - 1)];
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

private:
    // each side's index and its cached copy of the other's share a cache line of their own
    alignas(64) std::atomic<std::size_t> head_{0};
    std::size_t tail_seen_ = 0;
    alignas(64) std::atomic<std::size_t> tail_{0};
    std::size_t head_seen_ = 0;
    alignas(64) std::array<T, Capacity> slots_{};
};

}  // namespace platform
