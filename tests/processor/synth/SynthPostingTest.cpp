// The routing table, the synth's event posting, rows chosen by thread and the hand-off of
// foreign threads, and the tempo handling of the routed tempo codes.

#include "engine/events/EventCodes.h"
#include "processor/synth/RoutingTable.h"
#include "model/parameters/MacroProcessorParameter.h"
#include "tests/processor/synth/SynthRig.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace EventCode = tessel::EventCode;
namespace ParamIndex = tessel::ParamIndex;
namespace Routing = tessel::Routing;
using tessel::SynthQueues;

using tessel::test::Posted;
using tessel::test::SynthRig;

namespace
{
// Takes the queue as a pointer to member, so a test names it without fetching the struct first.
// Reading removes the events: a second call for the same queue returns just what was posted in
// between.
std::vector<Posted> drain (SynthRig& rig, ControlCue<VoiceEvent> SynthQueues::*queue)
{
    return SynthRig::drain (rig.synth.getQueues().*queue);
}

// Which queues hold something, as a flag set like the routing table's.
int queuesHolding (SynthRig& rig)
{
    auto& q = rig.synth.getQueues();
    const auto holds = [] (ControlCue<VoiceEvent>& queue) { return ! SynthRig::drain (queue).empty(); };
    // The note queue gets 0x40, a bit that no flag value expected in this file uses, so an event
    // that strays there shows up as a mismatch. Checking a queue also drains it, which leaves all
    // five empty for the next case.
    return (holds (q.amplifierQueue) ? Routing::Amplifier : 0) | (holds (q.parameterQueue) ? Routing::Parameter : 0)
         | (holds (q.keyboardQueue) ? Routing::Keyboard : 0) | (holds (q.effectsQueue) ? Routing::Effects : 0)
         | (holds (q.noteQueue) ? 0x40 : 0);
}
}

TEST (RoutingTable, EveryParameterOnceAnd198Codes)
{
    // A multiset keeps duplicates, so two ranges that overlap show up as a count of 2 below.
    std::multiset<int> codes;
    for (const auto& range : Routing::ranges)
        for (int code = range.first; code <= range.last; ++code)
            codes.insert (code);

    // The size counts repeats too. Together with the count of 1 for each code in the last loop it
    // proves 198 different codes.
    EXPECT_EQ (codes.size(), 198u);
    for (int index = 0; index < ParamIndex::NumIndexed; ++index)
        EXPECT_EQ (codes.count (index), 1u) << index;
    for (int code : codes)
        EXPECT_EQ (codes.count (code), 1u) << code;

    int routed = 0;
    for (int code = 0; code < Routing::tableSize; ++code)
        routed += Routing::table[static_cast<std::size_t> (code)] != 0 ? 1 : 0;
    EXPECT_EQ (routed, 198);

    // Known values for single codes, with flags added together: 0xD is 0x8 + 0x4 + 0x1. The -1 is
    // no valid index, so flagsOf has to answer 0 for it without reading the table.
    const std::pair<int, int> golden[] = {
        { 0, 0x4 }, { 8, 0x10 }, { 17, 0x8 }, { 18, 0x2 }, { 20, 0xD }, { 25, 0x5 }, { 45, 0x10 }, { 100, 0xD },
        { 164, 0xC }, { 179, 0x2 }, { 184, 0x4 }, { 200, 0 }, { 215, 0x4 }, { 670, 0 }, { 675, 0x8 }, { 676, 0x4 },
        { 678, 0 }, { 684, 0x8 }, { 685, 0x8 }, { 819, 0x20 }, { 822, 0x20 }, { 823, 0 }, { -1, 0 },
    };
    for (const auto& [code, flags] : golden)
        EXPECT_EQ (Routing::flagsOf (code), flags) << code;
}

TEST (SynthPosting, FlagsChooseTheQueues)
{
    SynthRig rig;
    rig.drainAll();

    struct Case
    {
        int code;
        int queues;
    };
    // Function's 0xD is the amplifier (0x1), parameter (0x4) and keyboard (0x8) queues. The cases
    // with 0 must leave all five queues empty: Tempo, a code without flags, codes outside the
    // routed ones and a MIDI note code.
    for (const auto& c : { Case { ParamIndex::Function, 0xD }, Case { ParamIndex::Tempo, 0 }, Case { ParamIndex::FilterQ, 0x4 },
                           Case { ParamIndex::Volume, 0x10 }, Case { ParamIndex::AmpAttack, 0x5 }, Case { EventCode::PatchLoading, 0x8 },
                           Case { 200, 0 }, Case { -5, 0 }, Case { 823, 0 }, Case { EventCode::midiNote (0, 60), 0 } })
    {
        rig.synth.postEvent (MessageThreadRow, c.code, ParameterValue (1), 0);
        EXPECT_EQ (queuesHolding (rig), c.queues) << c.code;
    }

    // Function reaches each of its three queues once, with its value and time.
    rig.synth.postEvent (MessageThreadRow, ParamIndex::Function, ParameterValue (3), 17);
    EXPECT_EQ (drain (rig, &SynthQueues::amplifierQueue), (std::vector<Posted> { { 20, 3, 17 } }));
    EXPECT_EQ (drain (rig, &SynthQueues::keyboardQueue), (std::vector<Posted> { { 20, 3, 17 } }));
    EXPECT_EQ (drain (rig, &SynthQueues::parameterQueue), (std::vector<Posted> { { 20, 3, 0 } }));   // sub-block 0

    // A screen note becomes a note of channel 0 with its signed velocity.
    rig.synth.postEvent (MessageThreadRow, EventCode::ScreenNote, ParameterValue ((64 << 8) | 0xC0), 0);
    // The value packs the note in the upper byte and the velocity in the lower: 64 << 8 is note
    // 64, and 0xC0 = 192 read as a signed byte is 192 - 256 = -64.
    EXPECT_EQ (drain (rig, &SynthQueues::keyboardQueue), (std::vector<Posted> { { 0x10000 + 64, -64, 0 } }));
}

TEST (SynthPosting, ParameterTimesCountSubBlocksFromThePhase)
{
    SynthRig rig;
    rig.synth.prepareToPlay (48000.0f, 512);
    // A block of 30 samples ends inside a sub-block, so the next one starts off its boundary and
    // the phase matters for the times below.
    rig.block (30);
    ASSERT_EQ (rig.synth.getSubBlockPhase(), 30);
    rig.drainAll();

    // The expected numbers are (time + 30) / 32 rounded down: 40 gives 70 / 32 = 2, time 1 gives
    // 31 / 32 = 0, time 2 just reaches 32 / 32 = 1, and 511 gives 541 / 32 = 16.
    for (const auto& [time, subBlock] : { std::pair { 40, 2 }, std::pair { 0, 0 }, std::pair { 1, 0 }, std::pair { 2, 1 }, std::pair { 511, 16 } })
    {
        rig.synth.postEvent (MessageThreadRow, ParamIndex::LFO1Rate, ParameterValue (0.5f), time);
        const auto posted = drain (rig, &SynthQueues::parameterQueue);
        ASSERT_EQ (posted.size(), 1u);
        EXPECT_EQ (posted[0].time, subBlock) << time;
    }
}

TEST (SynthPosting, RowsFollowTheThread)
{
    SynthRig rig;
    rig.synth.prepareToPlay (48000.0f, 64);
    rig.drainAll();
    auto& queue = rig.synth.getQueues().parameterQueue;
    auto& q = rig.get ("FilterQ");

    // The message thread: row 1.
    q.setValueNotifyingHost (0.25f);
    EXPECT_EQ (queue.unreadCount (MessageThreadRow), 1);
    EXPECT_EQ (rig.synth.rowForCallingThread(), MessageThreadRow);
    rig.drainAll();

    // A host thread of its own: nothing reaches a row until the next block start, which
    // serves it on row 0.
    std::vector<float> expected;
    // Both threads below append to expected without a lock. The join of the first before the
    // second starts gives them an order.
    std::thread automation ([&] {
        EXPECT_EQ (rig.synth.rowForCallingThread(), ForeignThreadRow);
        for (int i = 1; i <= 3; ++i)
        {
            q.setValueNotifyingHost (0.1f * (float) i);
            expected.push_back (q.getEngineValue().f);
        }
        rig.get ("ModWheelInput").setValueNotifyingHost (1.0f);
    });
    automation.join();
    EXPECT_EQ (queue.unreadCount (AudioThreadRow) + queue.unreadCount (MessageThreadRow), 0);

    std::thread audio ([&] {
        // The thread that makes this call is taken for the audio thread from here on, and the call
        // moves the waiting foreign events into row 0 before it returns: three for FilterQ, one
        // for the mod wheel in the keyboard queue.
        rig.synth.setPlayHead (nullptr);
        EXPECT_EQ (rig.synth.rowForCallingThread(), AudioThreadRow);
        EXPECT_EQ (queue.unreadCount (AudioThreadRow), 3);
        EXPECT_EQ (rig.synth.getQueues().keyboardQueue.unreadCount (AudioThreadRow), 1);
        q.setValueNotifyingHost (0.9f);   // automation inside the block: row 0 too
        expected.push_back (q.getEngineValue().f);
        EXPECT_EQ (queue.unreadCount (AudioThreadRow), 4);
    });
    audio.join();

    std::vector<float> values;
    // Popped by hand because drain keeps the integer view of a value and the comparison needs the
    // floats. The order must be the three handed-off values first, then the one set inside the
    // block.
    queue.prepareToRead();
    for (auto e = queue.pop(); ! e.isEmpty(); e = queue.pop())
        values.push_back (e.value.f);
    EXPECT_EQ (values, expected);
    EXPECT_EQ (drain (rig, &SynthQueues::keyboardQueue), (std::vector<Posted> { { EventCode::ModWheel, 127, 0 } }));
}

TEST (SynthPosting, AFullHandOffDropsTheNewestAndCountsThem)
{
    SynthRig rig;
    rig.drainAll();
    // Ten more posts than the hand-off holds, with no block start in between to empty it, so
    // exactly ten are refused.
    const int posts = static_cast<int> (ZentrovaSynth::handOffCapacity) + 10;

    std::thread automation ([&] {
        for (int i = 0; i < posts; ++i)
            rig.synth.postEvent (ForeignThreadRow, ParamIndex::Volume, ParameterValue (i), i % 64);
    });
    automation.join();
    EXPECT_EQ (rig.synth.getHandOffDropCount(), 10);

    // A block start takes a share; the rest waits for the next ones, in order.
    std::vector<int> served;
    for (int block = 0; block < 5; ++block)
    {
        rig.synth.setPlayHead (nullptr);
        for (const auto& e : drain (rig, &SynthQueues::effectsQueue))
            served.push_back (e.value);
    }
    ASSERT_EQ (served.size(), ZentrovaSynth::handOffCapacity);
    // Value i at place i shows both the order and that the ten lost posts were the last ones.
    for (int i = 0; i < static_cast<int> (served.size()); ++i)
        ASSERT_EQ (served[static_cast<std::size_t> (i)], i);
}

TEST (SynthPosting, AutomationDroppedByAFullHandOffStillReachesTheEngine)
{
    // A host thread outruns the hand-off; its newest values are the ones dropped. Blocks
    // that take the backlog over must still end with the parameter's present value.
    SynthRig rig;
    rig.drainAll();
    auto& q = rig.get ("FilterQ");
    const int posts = static_cast<int> (ZentrovaSynth::handOffCapacity) + 500;

    std::thread automation ([&] {
        for (int i = 1; i <= posts; ++i)
            q.setValueNotifyingHost (static_cast<float> (i) / static_cast<float> (posts));
    });
    automation.join();
    ASSERT_GT (rig.synth.getHandOffDropCount(), 0);

    // Stays -1 when no FilterQ event arrives; read as float bits that is a NaN, so it cannot equal
    // the engine value by chance.
    int delivered = -1;
    auto& queue = rig.synth.getQueues().parameterQueue;
    for (int block = 0; block < 6; ++block)
    {
        rig.synth.setPlayHead (nullptr);
        queue.prepareToRead();
        rig.synth.resyncAfterDrops();   // as the render does, before the engine reads
        for (auto e = queue.pop(); ! e.isEmpty(); e = queue.pop())
            if (e.code == ParamIndex::FilterQ)
                delivered = e.value.i;
    }
    EXPECT_EQ (delivered, q.getEngineValue().i);
    EXPECT_EQ (q.getValue(), 1.0f);
}

TEST (SynthPosting, AMacroPostsEveryTargetWithItsModulatedValue)
{
    SynthRig rig;
    auto& macro = rig.get<Zen_MacroProcessorParameter> ("macro1");
    rig.get ("FilterDrive").setValueNotifyingHost (0.3f);
    rig.get ("Volume").setValueNotifyingHost (0.5f);
    macro.addMapping ("FilterDrive");
    macro.setMappingAmount ("FilterDrive", 0.4f);
    macro.addMapping ("Volume");
    macro.setMappingAmount ("Volume", -0.25f);
    rig.drainAll();

    rig.synth.postEvent (MessageThreadRow, EventCode::Macro1, ParameterValue (0.5f), 9);

    const auto filter = drain (rig, &SynthQueues::parameterQueue);
    ASSERT_EQ (filter.size(), 1u);
    EXPECT_EQ (filter[0].code, ParamIndex::FilterDrive);
    // Posted keeps the value as an int, so it goes through ParameterValue to get the float with
    // the same bits back.
    EXPECT_FLOAT_EQ (ParameterValue (filter[0].value).f, 0.5f);   // 0.3 + 0.5 x 0.4

    const auto volume = drain (rig, &SynthQueues::effectsQueue);
    ASSERT_EQ (volume.size(), 1u);
    EXPECT_EQ (volume[0].code, ParamIndex::Volume);
    EXPECT_EQ (volume[0].time, 9);
    EXPECT_EQ (ParameterValue (volume[0].value).f, rig.get ("Volume").getEngineValue().f);
    EXPECT_FLOAT_EQ (rig.get ("Volume").getModulatedValue(), 0.375f);
    EXPECT_EQ (drain (rig, &SynthQueues::keyboardQueue), std::vector<Posted> {});   // the macro code itself is not queued
}

TEST (SynthPosting, TempoCodesSetTheClocksFromTheirRowsSide)
{
    SynthRig rig;
    rig.synth.prepareToPlay (48000.0f, 512);
    auto& tempo = rig.synth.getTempo();
    auto& envelopeClock = tempo.getClock (0);
    auto& arpClock = tempo.getClock (1);

    // Message thread: the pending copies, taken over at the next block start.
    rig.synth.postEvent (MessageThreadRow, ParamIndex::Tempo, ParameterValue (140.9f), 0);
    rig.synth.postEvent (MessageThreadRow, ParamIndex::GateTime, ParameterValue (25), 0);
    // The argument picks the copy: true reads the pending one, false the live one. 140.9 is cut to
    // 140 there, while the live tempo stays at 120 until the block start below.
    EXPECT_EQ (envelopeClock.getTempo (true), 140);
    EXPECT_EQ (envelopeClock.getTempo (false), 120);
    EXPECT_FLOAT_EQ (arpClock.getGateRatio (true), 0.25f);
    EXPECT_EQ (rig.synth.getEffects().getEcho().getTempo(), 140);
    rig.synth.setPlayHead (nullptr);
    EXPECT_EQ (arpClock.getTempo (false), 140);

    // The audio thread's row: the live values at once.
    std::thread audio ([&] {
        rig.synth.setPlayHead (nullptr);
        rig.synth.postEvent (AudioThreadRow, ParamIndex::Tempo, ParameterValue (2000.0f), 0);
        rig.synth.postEvent (AudioThreadRow, ParamIndex::EnvRepeatRate, ParameterValue (8), 0);
    });
    audio.join();
    // 2000 is limited to 768, and a repeat rate of 8 gives the envelope clock a factor of 1 / 8.
    // The arp clock's factor must not move with it.
    EXPECT_EQ (envelopeClock.getTempo (false), 768);
    EXPECT_EQ (rig.synth.getEffects().getEcho().getTempo(), 768);
    EXPECT_FLOAT_EQ (envelopeClock.getRateFactor(), 1.0f / 8.0f);
    EXPECT_EQ (arpClock.getRateFactor(), 0.0f);

    // External: synced at once; both clocks take the tempo in force.
    rig.synth.postEvent (MessageThreadRow, ParamIndex::TempoExternal, ParameterValue (1), 0);
    EXPECT_TRUE (tempo.isSynced());
    EXPECT_EQ (arpClock.getTempoSource (true), SyncableClock::External);

    // An LFO sync choice reaches its sync element as well as the engine.
    rig.synth.postEvent (MessageThreadRow, ParamIndex::LFO2Sync, ParameterValue (3), 0);
    // LFO2 is element 1, counted from 0; element 0 must keep its mode, which shows that the choice
    // did not reach the other LFO.
    EXPECT_EQ (tempo.getLfoSync (1).getSyncMode (true), SyncableLfo::Midi);
    EXPECT_EQ (tempo.getLfoSync (0).getSyncMode (true), SyncableLfo::Free);
}

TEST (SynthPosting, ClockGatesOfTheTempoParametersReachTheKeyboard)
{
    // 64 steps per bar at 768 bpm and 48 kHz: a step of 4 / 64 beats = 234 samples, the
    // gate open for half of it.
    SynthRig rig;
    rig.synth.prepareToPlay (48000.0f, 512);
    rig.get ("Tempo").setValueNotifyingHost (1.0f);
    rig.get ("EnvRepeatRate").setValueNotifyingHost (1.0f);
    ASSERT_EQ (rig.get ("EnvRepeatRate").getEngineValue().i, 64);
    ASSERT_EQ (rig.get ("Tempo").getEngineValue().f, 768.0f);
    // Drops the events of the two settings themselves, so that the list below holds clock gates
    // alone.
    rig.drainAll();

    rig.synth.setPlayHead (nullptr);
    rig.synth.getTempo().processUpTo (512);
    // At 768 bpm a beat is 60 / 768 x 48000 = 3750 samples, so a step is 3750 x 4 / 64 = 234.375
    // and the gate stays open for 117.19. On at 234, off at 351.56 cut to 351, on at 468.75 cut to
    // 468; the next off, near 586, lies past the 512 samples processed.
    EXPECT_EQ (drain (rig, &SynthQueues::keyboardQueue),
               (std::vector<Posted> { { EventCode::ClockGateOn, 0, 234 }, { EventCode::ClockGateOff, 0, 351 },
                                      { EventCode::ClockGateOn, 0, 468 } }));
}

TEST (SynthPosting, AMacroAutomatedFromAHostThreadIsAppliedThereAndServedAtTheNextBlock)
{
    SynthRig rig;
    auto& macro = rig.get<Zen_MacroProcessorParameter> ("macro1");
    rig.get ("FilterDrive").setValueNotifyingHost (0.3f);
    macro.addMapping ("FilterDrive");
    macro.setMappingAmount ("FilterDrive", 0.4f);
    rig.drainAll();

    std::thread automation ([&macro] { macro.setValueNotifyingHost (1.0f); });
    automation.join();
    // 0.3 + 1.0 x 0.4 = 0.7, already in place through the host thread's own call; just the event
    // for the engine waits for the block start.
    EXPECT_FLOAT_EQ (rig.get ("FilterDrive").getModulatedValue(), 0.7f);

    auto& queue = rig.synth.getQueues().parameterQueue;
    EXPECT_EQ (queue.unreadCount (AudioThreadRow) + queue.unreadCount (MessageThreadRow), 0);
    rig.synth.setPlayHead (nullptr);
    ASSERT_EQ (queue.unreadCount (AudioThreadRow), 1);
    queue.prepareToRead();
    const auto event = queue.pop();
    EXPECT_EQ (event.code, ParamIndex::FilterDrive);
    EXPECT_FLOAT_EQ (event.value.f, 0.7f);
}
