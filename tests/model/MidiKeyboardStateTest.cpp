/*
 * Drives tessel::MidiKeyboardState with a hand-stepped clock and checks what reaches the MIDI
 * block and what the listeners hear. Screen notes enter through noteOn and noteOff,
 * processNextMidiBuffer merges them with the host events already in the block, and contents()
 * flattens the result for comparison. The fixture's Recorder logs the callbacks in the order they
 * arrive. The last two tests count allocations during a block and run blocks on a second thread,
 * where callbacks have to wait for the message thread.
 */
#include "model/MidiKeyboardState.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

namespace
{
// A global because setClock is given a plain function, which can carry no state of its own. SetUp
// resets it, so a jump of weeks in one test doesn't leak into the next.
juce::uint32 fakeNow = 0;
juce::uint32 fakeClock() { return fakeNow; }

// Turns each callback into a short string such as "on 1:60", channel before note, so a whole
// sequence compares as one vector. The velocity is left out.
struct Recorder : tessel::MidiKeyboardState::Listener
{
    std::vector<std::string> calls;
    void handleNoteOn (tessel::MidiKeyboardState*, int ch, int note, float) override
    {
        calls.push_back ("on " + std::to_string (ch) + ":" + std::to_string (note));
    }
    void handleNoteOff (tessel::MidiKeyboardState*, int ch, int note, float) override
    {
        calls.push_back ("off " + std::to_string (ch) + ":" + std::to_string (note));
    }
};

struct Placed { int position; int status; int note; int velocity; };

// Reads three raw bytes of each message, so it suits note-on, note-off and controller messages but
// not shorter ones. The status byte still holds the channel: 0x90 is a note-on for channel 1.
std::vector<Placed> contents (const juce::MidiBuffer& buffer)
{
    std::vector<Placed> result;
    for (const auto m : buffer)
    {
        const auto msg = m.getMessage();
        result.push_back ({ m.samplePosition, msg.getRawData()[0], msg.getRawData()[1], msg.getRawData()[2] });
    }
    return result;
}

class KeyboardState : public ::testing::Test
{
protected:
    void SetUp() override { fakeNow = 100000; state.setClock (&fakeClock); state.addListener (&recorder); }
    // recorder is declared after state and so is destroyed before it; removing it here keeps state
    // from holding a pointer to a dead listener.
    void TearDown() override { state.removeListener (&recorder); }
    tessel::MidiKeyboardState state;
    Recorder recorder;
};
}

TEST_F (KeyboardState, ScreenNotesAreSpreadOverTheBlockByTheirTime)
{
    state.noteOn (1, 60, 1.0f);
    fakeNow += 10;
    state.noteOn (1, 64, 0.5f);

    juce::MidiBuffer block;
    state.processNextMidiBuffer (block, 0, 512, true);
    const auto placed = contents (block);
    ASSERT_EQ (placed.size(), 2u);
    EXPECT_EQ (placed[0].position, 0);
    // The notes are 10 ms apart, but the divisor is one more. Dividing by 10 would put the second
    // note at 512, one past the last sample of the block.
    EXPECT_EQ (placed[1].position, 465);   // 10 * 512 / 11 = 465.45
    EXPECT_EQ (placed[0].status, 0x90);
    EXPECT_EQ (placed[1].velocity, 64);    // 0.5 * 127 = 63.5 rounds to 64

    juce::MidiBuffer next;
    state.processNextMidiBuffer (next, 0, 512, true);
    EXPECT_TRUE (next.isEmpty()) << "the queue empties with every block";
}

TEST_F (KeyboardState, PlacementSurvivesTheMillisecondCounterOverflowing)
{
    // The counter passes the int range after 24.8 days and wraps after 49.7.
    for (const juce::uint32 start : { 0x7ffffffau, 0xfffffffau })
    {
        // Adding 10 takes 0x7ffffffa to 0x80000004, past the largest signed int, and wraps
        // 0xfffffffa round to 4. Unsigned subtraction gives 10 in both cases, so the positions
        // match those of the test above. The same key is pressed twice without a release, and both
        // presses must be queued.
        fakeNow = start;
        state.noteOn (1, 60, 1.0f);
        fakeNow += 10;
        state.noteOn (1, 60, 1.0f);

        juce::MidiBuffer block;
        state.processNextMidiBuffer (block, 0, 512, true);
        const auto placed = contents (block);
        ASSERT_EQ (placed.size(), 2u) << start;
        EXPECT_EQ (placed[0].position, 0) << start;
        EXPECT_EQ (placed[1].position, 465) << start;
    }

    // A note left pending while the host stopped calling for weeks is stale, not a reason
    // to misplace the next one.
    state.noteOn (2, 61, 1.0f);
    // 30 days are 2,592,000,000 ms. That fits in 32 unsigned bits but exceeds the signed maximum
    // of 2,147,483,647, so a signed age would come out negative and the old note would look fresh.
    // The u suffix keeps the product unsigned.
    fakeNow += 30u * 24 * 3600 * 1000;
    state.noteOn (2, 62, 1.0f);
    juce::MidiBuffer block;
    state.processNextMidiBuffer (block, 0, 64, true);
    const auto placed = contents (block);
    ASSERT_EQ (placed.size(), 1u);
    EXPECT_EQ (placed[0].note, 62);
    EXPECT_EQ (placed[0].position, 0);
}

TEST_F (KeyboardState, HostNoteOnAHeldScreenKeyReachesTheBlockButNotTheListenerTwice)
{
    state.noteOn (1, 60, 0.8f);
    juce::MidiBuffer block;
    // The key is already down from the screen, so this host note changes no key state and causes
    // no second callback. It must still stay in the block at sample 7, next to the screen note at
    // 0.
    block.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 7);
    state.processNextMidiBuffer (block, 0, 256, true);

    EXPECT_EQ (recorder.calls, (std::vector<std::string> { "on 1:60" }));
    const auto placed = contents (block);
    ASSERT_EQ (placed.size(), 2u);
    EXPECT_EQ (placed[0].position, 0);
    EXPECT_EQ (placed[1].position, 7);
}

TEST_F (KeyboardState, ScreenNoteOffForAReleasedKeyQueuesNothing)
{
    state.noteOn (1, 60, 1.0f);
    juce::MidiBuffer hostRelease;
    hostRelease.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
    state.processNextMidiBuffer (hostRelease, 0, 64, true);   // delivers the screen note-on too

    // The host's release has already cleared the key, so this release finds nothing held and must
    // not put a second note-off in the next block.
    state.noteOff (1, 60, 0.0f);
    juce::MidiBuffer block;
    state.processNextMidiBuffer (block, 0, 64, true);
    EXPECT_TRUE (block.isEmpty());
}

TEST_F (KeyboardState, StaleScreenNotesAreDroppedAfter500ms)
{
    state.noteOn (1, 60, 1.0f);
    // The notes get the times 100000, 100499 and 100501. Measured from the newest they are 501, 2
    // and 0 ms old, so just the first exceeds the limit.
    fakeNow += 499;
    state.noteOn (1, 62, 1.0f);
    fakeNow += 2;   // the first note is now 501 ms older than the newest
    state.noteOn (1, 64, 1.0f);

    juce::MidiBuffer block;
    state.processNextMidiBuffer (block, 0, 100, true);
    const auto placed = contents (block);
    ASSERT_EQ (placed.size(), 2u);
    EXPECT_EQ (placed[0].note, 62);
    EXPECT_EQ (placed[1].note, 64);
}

TEST_F (KeyboardState, AllNotesOffReleasesOnlyItsChannel)
{
    juce::MidiBuffer block;
    block.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    block.addEvent (juce::MidiMessage::noteOn (2, 61, (juce::uint8) 100), 0);
    block.addEvent (juce::MidiMessage::noteOn (2, 62, (juce::uint8) 100), 0);
    // One controller message has to become one off callback for each held key of channel 2, here
    // 61 and then 62, while key 60 on channel 1 stays down.
    block.addEvent (juce::MidiMessage::allNotesOff (2), 10);
    state.processNextMidiBuffer (block, 0, 64, true);

    EXPECT_TRUE (state.isNoteOn (1, 60));
    EXPECT_FALSE (state.isNoteOn (2, 61));
    EXPECT_FALSE (state.isNoteOn (2, 62));
    // The first argument is a bit mask with channel 1 in the lowest bit, so 0x1 asks about channel
    // 1 and 0x2 about channel 2.
    EXPECT_TRUE (state.isNoteOnForChannels (0x1, 60));
    EXPECT_FALSE (state.isNoteOnForChannels (0x2, 60));
    // Listeners run from the last registered to the first; here just in event order.
    EXPECT_EQ (recorder.calls, (std::vector<std::string> { "on 1:60", "on 2:61", "on 2:62", "off 2:61", "off 2:62" }));
}

TEST_F (KeyboardState, OutOfRangeNotesAndChannelsAreIgnored)
{
    state.noteOn (1, 128, 1.0f);
    state.noteOn (1, -1, 1.0f);
    EXPECT_FALSE (state.isNoteOn (1, 128));
    EXPECT_FALSE (state.isNoteOn (0, 60));
    juce::MidiBuffer block;
    state.processNextMidiBuffer (block, 0, 64, true);
    EXPECT_TRUE (block.isEmpty());

    // A channel outside 1..16 is clamped in the queued message.
    state.noteOn (17, 60, 1.0f);
    state.processNextMidiBuffer (block, 0, 64, true);
    ASSERT_EQ (contents (block).size(), 1u);
    // 0x9f is the note-on status 0x90 plus the zero-based channel 15, so channel 17 went out as
    // channel 16.
    EXPECT_EQ (contents (block)[0].status, 0x9f);
}

TEST_F (KeyboardState, BlockPassAllocatesNothing)
{
    juce::MidiBuffer block;
    // Reserves room up front, so that merging the screen note doesn't make the buffer grow while
    // allocations are counted.
    block.ensureSize (1024);
    state.noteOn (1, 60, 1.0f);
    block.addEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 90), 3);
    state.removeListener (&recorder);   // the recorder itself allocates

    tessel::test::AllocationCounter counter;
    state.processNextMidiBuffer (block, 0, 64, true);
    // The count is checked before contents() runs, because the vector built there allocates too.
    EXPECT_EQ (counter.count(), 0);
    EXPECT_EQ (contents (block).size(), 2u);
}

TEST_F (KeyboardState, KeysChangedByABlockOnTheAudioThreadReachListenersOnTheMessageThreadInOrder)
{
    struct ThreadChecker : Recorder
    {
        // Combined with && on each call, so a single callback on the wrong thread stays visible to
        // the end.
        bool allOnMessageThread = true;
        void handleNoteOn (tessel::MidiKeyboardState* s, int ch, int note, float v) override
        {
            allOnMessageThread = allOnMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
            Recorder::handleNoteOn (s, ch, note, v);
        }
    } checker;
    state.addListener (&checker);

    const auto runBlockOnAnotherThread = [this] (juce::MidiBuffer& block)
    {
        std::thread audio ([&] { state.processNextMidiBuffer (block, 0, 64, true); });
        // Joining before the return means the block is finished when the test goes on, so the
        // checks after it see a settled state.
        audio.join();
    };

    juce::MidiBuffer block;
    block.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    block.addEvent (juce::MidiMessage::noteOn (2, 61, (juce::uint8) 100), 1);
    block.addEvent (juce::MidiMessage::noteOff (1, 60), 2);
    runBlockOnAnotherThread (block);
    EXPECT_TRUE (recorder.calls.empty()) << "nothing is called on the audio thread";

    // A screen note afterwards is heard after the block's changes.
    state.noteOn (3, 62, 1.0f);
    // No message loop has run since the block, so noteOn itself must deliver the three waiting
    // changes before it reports its own.
    EXPECT_EQ (recorder.calls, (std::vector<std::string> { "on 1:60", "on 2:61", "off 1:60", "on 3:62" }));
    EXPECT_TRUE (checker.allOnMessageThread);

    // More changes than the hand-over holds: the listeners still end with the true keys.
    struct KeyView : tessel::MidiKeyboardState::Listener
    {
        std::array<bool, 128> down {};
        void handleNoteOn (tessel::MidiKeyboardState*, int, int note, float) override { down[(size_t) note] = true; }
        void handleNoteOff (tessel::MidiKeyboardState*, int, int note, float) override { down[(size_t) note] = false; }
    } view;
    state.addListener (&view);

    juce::MidiBuffer flood;
    for (int i = 0; i < 700; ++i)
    {
        flood.addEvent (juce::MidiMessage::noteOn (4, i % 128, (juce::uint8) 90), i);
        flood.addEvent (juce::MidiMessage::noteOff (4, i % 128), i);
    }
    // The 700 pairs make 1400 changes and leave each key up. This last note-on makes the true
    // state differ from the view's initial all-up state, so the wait below can't succeed before
    // something has been delivered.
    flood.addEvent (juce::MidiMessage::noteOn (4, 70, (juce::uint8) 90), 800);
    runBlockOnAnotherThread (flood);
    EXPECT_TRUE (tessel::test::pumpUntil ([&]
    {
        for (int note = 0; note < 128; ++note)
            if (view.down[(size_t) note] != state.isNoteOn (4, note))
                return false;
        return true;
    }));
    EXPECT_TRUE (view.down[70]);
    // view and checker are locals that die before TearDown runs, so they have to be unregistered
    // here.
    state.removeListener (&view);
    state.removeListener (&checker);
}
