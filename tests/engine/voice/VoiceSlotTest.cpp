/*
 * Sets knobs and notes on a rig, renders sub-blocks of 32 samples and compares the control values
 * a voice slot writes for its voice with worked-out numbers. Most checks read element 0 of the
 * wiring arrays, found through voiceOfKey; the glide test follows the slot itself from block to
 * block. A note has to be rendered before its voice can be looked up, and the tests render again
 * before they read its controls.
 */
#include "testkit/VoiceEngineRig.h"

#include <gtest/gtest.h>

using tessel::test::VoiceEngineRig;

namespace
{
    // The wiring of the first voice of the slot that plays key.
    const VoiceWiring& voiceOfKey (const VoiceEngineRig& rig, int key, int* voiceIndex = nullptr)
    {
        // Returns the first match among the 16 slots. A slot may name the key without having a
        // voice, hence the count test before items[0]. voiceIndex is written only on success;
        // otherwise the exception fails the test. The reference points into the rig and must not
        // outlive it.
        for (int s = 0; s < 16; ++s)
        {
            const auto& slot = rig.voice->getNoteControl (s);
            if (slot.key == key && slot.voiceList().count > 0)
            {
                const int v = slot.voiceList().items[0]->getIndex();
                if (voiceIndex != nullptr)
                    *voiceIndex = v;
                return rig.voice->getWiring (v);
            }
        }
        throw std::runtime_error ("no slot plays the key");
    }
}

TEST (VoiceSlot, MixerLevelsSplitTheDrive)
{
    struct Case
    {
        int oscMix, noiseMix, ring;
        float osc1, osc2, noise, ringLevel;
    };
    // Drive 40 gives a lone source 0.4. In the last case each oscillator gets 0.3, not half of
    // 0.4, and half ring splits oscillator 2's 0.3 into 0.15 direct and 0.15 ring.
    const Case cases[] = {
        { 0, 0, 0, 0.4f, 0.0f, 0.0f, 0.0f },
        { 100, 0, 0, 0.0f, 0.4f, 0.0f, 0.0f },
        { 100, 0, 2, 0.0f, 0.0f, 0.0f, 0.4f },     // Full ring: oscillator 2's share goes to the ring
        { 0, 100, 0, 0.0f, 0.0f, 0.4f, 0.0f },     // all noise
        { 50, 0, 1, 0.3f, 0.15f, 0.0f, 0.15f },    // Half ring
    };
    for (const auto& c : cases)
    {
        // A new rig for each case, so no level is left over from the one before.
        VoiceEngineRig rig;
        rig.set ("FilterDrive", 40.0f);
        rig.set ("KbdVelToDrive", 0.0f);
        rig.set ("OscMix", (float) c.oscMix);
        rig.set ("NoiseMix", (float) c.noiseMix);
        rig.set ("RingModulation", (float) c.ring);
        rig.render (32);
        rig.noteOn (60);
        rig.render (32);
        rig.render (32);   // the slot sounds: full control computation
        const auto& w = voiceOfKey (rig, 60);
        EXPECT_FLOAT_EQ (w.osc1Level[0], c.osc1) << c.oscMix << "/" << c.noiseMix << "/" << c.ring;
        EXPECT_FLOAT_EQ (w.osc2Level[0], c.osc2) << c.oscMix << "/" << c.noiseMix << "/" << c.ring;
        // EXPECT_FLOAT_EQ leaves practically no room around an expected 0; the absolute tolerance
        // also accepts a tiny rounding residue.
        EXPECT_NEAR (w.noiseLevel[0], c.noise, 1e-7) << c.oscMix << "/" << c.noiseMix << "/" << c.ring;
        EXPECT_FLOAT_EQ (w.ringLevel[0], c.ringLevel) << c.oscMix << "/" << c.noiseMix << "/" << c.ring;
    }
}

TEST (VoiceSlot, PulseWidthIsHeldInsideTheCycle)
{
    VoiceEngineRig rig;
    rig.set ("Osc1Waveform", 3);
    rig.set ("PulseWidth1", 100.0f);   // 1024: a whole cycle
    rig.noteOn (60);
    rig.render (32);
    rig.render (32);
    // At 1024 the pulse would never change level and fall silent as a constant. The limit stops 11
    // steps short of the cycle.
    EXPECT_EQ (voiceOfKey (rig, 60).pulseWidth1[0], 1013);
}

TEST (VoiceSlot, Oscillator2FollowsOctaveAndDetuneWhileItsTransposeIsOnlyStored)
{
    VoiceEngineRig rig;
    rig.set ("Osc2Octave", 1);
    rig.set ("Osc2Transpose", -5);
    rig.set ("Osc2Detune", 10);
    rig.noteOn (69);
    rig.render (32);
    rig.render (32);
    const auto& w = voiceOfKey (rig, 69);
    EXPECT_EQ (w.pitch1[0], 189 * 65536);
    // An octave adds 12 semitones, and each detune step adds 655, a hundredth of 65536 rounded
    // down. Had the transpose counted, the difference would be 5 * 65536 smaller.
    EXPECT_EQ (w.pitch2[0] - w.pitch1[0], 12 * 65536 + 10 * 655);
}

TEST (VoiceSlot, GlissandoWithFixedTimeMovesInWholeSemitones)
{
    VoiceEngineRig rig;
    rig.set ("Function", 0);        // Mono: one slot
    rig.set ("GlideType", 5);       // Gliss-Fixd
    rig.parameterEvent (tessel::ParamIndex::GlideTime, 1.0f);   // engine value: seconds
    rig.noteOn (60);
    for (int i = 0; i < 4000; ++i)  // the first note glides in from middle C: arrived
        rig.render (32);
    rig.noteOff (60);
    rig.render (32);
    rig.noteOn (72);
    rig.render (32);

    int v = -1;
    voiceOfKey (rig, 72, &v);
    const auto& slot = rig.voice->getVoiceSlot (v);
    // An octave is 12 * 65536 = 786432, and a second at 48 kHz holds 1500 sub-blocks of 32
    // samples: 786432 / 1500 = 524.288, cut to 524. At that step the octave takes 1501 sub-blocks,
    // so the 2000 below are enough.
    EXPECT_EQ (slot.getGlideStep(), 524);   // one octave in a second, whatever the interval
    int previous = slot.getGlided();
    int moves = 0;
    for (int i = 0; i < 2000; ++i)
    {
        rig.render (32);
        // The low 16 bits are the fraction of a semitone; a glissando must never show one.
        EXPECT_EQ (slot.getGlided() & 0xFFFF, 0);
        if (slot.getGlided() != previous)
            ++moves, previous = slot.getGlided();
    }
    EXPECT_EQ (moves, 12);
    // The glided value counts from key 0, without the 120 semitones that pitch1 adds.
    EXPECT_EQ (slot.getGlided(), 72 << 16);
}

TEST (VoiceSlot, CutoffRampsOverFourSubBlocksOrJumpsAfterARefresh)
{
    // setTarget spreads the distance over four calls: (140 - 100) / 4 = 10 each. The fifth call
    // shows that the ramp then holds its target.
    tessel::CutoffRamp ramp;
    ramp.jump (100.0f);
    ramp.setTarget (140.0f);
    EXPECT_FLOAT_EQ (ramp.next(), 110.0f);
    EXPECT_FLOAT_EQ (ramp.next(), 120.0f);
    EXPECT_FLOAT_EQ (ramp.next(), 130.0f);
    EXPECT_FLOAT_EQ (ramp.next(), 140.0f);
    EXPECT_FLOAT_EQ (ramp.next(), 140.0f);

    VoiceEngineRig rig;
    // With these contributions at 0, the cutoff knob alone should drive the sum to its limit.
    rig.set ("KbdPitchToFilter", 0.0f);
    rig.set ("EnvToFilter", 0.0f);
    rig.set ("LFOtoFilter", 0.0f);
    rig.set ("FilterSep", 0.0f);
    rig.set ("FilterFreq", 30000.0f);   // as far as the knob goes: the sum passes 3840
    for (int i = 0; i < 1100; ++i)
        rig.render (32);
    rig.noteOn (60);
    rig.render (32);
    // One sub-block follows the refresh, while a ramp would need four, so reading the final index
    // below proves the jump.
    rig.voice->refreshVoices();
    rig.render (32);
    const auto& w = voiceOfKey (rig, 60);
    // Two indices are packed into one word, in bits 0 to 7 and 16 to 23; with FilterSep at 0 they
    // agree.
    EXPECT_EQ (w.filterControl[0] & 0xFF, 248u);   // the clamped sum: index 248, reached at once
    EXPECT_EQ ((w.filterControl[0] >> 16) & 0xFF, 248u);
}
