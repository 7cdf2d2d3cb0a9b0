#pragma once

// The hand-off of RealtimeHandoff.h's SpscFifo for several producer threads: a host that
// automates from more than one thread posts here. Producers claim slots with a
// compare-and-swap, never a lock; the one consumer moves items out and leaves default
// values behind, so a producer never releases anything when it overwrites a slot.

#include <array>
#include <atomic>
#include <cstddef>

namespace tessel
{
// Bounded multi-producer, single-consumer ring (after Vyukov's bounded queue): every slot
// carries a sequence number that says whose turn it is. A producer claims the write
// position by compare-and-swap, fills the slot and publishes it by advancing the slot's
// sequence; the consumer takes slots in claim order once they are published. No side
// waits on another: a full ring refuses the new item (and counts it), and a producer
// stalled between claiming and publishing only delays the consumer, which then sees an
// empty ring until the slot is published.
template <typename T, size_t Capacity>
class MpscFifo
{
    static_assert ((Capacity & (Capacity - 1)) == 0 && Capacity >= 2, "capacity must be a power of two");

public:
    MpscFifo()
    {
        for (size_t i = 0; i < Capacity; ++i)
            cells[i].sequence.store (i, std::memory_order_relaxed);
    }

    // Any producer thread. False (and a counted drop) when Capacity items are unread.
    bool push (const T& item) noexcept
    {
        auto position = writePosition.load (std::memory_order_relaxed);
        for (;;)
        {
            auto& cell = cells[position & (Capacity - 1)];
            const auto sequence = cell.sequence.load (std::memory_order_acquire);
            const auto difference = static_cast<std::ptrdiff_t> (sequence) - static_cast<std::ptrdiff_t> (position);
            if (difference == 0)
            {
                if (writePosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
                {
                    cell.value = item;
                    cell.sequence.store (position + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (difference < 0)
            {
                dropped.fetch_add (1, std::memory_order_relaxed);
                return false;
            }
            else
            {
                position = writePosition.load (std::memory_order_relaxed);
            }
        }
    }

    // The consumer thread. The slot keeps a default T afterwards.
    bool pop (T& item) noexcept
    {
        auto& cell = cells[readPosition & (Capacity - 1)];
        if (cell.sequence.load (std::memory_order_acquire) != readPosition + 1)
            return false;
        item = std::move (cell.value);
        cell.value = T {};
        cell.sequence.store (readPosition + Capacity, std::memory_order_release);
        ++readPosition;
        return true;
    }

    // Items claimed and not yet taken (some may still be being written); consumer side.
    size_t size() const noexcept { return writePosition.load (std::memory_order_acquire) - readPosition; }

    long droppedCount() const noexcept { return dropped.load (std::memory_order_relaxed); }

    static constexpr size_t capacity() noexcept { return Capacity; }

private:
    struct Cell
    {
        std::atomic<size_t> sequence { 0 };
        T value {};
    };

    std::array<Cell, Capacity> cells;
    alignas (64) std::atomic<size_t> writePosition { 0 };
    alignas (64) size_t readPosition = 0;   // consumer only
    std::atomic<long> dropped { 0 };
};
}
