#pragma once

// The hand-offs between the message thread and the audio thread. Every subsystem uses
// these few primitives instead of inventing its own:
//
//  - SnapshotPublisher<T>: the message thread builds an immutable T and publishes it; the
//    audio thread reads the newest one without locks or allocation. Replaced snapshots
//    are released on the message thread (at the next publish or collect), never on the
//    audio thread.
//  - SpscFifo<T, N>: a bounded single-producer single-consumer ring. A full ring refuses
//    the new item (and counts it); it never overwrites unread items.
//  - AtomicFlag: a request raised on one thread and taken once on another.
//  - LatestValue<T>: the other direction, audio thread to message thread. The audio
//    thread writes a T in place and publishes it; the message thread takes the newest
//    published T whenever it looks (a GUI timer). A triple buffer: neither side waits,
//    allocates or sees a half-written value, and values the reader never looked at are
//    simply overwritten.

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace tessel
{
template <typename T>
class SnapshotPublisher
{
public:
    SnapshotPublisher() = default;
    explicit SnapshotPublisher (std::shared_ptr<const T> initial) { publish (std::move (initial)); }

    ~SnapshotPublisher() { current.store (nullptr); }

    // Message thread: makes the snapshot the one readers see. Readers hold a snapshot
    // through ScopedRead for the length of their work.
    void publish (std::shared_ptr<const T> snapshot)
    {
        auto* raw = snapshot.get();
        owned.push_back (std::move (snapshot));
        current.store (raw);
        collect();
    }

    // Scoped read for the audio thread: holds the snapshot alive while in scope.
    class ScopedRead
    {
    public:
        // Sequentially consistent on purpose: the reader's count and the writer's pointer
        // are a Dekker pair (store one, then load the other).
        explicit ScopedRead (const SnapshotPublisher& p) noexcept : owner (p)
        {
            owner.readers.fetch_add (1);
            snapshot = owner.current.load();
        }
        ~ScopedRead() { owner.readers.fetch_sub (1); }
        const T* get() const noexcept { return snapshot; }
        const T* operator->() const noexcept { return snapshot; }
        explicit operator bool() const noexcept { return snapshot != nullptr; }

    private:
        const SnapshotPublisher& owner;
        const T* snapshot = nullptr;
    };

    // Message thread: frees replaced snapshots once no reader is inside a read.
    void collect()
    {
        if (owned.size() <= 1 || readers.load() != 0)
            return;
        auto* live = current.load();
        std::vector<std::shared_ptr<const T>> keep;
        for (auto& s : owned)
            if (s.get() == live)
                keep.push_back (s);
        owned.swap (keep);
    }

    // Message thread: the newest snapshot as shared ownership (for editing a copy).
    std::shared_ptr<const T> latest() const { return owned.empty() ? nullptr : owned.back(); }

private:
    std::atomic<const T*> current { nullptr };
    mutable std::atomic<int> readers { 0 };
    std::vector<std::shared_ptr<const T>> owned;   // message thread only
};

template <typename T, size_t Capacity>
class SpscFifo
{
    static_assert ((Capacity & (Capacity - 1)) == 0, "capacity must be a power of two");

public:
    // Producer thread. Returns false (and counts a drop) when Capacity - 1 items are unread.
    bool push (const T& item) noexcept
    {
        const auto w = writeIndex.load (std::memory_order_relaxed);
        const auto next = (w + 1) & (Capacity - 1);
        if (next == readIndex.load (std::memory_order_acquire))
        {
            dropped.fetch_add (1, std::memory_order_relaxed);
            return false;
        }
        slots[w] = item;
        writeIndex.store (next, std::memory_order_release);
        return true;
    }

    // Consumer thread.
    bool pop (T& item) noexcept
    {
        const auto r = readIndex.load (std::memory_order_relaxed);
        if (r == writeIndex.load (std::memory_order_acquire))
            return false;
        item = slots[r];
        readIndex.store ((r + 1) & (Capacity - 1), std::memory_order_release);
        return true;
    }

    size_t size() const noexcept
    {
        return (writeIndex.load (std::memory_order_acquire) - readIndex.load (std::memory_order_acquire)) & (Capacity - 1);
    }

    long droppedCount() const noexcept { return dropped.load (std::memory_order_relaxed); }

    static constexpr size_t capacity() noexcept { return Capacity - 1; }

private:
    std::array<T, Capacity> slots {};
    std::atomic<size_t> writeIndex { 0 };
    std::atomic<size_t> readIndex { 0 };
    std::atomic<long> dropped { 0 };
};

class AtomicFlag
{
public:
    void raise() noexcept { flag.store (true, std::memory_order_release); }
    bool take() noexcept { return flag.exchange (false, std::memory_order_acq_rel); }
    bool isRaised() const noexcept { return flag.load (std::memory_order_acquire); }

private:
    std::atomic<bool> flag { false };
};

// One producer thread, one consumer thread. Three slots: the producer owns one (it writes
// there), the consumer owns one (it reads there), and the third is the hand-over slot,
// whose index sits in `middle` together with a flag saying whether it holds a value the
// consumer has not taken yet. Publishing swaps the producer's slot with the hand-over
// slot; taking swaps the consumer's slot with it. Each swap is one atomic exchange, so
// both sides are wait-free; T is copied by neither.
template <typename T>
class LatestValue
{
public:
    // Producer: the slot to fill for the next publish. It keeps what the producer last
    // wrote there only until publish; fill every field the reader uses each time.
    T& slotToWrite() noexcept { return slots[static_cast<size_t> (back)]; }

    // Producer: hands the slot over as the newest value.
    void publish() noexcept
    {
        const auto previous = middle.exchange (back | freshBit, std::memory_order_acq_rel);
        back = previous & indexMask;
    }

    // Consumer: takes the newest published value, if one came since the last take;
    // returns whether it did.
    bool take() noexcept
    {
        if ((middle.load (std::memory_order_relaxed) & freshBit) == 0)
            return false;
        const auto previous = middle.exchange (front, std::memory_order_acq_rel);
        front = previous & indexMask;
        return true;
    }

    // Consumer: the value taken last (a default T before the first). Stays unchanged until
    // the next take.
    const T& current() const noexcept { return slots[static_cast<size_t> (front)]; }

private:
    static constexpr int indexMask = 3;
    static constexpr int freshBit = 4;

    std::array<T, 3> slots {};
    std::atomic<int> middle { 1 };
    int back = 0;    // producer only
    int front = 2;   // consumer only
};
}
