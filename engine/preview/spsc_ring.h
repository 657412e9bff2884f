// A fixed ring of plain values between exactly one writer thread and one
// reader thread, neither of which ever waits or allocates: how notes reach
// the audio callback and how finished voices come back from it.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <type_traits>

namespace tph {

template <typename T, std::size_t N>
class SpscRing {
    static_assert(std::is_trivially_copyable_v<T>);
    static_assert(N >= 2 && (N & (N - 1)) == 0, "a power of two");

public:
    // The writer's: false when full (nothing is written then).
    bool Push(const T& item)
    {
        const std::size_t w = write_.load(std::memory_order_relaxed);
        if (w - read_.load(std::memory_order_acquire) == N)
            return false;
        items_[w & (N - 1)] = item;
        write_.store(w + 1, std::memory_order_release);
        return true;
    }

    // The reader's: false when empty.
    bool Pop(T& item)
    {
        const std::size_t r = read_.load(std::memory_order_relaxed);
        if (r == write_.load(std::memory_order_acquire))
            return false;
        item = items_[r & (N - 1)];
        read_.store(r + 1, std::memory_order_release);
        return true;
    }

    static constexpr std::size_t Capacity() { return N; }

private:
    std::array<T, N> items_{};
    alignas(64) std::atomic<std::size_t> write_{0};
    alignas(64) std::atomic<std::size_t> read_{0};
};

} // namespace tph
