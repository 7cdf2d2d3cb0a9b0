// One block of the synth: the sub-block phase, the output copy and mono fold, blocks
// longer than prepared, the transport stop and the patch notifications.

#include "engine/events/EventCodes.h"
#include "tests/processor/synth/SynthRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace EventCode = tessel::EventCode;
namespace ParamIndex = tessel::ParamIndex;
using tessel::engineCoreOf;

using tessel::test::Posted;
using tessel::test::SynthRig;

namespace
{
// A host whose transport plays until told otherwise.
struct Transport : juce::AudioPlayHead
{
    // The info is built anew on each call, so a change of the playing flag shows the next time the
    // synth asks.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setBpm (120.0);
        return info;
    }

    bool playing = true;
};
}

// The phase is the running sample count modulo 32, whatever the block sizes: 100 samples leave 4
// (3 x 32 + 4) and the next 100 leave 8. A count restarted per block would read 4 twice.
TEST (SynthBlock, SubBlockPhaseCarriesAcrossOddBlockSizes)
{
    SynthRig rig;
    rig.synth.prepareToPlay (44100.0f, 512);

    rig.block (100);
    EXPECT_EQ (rig.synth.getSubBlockPhase(), 4);
    rig.block (100);
    EXPECT_EQ (rig.synth.getSubBlockPhase(), 8);

    int total = 200;
    // The sizes lie below, on and just beside multiples of 32. The running totals begin 201, 232,
    // 265, giving phases 9, 8, 9, and end at 947, giving 19.
    for (int n : { 1, 31, 33, 7, 511, 64, 97, 3 })
    {
        rig.block (n);
        total += n;
        EXPECT_EQ (rig.synth.getSubBlockPhase(), total & 31) << n;
    }

    // Preparing starts counting again.
    rig.synth.prepareToPlay (44100.0f, 512);
    // The phase stood at 19 before this, so 0 can only come from the preparation.
    EXPECT_EQ (rig.synth.getSubBlockPhase(), 0);
}

TEST (SynthBlock, OutputIsCopiedOrFoldedToMono)
{
    // The samples and their folded sums are exact in binary floating point, which is why the
    // checks below can compare with EXPECT_EQ instead of a tolerance.
    juce::AudioBuffer<float> work (2, 4);
    const auto fillWork = [&work]
    {
        for (int i = 0; i < 4; ++i)
        {
            work.setSample (0, i, 1.0f + (float) i);   // left
            work.setSample (1, i, 0.5f);               // right
        }
    };

    // Mono: left + 0.5 x right, the left channel not halved.
    fillWork();
    // Two samples longer than the work buffer, so that writing at start sample 2 can be told from
    // writing at 0. The first folded sample is 1.0 + 0.5 x 0.5 = 1.25.
    juce::AudioBuffer<float> mono (1, 6);
    mono.clear();
    ZentrovaSynth::copyToOutput (work, mono, 2, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (mono.getSample (0, 2 + i), 1.25f + (float) i);
    // Samples before the start position belong to an earlier part of the block and must stay as
    // they were.
    EXPECT_EQ (mono.getSample (0, 0), 0.0f);

    // Stereo and more: left and right in the first two channels, the rest untouched.
    fillWork();
    juce::AudioBuffer<float> three (3, 4);
    three.clear();
    // A marker value that neither work channel holds, so a stray write to the third channel would
    // show.
    three.setSample (2, 0, 9.0f);
    ZentrovaSynth::copyToOutput (work, three, 0, 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (three.getSample (0, i), 1.0f + (float) i);
        EXPECT_EQ (three.getSample (1, i), 0.5f);
    }
    EXPECT_EQ (three.getSample (2, 0), 9.0f);
}

TEST (SynthBlock, LongerBlocksThanPreparedRenderInPieces)
{
    SynthRig rig;
    // The 300-sample blocks below are more than four times the prepared 64 and no multiple of it,
    // so a short remainder has to be rendered too.
    rig.synth.prepareToPlay (48000.0f, 64);

    for (int channels : { 1, 2 })
    {
        juce::AudioBuffer<float> buffer (channels, 300);
        // The buffer starts full of ones, so a zero magnitude over all 300 samples shows that the
        // whole length was overwritten, not just the first 64.
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, 300);
        juce::MidiBuffer midi;
        rig.block (buffer, midi);
        for (int c = 0; c < channels; ++c)
            EXPECT_EQ (buffer.getMagnitude (c, 0, 300), 0.0f);
    }
    // Both passes use the same synth, so the phase counts 2 x 300 samples: 600 - 18 x 32 = 24.
    // Counting only 64 samples per block would give 0.
    EXPECT_EQ (rig.synth.getSubBlockPhase(), 600 & 31);
}

TEST (SynthBlock, AnUnpreparedSynthRendersSilenceAndKeepsItsEvents)
{
    SynthRig rig;
    // The change is made before the block and leaves one event waiting in the message thread's row
    // of the parameter queue.
    rig.get ("FilterQ").setValueNotifyingHost (0.5f);
    rig.synth.setCurrentPlaybackSampleRate (44100.0);   // the framework's own rate, not a preparation

    juce::AudioBuffer<float> buffer (2, 32);
    // A new buffer is uninitialised; a gain of zero makes JUCE write zeros instead of multiplying,
    // so no leftover value survives.
    buffer.applyGain (0.0f);
    // One non-zero sample makes the silence check mean something: the render has to clear it.
    buffer.setSample (0, 3, 1.0f);
    juce::MidiBuffer midi;
    rig.block (buffer, midi);

    EXPECT_EQ (buffer.getMagnitude (0, 0, 32), 0.0f);
    // The event is still unread, so the change is not lost and remains for a block that can apply
    // it.
    EXPECT_EQ (rig.synth.getQueues().parameterQueue.unreadCount (MessageThreadRow), 1);
}

TEST (SynthBlock, TransportStopEndsNotesUnlessTailsAreAllowed)
{
    for (const bool allowTails : { false, true })
    {
        SynthRig rig;
        rig.userSettings->setProperty ("allowTailOffOnTransportStop", allowTails, nullptr);
        rig.synth.prepareToPlay (48000.0f, 128);
        auto* engine = engineCoreOf (rig.synth.getVoice (0));
        ASSERT_NE (engine, nullptr);
        // Counts the amps that are not idle. A voice in its release still counts, which is how a
        // tail is told from a note cut short.
        const auto sounding = [engine]
        {
            int count = 0;
            for (int v = 0; v < 128; ++v)
                count += engine->getAmpSection().amp (v).getStage() != Amp::idle ? 1 : 0;
            return count;
        };

        Transport transport;
        juce::AudioBuffer<float> note (2, 128);
        juce::MidiBuffer noteOn;
        noteOn.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        rig.block (note, noteOn, &transport);
        // A second block with the transport playing gives the synth a playing state to leave; the
        // stop below is a change from it.
        rig.block (128, &transport);
        ASSERT_GT (sounding(), 0);

        transport.playing = false;
        // The play head and the render are called separately here so the state between them can be
        // checked. The stop already acts in setPlayHead: without tails the amps are idle and an
        // effects reset is requested before any sample is rendered.
        rig.synth.setPlayHead (&transport);
        EXPECT_EQ (sounding() == 0, ! allowTails) << allowTails;
        EXPECT_EQ (rig.synth.getEffects().isResetRequested(), ! allowTails) << allowTails;
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        rig.synth.renderNextBlock (buffer, midi, 0, 128);
        EXPECT_FALSE (rig.synth.getEffects().isResetRequested());   // the effects took the request

        // Stopped stays stopped: a note played now sounds on.
        juce::MidiBuffer again;
        again.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
        again.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 64);
        // The transport still reports stopped, but that is no new change, so the note at sample 64
        // must not be cut. Without tails nothing was sounding before, so a count above 0 comes
        // from this note.
        rig.block (note, again, &transport);
        rig.block (128, nullptr);
        EXPECT_GT (sounding(), 0) << allowTails;
    }
}

TEST (SynthBlock, PatchNotificationsFrameThePatchsEvents)
{
    SynthRig rig;
    auto& patchManager = rig.patchManager();
    auto* engine = engineCoreOf (rig.synth.getVoice (0));
    // Building the rig may post events of its own; they are drained so that the exact comparison
    // below sees just the announcement.
    rig.drainAll();

    rig.synth.patchAboutToChange (patchManager);
    EXPECT_EQ (SynthRig::drain (rig.synth.getQueues().keyboardQueue),
               (std::vector<Posted> { { EventCode::PatchLoading, 1, 0 }, { EventCode::ChordMemoryReload, 0, 0 } }));

    // No reset may be pending beforehand, or the check after patchChanged would pass without it
    // having done anything.
    for (int v = 0; v < 128; ++v)
        ASSERT_FALSE (engine->getVoiceSlot (v).isRampResetPending());
    rig.synth.patchChanged (patchManager);
    const auto keyboard = SynthRig::drain (rig.synth.getQueues().keyboardQueue);
    // Stops the test here when nothing was posted, since back() on an empty vector is undefined.
    ASSERT_FALSE (keyboard.empty());
    EXPECT_EQ (keyboard.back(), (Posted { EventCode::PatchLoading, 0, 0 }));
    EXPECT_TRUE (rig.synth.getEffects().isResetRequested());
    for (int v = 0; v < 128; ++v)   // every voice takes its filter cutoffs at once
        EXPECT_TRUE (engine->getVoiceSlot (v).isRampResetPending()) << v;

    // The dependants for all parameters posted the followers again (FilterSep, the LFO rates).
    std::vector<int> codes;
    // Only the codes are kept: the check is that the followers are present, wherever they stand
    // among the other events.
    for (const auto& e : SynthRig::drain (rig.synth.getQueues().parameterQueue))
        codes.push_back (e.code);
    for (int code : { ParamIndex::LFO1Rate, ParamIndex::LFO2Rate, ParamIndex::FilterSep })
        EXPECT_NE (std::find (codes.begin(), codes.end(), code), codes.end()) << code;
}

TEST (SynthBlock, APatchRestoredFromAHostThreadKeepsItsMarkersInOrder)
{
    // The host's thread announces the patch; the message thread closes it. Both reach the
    // keyboard at the next block start, in that order.
    SynthRig rig;
    auto& patchManager = rig.patchManager();
    rig.drainAll();

    std::thread restore ([&] { rig.synth.patchAboutToChange (patchManager); });
    // Joining first fixes the order: the announcement is complete before the message thread closes
    // the patch.
    restore.join();
    rig.synth.patchChanged (patchManager);
    // The closing marker was not put in the message thread's own row. There it could be read ahead
    // of the opening marker, which came from another thread.
    EXPECT_EQ (rig.synth.getQueues().keyboardQueue.unreadCount (MessageThreadRow), 0);

    // Starting a block hands the held markers to the keyboard queue, so the drain below finds
    // them.
    rig.synth.setPlayHead (nullptr);
    std::vector<Posted> markers;
    // Closing a patch may post other keyboard events, so just the markers are compared, in the
    // order they arrive.
    for (const auto& e : SynthRig::drain (rig.synth.getQueues().keyboardQueue))
        if (e.code == EventCode::PatchLoading || e.code == EventCode::ChordMemoryReload)
            markers.push_back (e);
    EXPECT_EQ (markers, (std::vector<Posted> { { EventCode::PatchLoading, 1, 0 }, { EventCode::ChordMemoryReload, 0, 0 },
                                                { EventCode::PatchLoading, 0, 0 } }));

    // The next patch, all on the message thread, takes row 1 again.
    rig.synth.patchAboutToChange (patchManager);
    rig.synth.patchChanged (patchManager);
    // The queue was drained above, so these are this patch's own three markers, now directly in
    // the message thread's row: the detour lasted for one patch only.
    EXPECT_EQ (rig.synth.getQueues().keyboardQueue.unreadCount (MessageThreadRow), 3);
}
