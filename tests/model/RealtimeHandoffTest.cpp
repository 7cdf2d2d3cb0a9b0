/*
 * Checks the queues and value holders that hand data from one thread to another, along with a
 * seeded random sequence and a tolerant float comparison. The single-threaded tests pin down
 * service order, capacity and what happens when a queue is full. The threaded ones run a writer
 * against a reader and look for lost order, mixed values and snapshots that stay alive too long.
 */
#include "engine/events/EventCue.h"
#include "model/Numbers.h"
#include "model/RealtimeHandoff.h"

#include <gtest/gtest.h>
#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

TEST (Random15, MatchesTheClassicSequenceFromSeedOne)
{
    // The generator's state belongs to no object, so seeding here makes the sequence independent
    // of earlier use.
    tessel::Random15::seed (1);
    EXPECT_EQ (tessel::Random15::next(), 41);
    EXPECT_EQ (tessel::Random15::next(), 18467);
    EXPECT_EQ (tessel::Random15::next(), 6334);
}

TEST (ApproximatelyEqual, RelativeAndAbsoluteTolerance)
{
    // The sum rounds to the next float above 1, about 1.19e-7 away; the 1.0e-6 below is eight such
    // steps and too far.
    EXPECT_TRUE (tessel::approximatelyEqual (1.0f, 1.0f + 1.0e-7f));
    EXPECT_FALSE (tessel::approximatelyEqual (1.0f, 1.0f + 1.0e-6f));
    // A purely relative tolerance would shrink to nothing beside zero; 1.0e-39 passes because it
    // lies below the smallest normal float, about 1.18e-38.
    EXPECT_TRUE (tessel::approximatelyEqual (0.0f, 1.0e-39f));
    EXPECT_FALSE (tessel::approximatelyEqual (0.0f, 1.0e-30f));
}

TEST (EventCue, ServiceOrderAcrossRowsAndBlocks)
{
    ControlCue<VoiceEvent> cue;
    cue.prepareToRead();
    EXPECT_EQ (cue.pop().code, -1);

    for (int i = 0; i < 3; ++i) cue.push (MessageThreadRow, { 10 + i, 0, 0 });
    for (int i = 0; i < 2; ++i) cue.push (AudioThreadRow, { 20 + i, 0, 0 });
    cue.prepareToRead();
    cue.push (MessageThreadRow, { 99, 0, 0 });   // after preparation: next block
    std::vector<int> order;
    // The message row's prepared events come first, then the audio row. The 30 pushed while 20 is
    // handled still comes out in this pass, after 21, whereas 99 waits for the next prepareToRead.
    for (auto e = cue.pop(); ! e.isEmpty(); e = cue.pop())
    {
        order.push_back (e.code);
        if (e.code == 20)
            cue.push (AudioThreadRow, { 30, 0, 0 });   // live row 0 is served at once
    }
    EXPECT_EQ (order, (std::vector<int> { 10, 11, 12, 20, 21, 30 }));

    cue.prepareToRead();
    EXPECT_EQ (cue.pop().code, 99);
    EXPECT_EQ (cue.pop().code, -1);
}

TEST (EventCue, FullRowDropsTheNewestEvent)
{
    ControlCue<VoiceEvent> cue;
    for (int i = 0; i < 2047; ++i)
        ASSERT_TRUE (cue.push (MessageThreadRow, { i, 0, 0 }));
    // A row holds 2047 events; a further push returns false, is counted, and leaves the queued
    // ones untouched.
    EXPECT_FALSE (cue.push (MessageThreadRow, { 5000, 0, 0 }));
    EXPECT_EQ (cue.droppedCount(), 1);

    cue.prepareToRead();
    for (int i = 0; i < 2047; ++i)
        ASSERT_EQ (cue.pop().code, i);
    EXPECT_EQ (cue.pop().code, -1);
}

TEST (SpscFifo, RefusesWhenFullAndKeepsOrderAcrossThreads)
{
    // A size of 8 gives room for seven values.
    tessel::SpscFifo<int, 8> fifo;
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE (fifo.push (i));
    EXPECT_FALSE (fifo.push (7));
    EXPECT_EQ (fifo.droppedCount(), 1);
    int v = -1;
    for (int i = 0; i < 7; ++i)
    {
        ASSERT_TRUE (fifo.pop (v));
        ASSERT_EQ (v, i);
    }
    EXPECT_FALSE (fifo.pop (v));

    tessel::SpscFifo<int, 1024> big;
    // A refused value is not queued, so the producer retries until it is taken; the consumer can
    // then demand 0 to 99999 without a gap.
    std::thread producer ([&] { for (int i = 0; i < 100000; ++i) while (! big.push (i)) std::this_thread::yield(); });
    int expected = 0;
    while (expected < 100000)
    {
        if (big.pop (v))
        {
            ASSERT_EQ (v, expected++);
        }
    }
    producer.join();
}

TEST (SnapshotPublisher, ReadersSeeWholeSnapshotsAndOldOnesAreReleased)
{
    tessel::SnapshotPublisher<std::vector<int>> publisher;
    publisher.publish (std::make_shared<const std::vector<int>> (100, 1));
    // A weak pointer watches the first snapshot without keeping it alive.
    std::weak_ptr<const std::vector<int>> first = publisher.latest();

    std::atomic<bool> stop { false };
    std::thread reader ([&]
    {
        while (! stop)
        {
            tessel::SnapshotPublisher<std::vector<int>>::ScopedRead snapshot (publisher);
            // Each snapshot repeats one number 100 times, so any element that differs from the
            // first reveals a mixture.
            const auto value = snapshot->front();
            for (auto x : *snapshot.get())
                ASSERT_EQ (x, value);
        }
    });
    for (int i = 2; i < 200; ++i)
        publisher.publish (std::make_shared<const std::vector<int>> (100, i));
    stop = true;
    reader.join();
    // Collected after the reader has been joined, when no ScopedRead can still hold an old
    // snapshot.
    publisher.collect();
    EXPECT_TRUE (first.expired());
}

// The audio-to-message direction: a reader on another thread only ever sees whole values,
// in the order they were published, and always catches up with the last one.
TEST (LatestValue, ReaderSeesWholeValuesInOrderWhileTheWriterRuns)
{
    struct Record
    {
        std::uint64_t sequence = 0;
        std::array<std::uint64_t, 15> copies {};   // each equal to the sequence
    };
    tessel::LatestValue<Record> value;
    EXPECT_FALSE (value.take());
    EXPECT_EQ (value.current().sequence, 0u);

    constexpr std::uint64_t last = 200000;
    std::atomic<bool> done { false };
    std::atomic<std::uint64_t> takesSoFar { 0 };
    std::thread writer ([&]
    {
        for (std::uint64_t n = 1; n <= last; ++n)
        {
            // Halfway, wait for the reader's first take, so some takes really overlap
            // the writing however the threads are scheduled.
            if (n == last / 2)
                while (takesSoFar.load() == 0)
                    std::this_thread::yield();
            // The whole record is filled before publish, which is what makes it visible to the
            // reader.
            auto& slot = value.slotToWrite();
            slot.sequence = n;
            slot.copies.fill (n);
            value.publish();
        }
        done.store (true);
    });

    std::uint64_t seen = 0, torn = 0, backwards = 0, takes = 0;
    auto check = [&]
    {
        const auto& v = value.current();
        for (auto c : v.copies)
            torn += c != v.sequence ? 1 : 0;
        // An equal sequence is allowed, since the final check may look at a record already seen.
        backwards += v.sequence < seen ? 1 : 0;
        seen = v.sequence;
    };
    while (! done.load())
        if (value.take())
        {
            takesSoFar.store (++takes);
            check();
        }
    writer.join();
    // The last record may be published after the loop's final take, so one more take is needed
    // once the writer has ended. Its result is ignored because the loop may already have had that
    // record.
    value.take();
    check();

    EXPECT_EQ (torn, 0u);
    EXPECT_EQ (backwards, 0u);
    EXPECT_GT (takes, 0u);
    EXPECT_EQ (seen, last);
    EXPECT_FALSE (value.take());   // nothing new: the last value stays
    EXPECT_EQ (value.current().sequence, last);
}
