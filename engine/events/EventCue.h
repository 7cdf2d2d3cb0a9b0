#pragma once

// A lock-free event queue of four rows, each a single-producer single-consumer ring of
// 2^Bits events. Row 0 is written by the audio thread, row 1 by the message thread.
//
// Service order of one block (after prepareToRead): every event of rows 3, 2 and 1 that
// was present when the block started, oldest first within a row, then row 0 read live,
// so events the audio thread posts during the block are served in the same block.
// Events that reach rows 1..3 after the preparation wait for the next block, so the
// consumer never reads a slot that a producer is still writing.
//
// A row holds at most 2^Bits - 1 unread events; a push into a full row drops the new
// event and counts it, it never overwrites unread events. Storage is allocated once by
// the constructor; push and pop never allocate.

#include "engine/events/SoundRecord.h"
#include "engine/events/VoiceEvent.h"

#include <atomic>
#include <memory>

template <typename Event, int Rows, int Bits>
class EventCue
{
public:
    static constexpr int rowCapacity = 1 << Bits;
    static constexpr int mask = rowCapacity - 1;

    EventCue() : storage (new Event[static_cast<size_t> (Rows * rowCapacity)])
    {
        for (int r = 0; r < Rows; ++r)
        {
            readIndex[r].store (0);
            writeIndex[r].store (0);
            pending[r] = 0;
        }
    }

    virtual ~EventCue() = default;

    // Producer of the row only. Returns false when the row is full (the event is dropped).
    virtual bool push (int row, const Event& event) noexcept
    {
        const int w = writeIndex[row].load (std::memory_order_relaxed);
        const int next = (w + 1) & mask;
        if (next == readIndex[row].load (std::memory_order_acquire))
        {
            dropped.fetch_add (1, std::memory_order_relaxed);
            return false;
        }
        slot (row, w) = event;
        writeIndex[row].store (next, std::memory_order_release);
        return true;
    }

    // Consumer: the next event in service order, or the empty event.
    virtual Event pop() noexcept
    {
        while (pending[currentRow] == 0)
            --currentRow;   // stops at row 0, whose pending count is 1

        if (currentRow > 0)
        {
            lastRow = currentRow;
            --pending[currentRow];
            const int r = readIndex[currentRow].load (std::memory_order_relaxed);
            Event e = slot (currentRow, r);
            readIndex[currentRow].store ((r + 1) & mask, std::memory_order_release);
            return e;
        }

        const int r = readIndex[0].load (std::memory_order_relaxed);
        if (r == writeIndex[0].load (std::memory_order_acquire))
            return emptyEvent;
        lastRow = 0;
        Event e = slot (0, r);
        readIndex[0].store ((r + 1) & mask, std::memory_order_release);
        return e;
    }

    // Consumer, once per block before the first pop.
    virtual void prepareToRead() noexcept
    {
        pending[0] = 1;
        for (int r = 1; r < Rows; ++r)
        {
            int n = writeIndex[r].load (std::memory_order_acquire) - readIndex[r].load (std::memory_order_relaxed);
            if (n < 0)
                n += rowCapacity;
            pending[r] = n;
        }
        currentRow = Rows - 1;
    }

    // Only while no producer or consumer runs.
    virtual void reset() noexcept
    {
        for (int r = 0; r < Rows; ++r)
        {
            readIndex[r].store (0);
            writeIndex[r].store (0);
            pending[r] = 0;
        }
        currentRow = 0;
    }

    // Events refused because their row was full, since construction.
    long droppedCount() const noexcept { return dropped.load (std::memory_order_relaxed); }

    // Consumer: the row of the event the last pop returned.
    int rowOfLastPop() const noexcept { return lastRow; }

    // Unread events of a row, as its producer or consumer sees it now (inspection).
    int unreadCount (int row) const noexcept
    {
        return (writeIndex[row].load (std::memory_order_acquire) - readIndex[row].load (std::memory_order_acquire)) & mask;
    }

private:
    Event& slot (int row, int index) noexcept { return storage[static_cast<size_t> (row * rowCapacity + index)]; }

    std::atomic<int> readIndex[Rows];
    std::atomic<int> writeIndex[Rows];
    std::unique_ptr<Event[]> storage;
    const Event emptyEvent {};
    int currentRow = 0;
    int lastRow = 0;
    int pending[Rows];
    std::atomic<long> dropped { 0 };
};

// The synth's queues: four rows of 2048 voice events. A queue given a sound record notes
// there every event its consumer takes.
template <typename Event>
class ControlCue : public EventCue<Event, 4, 11>
{
public:
    using Base = EventCue<Event, 4, 11>;

    void recordServedEvents (tessel::SoundRecord* recordToUse, std::uint8_t queueToName) noexcept
    {
        record = recordToUse;
        queueName = queueToName;
    }

    Event pop() noexcept override
    {
        Event e = Base::pop();
        if (record != nullptr && ! e.isEmpty())
            record->served (queueName, this->rowOfLastPop(), e.code, e.value.i);
        return e;
    }

private:
    tessel::SoundRecord* record = nullptr;
    std::uint8_t queueName = tessel::SoundRecord::noQueue;
};
