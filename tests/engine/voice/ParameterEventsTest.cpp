/*
 * Checks how queued events turn into the engine's integer and float settings, and when they do so.
 * A test queues events on a rig, renders, then reads the voice's state back through its getters.
 * Nothing is read between queueing and rendering, because the events are applied while a block is
 * processed. A render of 32 samples is one sub-block, so the number of render calls also measures
 * how fast a smoothed value moves. State carries over from one render to the next, so the order of
 * steps inside a test matters.
 */
#include "testkit/VoiceEngineRig.h"

#include <gtest/gtest.h>

#include <functional>

// The engine's event codes, parameter indexes and records, and the voice rig.
using namespace tessel;
using tessel::test::VoiceEngineRig;

// Sends one event per case and compares the stored value exactly, so the table also pins down
// rounding. Pulse width 99 gives 99 * 1024 / 100 = 1013.76 and is stored as 1013, cut off, while
// filter Q 0.5 gives 127.5 and is stored as 128, rounded.
TEST (ParameterEvents, ConversionTable)
{
    using namespace ParamIndex;
    struct Case
    {
        const char* what;
        int code;
        ParameterValue value;
        // Settings of different types are all read as long. Fractional ones are scaled first so
        // that the cast keeps their digits: a glide spread of 0.065 becomes 65.5 after the added
        // half, then 65.
        std::function<long (const Voice&)> read;
        long expected;
    };
    const auto pw1 = [] (const Voice& v) { return (long) v.getOscillatorSettings().pulseWidth1Scaled; };
    // Times count sub-blocks: 48000 / 32 = 1500 in a second. An attack of 1 s is 16777216 / 1500 =
    // 11184.8, kept as 11184, and a glide of 1 s is 786432 / 1500 = 524.3, kept as 524. 786432 is
    // one octave at 65536 a semitone, so master octave -2 is stored as eight octaves. Detune uses
    // 655 a cent: 33.3 * 655 = 21811.5, kept as 21811.
    const Case cases[] = {
        { "filter Q 0.5", FilterQ, 0.5f, [] (const Voice& v) { return (long) v.getSmoothing().resonanceTarget; }, 128 },
        { "pulse width 50", PulseWidth1, 50, pw1, 512 },
        { "pulse width 99", PulseWidth1, 99, pw1, 1013 },
        { "pulse width 100", PulseWidth1, 100, pw1, 1024 },
        { "master octave -2", MasterOctave, -2, [] (const Voice& v) { return (long) v.getOscillatorSettings().octaveOffset; }, 6291456 },
        { "attack 1 s", AmpAttack, 1.0f, [] (const Voice& v) { return (long) v.getEnvelopeSettings (0).attackRate; }, 11184 },
        { "filter release 1 s", FilterRelease, 1.0f, [] (const Voice& v) { return (long) v.getEnvelopeSettings (1).releaseRate; }, 11184 },
        { "filter delay 1 s", FilterDelay, 1.0f, [] (const Voice& v) { return (long) v.getEnvelopeSettings (1).delay; }, 1500 },
        { "glide 1 s", GlideTime, 1.0f, [] (const Voice& v) { return (long) v.getModulation().glideRate; }, 524 },
        { "glide below 0.01 s", GlideTime, 0.005f, [] (const Voice& v) { return (long) v.getModulation().glideRate; }, 0xFF0000 },
        { "glide type Norm-Fixd", GlideType, 3, [] (const Voice& v) { return (long) v.getModulation().glideMode; }, 4 },
        { "amp sustain half", AmpSustain, 0.5f, [] (const Voice& v) { return (long) v.getEnvelopeSettings (0).sustain; }, 8388608 },
        { "filter sustain 50", FilterSustain, 50.0f, [] (const Voice& v) { return (long) v.getEnvelopeSettings (1).sustain; }, 8388608 },
        { "osc 2 detune 10 cents", Osc2Detune, 10, [] (const Voice& v) { return (long) v.getOscillatorSettings().osc2Detune; }, 6550 },
        { "unison detune 33.3", UnisonDetune, 33.3f, [] (const Voice& v) { return (long) v.getOscillatorSettings().unisonDetune; }, 21811 },
        { "LFO to pitch 3", LFOtoPitch, 3.0f, [] (const Voice& v) { return (long) v.getOscillatorSettings().lfoToPitch; }, 48 },
        { "LFO to pitch source 75", LFOtoPitchSource, 75, [] (const Voice& v) { return (long) v.getOscillatorSettings().lfoToPitchMix; }, 3 },
        { "glide spread Wild", GlideSpread, 2, [] (const Voice& v) { return (long) (v.getModulation().glideSpread * 1000.0f + 0.5f); }, 65 },
        { "bend range up 2", BendRangeUp, 2, [] (const Voice& v) { return (long) v.getBendRangeUp(); }, 512 },
        { "matrix: velocity Q", VelocityFilterQAmount, 0.5f, [] (const Voice& v) { return (long) (v.getModulation().matrix[ModDestination::filterQ][ModSource::velocity] * 10.0f); }, 5 },
        { "matrix: wheel aux", ModWheelAuxAmount, -1.0f, [] (const Voice& v) { return (long) v.getModulation().matrix[ModDestination::aux][ModSource::modWheel]; }, -1 },
        { "matrix: aftertouch LFO 2 rate", AftertouchLFO2Rate, 1.0f, [] (const Voice& v) { return (long) v.getModulation().matrix[ModDestination::lfo2Rate][ModSource::aftertouch]; }, 1 },
    };

    for (const auto& c : cases)
    {
        // A new engine for each case keeps one case's setting from reaching the next.
        VoiceEngineRig rig;
        rig.parameterEvent (c.code, c.value);
        rig.render (32);
        EXPECT_EQ (c.read (*rig.voice), c.expected) << c.what;
    }
}

// The amount must be scaled again when only the destination changes: 0.5 is sent once and becomes
// 56, 50 and then 127.5 rounded to 128.
TEST (ParameterEvents, AuxAmountsFollowTheDestinationScale)
{
    VoiceEngineRig rig;
    rig.parameterEvent (ParamIndex::AuxModAmount, 0.5f);
    rig.parameterEvent (ParamIndex::AuxModDestination, 1);   // oscillator 2 pitch: 112
    rig.render (32);
    EXPECT_EQ (rig.voice->getAux().amountScaled, 56);
    EXPECT_TRUE (rig.voice->getAux().relative);
    rig.parameterEvent (ParamIndex::AuxModDestination, 7);   // oscillator mix: 100
    rig.render (32);
    EXPECT_EQ (rig.voice->getAux().amountScaled, 50);
    rig.parameterEvent (ParamIndex::AuxModDestination, 5);   // others: 255
    rig.render (32);
    EXPECT_EQ (rig.voice->getAux().amountScaled, 128);
    EXPECT_FALSE (rig.voice->getAux().relative);
}

TEST (ParameterEvents, FilterKnobsMoveOneStepAtATime)
{
    VoiceEngineRig rig;
    rig.parameterEvent (ParamIndex::FilterFreq, 0.0f);
    rig.parameterEvent (ParamIndex::FilterQ, 0.0f);
    // The cutoff needs up to 255 * 4 = 1020 sub-blocks to come down from fully open, so 1100
    // leaves some room. The step counts below hold only from a start at 0.
    for (int i = 0; i < 1100; ++i)
        rig.render (32);
    auto& knobs = rig.voice->getFilterBank().parameters;
    ASSERT_EQ (knobs.frequency, 0);
    ASSERT_EQ (knobs.resonance, 0);

    rig.parameterEvent (ParamIndex::FilterFreq, 1.0f);
    rig.parameterEvent (ParamIndex::FilterQ, 0.5f);
    // -1 means not reached yet, and it fails the lower bounds below if a knob never arrives.
    int cutoffDone = -1, resonanceDone = -1;
    for (int i = 1; i <= 1100; ++i)
    {
        const int before = knobs.frequency;
        rig.render (32);   // one sub-block
        EXPECT_LE (knobs.frequency - before, 1);
        if (cutoffDone < 0 && knobs.frequency == 255)
            cutoffDone = i;
        if (resonanceDone < 0 && knobs.resonance == 128)
            resonanceDone = i;
    }
    // The lower bound is for a first step in the first sub-block: 254 * 4 + 1 = 1017. The upper
    // one is for a first step in the fourth: 255 * 4 = 1020. Resonance works alike, with 127 * 2 +
    // 1 = 255 and 128 * 2 = 256.
    EXPECT_GE (cutoffDone, 1017);   // 255 steps, one every fourth sub-block
    EXPECT_LE (cutoffDone, 1020);
    EXPECT_GE (resonanceDone, 255);   // 128 steps, one every second sub-block
    EXPECT_LE (resonanceDone, 256);
    EXPECT_EQ (rig.voice->getSmoothing().flags, 0);
}

// A new engine, and one just reset, has nothing to glide from: the knobs take what its
// first block brings at once; after that they step again.
TEST (ParameterEvents, FilterKnobsStartAtTheirTargetsAfterConstructionAndReset)
{
    VoiceEngineRig rig;   // its first block brings the initial patch, cutoff fully open
    auto& knobs = rig.voice->getFilterBank().parameters;
    EXPECT_EQ (knobs.frequency, 255);

    rig.parameterEvent (ParamIndex::FilterFreq, 0.0f);
    rig.render (32);
    EXPECT_EQ (knobs.frequency, 254);

    // No render may come between the reset and the event, or that block would be the first one and
    // the cutoff would step from 254 instead of landing on 128.
    rig.voice->reset();
    rig.parameterEvent (ParamIndex::FilterFreq, 0.5f);
    rig.render (32);
    EXPECT_EQ (knobs.frequency, 128);
}

TEST (ParameterEvents, FirstFilterTypeAlwaysRegisters)
{
    // The voice is driven without the rig, whose first block would already have brought a filter
    // type.
    Voice voice (nullptr);
    voice.setSampleRate (48000.0f);
    voice.prepare (64);
    voice.reset();
    SynthQueues queues;
    queues.parameterQueue.push (AudioThreadRow, VoiceEvent (ParamIndex::FilterType, 0, 0));
    queues.prepareToRead();
    NoteSlotStatus status;
    NoteSlotLevels levels;
    std::vector<float> out (256);
    voice.process (queues, nullptr, out.data(), 64, 0, &status, &levels);

    const auto& bank = voice.getFilterBank();
    EXPECT_EQ (bank.parameters.filterType, 0);
    ASSERT_EQ (bank.typeSegmentCount(), 2);
    // A starting type outside 0 to 8 makes even type 0 count as a change. The segment ends at
    // sub-block 0, so it covers no audio, and the second one spans the whole block.
    EXPECT_EQ (bank.typeSegment (0).filterType, 9);   // the type before: none of the nine
    EXPECT_EQ (bank.typeSegment (0).endSubBlock, 0);
    EXPECT_EQ (bank.typeSegment (1).filterType, 0);
    EXPECT_EQ (bank.typeSegment (1).endSubBlock, 2);
}

TEST (ParameterEvents, EventsBeyondTheBlockTakeEffectAtItsEnd)
{
    VoiceEngineRig rig;
    rig.parameterEvent (ParamIndex::Osc2Waveform, 4, 1);
    rig.parameterEvent (ParamIndex::Osc2Waveform, 3, 1);    // the later value of a sub-block wins
    rig.parameterEvent (ParamIndex::PulseWidth2, 99, 7);    // a 64-sample block has two sub-blocks
    rig.render (64);
    const auto& o = rig.voice->getOscillatorSettings();
    EXPECT_EQ (o.pulseWidth2Scaled, 1013);
    EXPECT_EQ (o.osc2Type, 3);
    // The split at sub-block 1 makes the two segments. The late pulse width event adds no third
    // one.
    ASSERT_EQ (o.segmentCount, 2);
    EXPECT_EQ (o.segments[0].endSubBlock, 1);
    EXPECT_EQ (o.segments[1].osc2Type, 3);
}

TEST (ParameterEvents, PitchBendReachesItsSlotOrAllSlots)
{
    VoiceEngineRig rig;
    rig.parameterEvent (ParamIndex::BendRangeUp, 2);
    rig.parameterEvent (ParamIndex::BendRangeDown, 12);
    rig.noteEvent (EventCode::VoicesPerNote, 0);   // Duo: the bend stays per slot
    rig.render (32);
    ASSERT_FALSE (rig.voice->getModulation().globalBend);

    // The slot sits above bit 16 and the bend in the low 16 bits. Half of 16384 with a range of 2
    // gives 8192 * 512 / 64 = 65536, one semitone.
    rig.parameterEvent (EventCode::VoicePitchBend, (3 << 16) | 8192);
    rig.render (32);
    EXPECT_EQ (rig.voice->getNoteControl (3).sources[NoteControl::targetBend], (8192 * 512) >> 6);
    EXPECT_EQ (rig.voice->getNoteControl (0).sources[NoteControl::targetBend], 0);

    // A new upward range re-targets the slots bent upward at once.
    rig.parameterEvent (ParamIndex::BendRangeUp, 1);
    rig.render (32);
    EXPECT_EQ (rig.voice->getNoteControl (3).sources[NoteControl::targetBend], (8192 * 256) >> 6);

    rig.noteEvent (EventCode::VoicesPerNote, 1);   // any count but 0: every slot bends
    rig.render (32);
    // The mask keeps the negative bend within 16 bits, as 61440, and the engine must read it back
    // as -4096. Downward bends use their own range: -4096 * 3072 / 64 = -196608, three semitones
    // down.
    rig.parameterEvent (ParamIndex::PitchBend, -4096 & 0xFFFF);
    rig.render (32);
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ (rig.voice->getNoteControl (s).sources[NoteControl::targetBend], (-4096 * 3072) >> 6) << s;
}

TEST (ParameterEvents, BendGlidesByAThirtySecondOrAtLeastTheMinimumStep)
{
    VoiceEngineRig rig;
    rig.parameterEvent (ParamIndex::BendRangeUp, 12);
    rig.parameterEvent (ParamIndex::PitchBend, 16384);   // an octave: 786432
    rig.render (32);
    const auto& slot = rig.voice->getNoteControl (0);
    ASSERT_EQ (slot.sources[NoteControl::targetBend], 786432);
    EXPECT_EQ (slot.bend, 786432 >> 5);   // 24576 in the first sub-block

    int subBlocks = 1;
    // The bend has to land exactly on its target. Steps of a thirty-second of the remaining
    // distance alone would shrink to nothing before that, hence the minimum step. The limit of
    // 1000 ends the loop if it never lands.
    while (slot.bend != 786432 && subBlocks < 1000)
        rig.render (32), ++subBlocks;
    EXPECT_LT (subBlocks, 300);
    EXPECT_EQ (slot.sources[NoteControl::bendChanged], 1);
    rig.render (32);
    EXPECT_EQ (slot.sources[NoteControl::bendChanged], 0);   // cleared one sub-block after arriving
}

TEST (ParameterEvents, PortamentoPedalSwitchesTheGlideUntilAReset)
{
    VoiceEngineRig rig;
    rig.parameterEvent (ParamIndex::GlideTime, 1.0f);
    rig.render (32);
    EXPECT_EQ (rig.voice->getModulation().effectiveGlideRate, 524);

    rig.noteEvent (EventCode::PortamentoPedal, 0);   // off: the pitch jumps
    rig.render (32);
    EXPECT_EQ (rig.voice->getModulation().effectiveGlideRate, 0xFF0000);
    rig.parameterEvent (ParamIndex::GlideTime, 2.0f);   // a new time while off: still a jump
    rig.render (32);
    // The new time is still stored, 786432 / 3000 = 262.1 kept as 262, while the effective rate
    // stays at the jump value.
    EXPECT_EQ (rig.voice->getModulation().glideRate, 262);
    EXPECT_EQ (rig.voice->getModulation().effectiveGlideRate, 0xFF0000);

    rig.voice->reset();   // the switch on again, with the glide it stands for
    EXPECT_EQ (rig.voice->getModulation().glideSwitch, 1);
    // Read without a render in between, so reset itself has to restore the effective rate from the
    // stored one.
    EXPECT_EQ (rig.voice->getModulation().effectiveGlideRate, 262);
}
