#pragma once

// A bounded multi-producer single-consumer ring, for events from threads that own no row
// of the event queues (a host that automates from a thread of its own, besides the
// message thread and the audio thread). Any number of such threads push; the audio thread
// pops them all at its next block start and posts them as its own.
//
// Layout: Capacity cells, each with a sequence number that says whose turn the cell is
// (the classic bounded-queue scheme). A producer claims a position with one
// compare-and-swap on the shared enqueue position, writes the item and then publishes
// the cell by storing its sequence; the consumer reads a cell only once it is published
// and hands it back with the sequence of the next lap. Producers never wait for each
// other except to retry a lost compare-and-swap; the consumer never waits at all.
//
// A full ring refuses the new item and counts it; it never overwrites an unread one.
// Nothing allocates after construction.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace tessel
{
template <typename T, std::size_t Capacity>
class HandOffRing
{
    static_assert (Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "capacity must be a power of two");

public:
    HandOffRing() noexcept
    {
        for (std::size_t i = 0; i < Capacity; ++i)
            cells[i].sequence.store (i, std::memory_order_relaxed);
    }

    HandOffRing (const HandOffRing&) = delete;
    HandOffRing& operator= (const HandOffRing&) = delete;

    // Any thread. Returns false (and counts a drop) when Capacity items are unread.
    bool push (const T& item) noexcept
    {
        std::size_t position = enqueuePosition.load (std::memory_order_relaxed);

        for (;;)
        {
            Cell& cell = cells[position & mask];
            const std::size_t sequence = cell.sequence.load (std::memory_order_acquire);
            const auto lap = static_cast<std::intptr_t> (sequence) - static_cast<std::intptr_t> (position);

            if (lap == 0)
            {
                if (enqueuePosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
                {
                    cell.item = item;
                    cell.sequence.store (position + 1, std::memory_order_release);
                    return true;
                }
                // Another producer took the position; `position` now holds the new one.
            }
            else if (lap < 0)
            {
                dropped.fetch_add (1, std::memory_order_relaxed);
                return false;
            }
            else
            {
                position = enqueuePosition.load (std::memory_order_relaxed);
            }
        }
    }

    // The consumer thread only: the next item without taking it. False when there is none.
    bool peek (T& item) const noexcept
    {
        const Cell& cell = cells[dequeuePosition & mask];
        if (cell.sequence.load (std::memory_order_acquire) != dequeuePosition + 1)
            return false;
        item = cell.item;
        return true;
    }

    // The consumer thread only. False when the next item is not yet published.
    bool pop (T& item) noexcept
    {
        Cell& cell = cells[dequeuePosition & mask];
        if (cell.sequence.load (std::memory_order_acquire) != dequeuePosition + 1)
            return false;

        item = cell.item;
        cell.sequence.store (dequeuePosition + Capacity, std::memory_order_release);
        ++dequeuePosition;
        released.store (dequeuePosition, std::memory_order_release);
        return true;
    }

    // Any thread: whether items pushed (or being pushed) have not been taken yet.
    bool hasWaitingItems() const noexcept
    {
        return enqueuePosition.load (std::memory_order_acquire) != released.load (std::memory_order_acquire);
    }

    long droppedCount() const noexcept { return dropped.load (std::memory_order_relaxed); }

    static constexpr std::size_t capacity() noexcept { return Capacity; }

private:
    static constexpr std::size_t mask = Capacity - 1;

    struct Cell
    {
        std::atomic<std::size_t> sequence { 0 };
        T item {};
    };

    std::array<Cell, Capacity> cells;
    alignas (64) std::atomic<std::size_t> enqueuePosition { 0 };
    alignas (64) std::size_t dequeuePosition = 0;
    std::atomic<std::size_t> released { 0 };   // dequeuePosition, for any thread
    std::atomic<long> dropped { 0 };
};
}
