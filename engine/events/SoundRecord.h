#pragma once

// What one instance's sound depends on, block by block: every event its consumers took
// from the synth's queues (which queue, which row, in the order they took them), the
// parameter values the instrument held at each block start, each patch's beginning and
// end, every reset asked of the effects and every time they cleared their tails, the
// tables' publications. Two instances that played the same notes and differ in sound
// differ here, and the first block where they do says why.
//
// It is kept only where a test asks for it: the instance is built with the environment
// variable named by `switchVariable` set (the plug-in's tests set it). Otherwise it holds
// nothing and every addition returns at once.
//
// Design: a fixed array of entries, allocated when the record is switched on (before the
// first block), filled once from the first block on, and then left as it is (a full record
// takes no more: the start of a run is what it is kept for). Any thread adds; an entry is
// claimed with one fetch_add and published by its stamp, so a reader never takes a
// half-written one. No allocation, lock or wait: the audio thread adds as it serves
// events. A reader reads while the instance is quiet (no block running, no load under
// way); an entry still being written then is simply not ready.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace tessel
{
class SoundRecord
{
public:
    // Some 3,000 entries for a start, a patch load and a few seconds of blocks of 64.
    static constexpr int capacity = 1 << 13;

    enum class Kind : std::uint8_t
    {
        BlockStart,      // value: the block's sample count (the render's piece)
        Served,          // queue, row: code and value a consumer took
        HeldValue,       // code: a parameter whose value changed since the last block start
        PatchBegins,     // thread
        PatchChanged,    // thread; value 1 when the program change's tick had cleared the effects
        ResetAsked,      // an effects reset was requested (value: the thread)
        TailsCleared,    // the effects cleared echo and reverb; value: host sample in the block
        TablePublished,  // code: the table 0..3, value: its publication count
        Dropped,         // value: events refused by the queues and the hand-off, so far
    };

    // Where an event was served from: the queue, in SynthQueues' order.
    enum Queue : std::uint8_t { Amplifier, Parameter, Keyboard, Note, Effects, noQueue = 0xFF };
    // The thread that added a patch, reset or value entry.
    enum Thread : std::uint8_t { AudioThread, MessageThread, OtherThread };

    struct Entry
    {
        std::uint32_t block = 0;   // blocks begun when it was added (1 in the first block)
        Kind kind = Kind::BlockStart;
        std::uint8_t where = 0;    // the queue for Served, else the thread
        std::uint8_t row = 0;      // the queue row it was served from
        std::int32_t code = 0;
        std::int32_t value = 0;
    };

    static constexpr const char* switchVariable = "ZENTROVA3_SOUND_RECORD";

    // Before the first block, never on the audio thread: keeps a record from now on when the
    // environment asks for one.
    void switchOnWhereAsked()
    {
        if (std::getenv (switchVariable) != nullptr && storage == nullptr)
        {
            storage = std::make_unique<Slot[]> (static_cast<std::size_t> (capacity));
            slots.store (storage.get(), std::memory_order_release);
        }
    }
    bool isOn() const noexcept { return slots.load (std::memory_order_acquire) != nullptr; }

    // Audio thread, as a block begins.
    void beginBlock() noexcept { blocks.fetch_add (1, std::memory_order_acq_rel); }
    std::uint32_t currentBlock() const noexcept { return blocks.load (std::memory_order_acquire); }

    // Any thread.
    void add (Kind kind, std::uint8_t where, std::uint8_t row, std::int32_t code, std::int32_t value) noexcept
    {
        auto* const kept = slots.load (std::memory_order_acquire);
        if (kept == nullptr)
            return;
        const auto at = next.fetch_add (1, std::memory_order_relaxed);
        if (at >= static_cast<std::uint32_t> (capacity))
        {
            next.store (static_cast<std::uint32_t> (capacity), std::memory_order_relaxed);
            return;
        }
        auto& slot = kept[at];
        slot.entry = { currentBlock(), kind, where, row, code, value };
        slot.stamp.store (at + 1, std::memory_order_release);
    }

    void served (std::uint8_t queue, int row, std::int32_t code, std::int32_t value) noexcept
    {
        add (Kind::Served, queue, static_cast<std::uint8_t> (row), code, value);
    }

    // Reader: entries added so far (at most capacity), and whether entry i is complete.
    int size() const noexcept
    {
        if (! isOn())
            return 0;
        const auto n = next.load (std::memory_order_acquire);
        return n < static_cast<std::uint32_t> (capacity) ? static_cast<int> (n) : capacity;
    }
    bool isFull() const noexcept { return size() == capacity; }
    bool read (int i, Entry& out) const noexcept
    {
        const auto* const kept = slots.load (std::memory_order_acquire);
        if (kept == nullptr || i < 0 || i >= capacity)
            return false;
        const auto& slot = kept[static_cast<std::size_t> (i)];
        if (slot.stamp.load (std::memory_order_acquire) != static_cast<std::uint32_t> (i) + 1)
            return false;
        out = slot.entry;
        return true;
    }

private:
    struct Slot
    {
        Entry entry;
        std::atomic<std::uint32_t> stamp { 0 };
    };

    std::atomic<std::uint32_t> blocks { 0 };
    std::atomic<std::uint32_t> next { 0 };
    std::unique_ptr<Slot[]> storage;
    std::atomic<Slot*> slots { nullptr };
};
}
