/*
 * Tests the whole effects section, from the volume gain through chorus, echo and reverb, by
 * feeding it timed parameter events and blocks of engine-rate audio. Apart from the test of an
 * unprepared section, the tests share a rig that owns the parameter host, the section, its event
 * queue and the output buffers. Events gather in the queue until a render makes them readable, and
 * the section then applies them at their times inside the block. The results are checked against a
 * separate decimator, a second rig with a different history, or levels worked out by hand. The
 * section needs its sample rate and a prepare call before it can sound.
 */
#include "effects/Effects.h"

#include "effects/decimator/CHalfBandFilterStandard.h"
#include "engine/events/EventCodes.h"
#include "model/ParameterIndex.h"
#include "tests/effects/params/EffectsTestHost.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace ParamIndex = tessel::ParamIndex;

namespace
{
    using tessel::test::stereoNoise;

    struct ChainRig
    {
        // Must stay declared before effects: members are built in declaration order, and the
        // initialiser of effects takes host.access. Destruction runs the other way, so the
        // parameters also outlive the section that uses them.
        tessel::test::ReverbParameterHost host;
        Effects effects { host.access };
        Effects::Queue queue;
        int blockSize;
        std::vector<float> left, right;

        explicit ChainRig (int block = 256) : blockSize (block), left (static_cast<size_t> (block)), right (static_cast<size_t> (block))
        {
            // The fixed rate is what turns times into the sample counts used further down: at 48
            // kHz, 125 ms is 6000 frames and 100 ms is 4800.
            effects.setSampleRate (48000.0f);
            effects.prepare (block);
            effects.reset();
        }

        void post (int code, ParameterValue value, int time = 0)
        {
            // The time is a frame offset into the next rendered block, counted at the host rate.
            // Events of equal time are applied in the order they were posted, so a later post of
            // the same code wins.
            queue.push (AudioThreadRow, VoiceEvent (code, value, time));
        }

        // Everything off, volume 1 (overall gain 0.125).
        void allOff()
        {
            post (ParamIndex::Volume, 1.0f);
            post (ParamIndex::ChorusState, 0);
            post (ParamIndex::DelayState, 0);
            post (ParamIndex::ReverbState, 0);
        }

        // An echo of 125 ms on both sides, no feedback, no filters.
        void plainEcho (float mixPercent)
        {
            for (const int code : { ParamIndex::DelayLengthLeft, ParamIndex::DelayLengthRight })
                post (code, 125);
            post (ParamIndex::DelayMixLeft, mixPercent);
            post (ParamIndex::DelayMixRight, mixPercent);
            post (ParamIndex::DelayFeedbackLeft, 0);
            post (ParamIndex::DelayFeedbackRight, 0);
            post (ParamIndex::DelayHighpass, 8.0f);
            post (ParamIndex::DelayLowpass, 20.0f);
            post (ParamIndex::DelayState, 1);
        }

        // One block of n frames (the block size by default) from an engine-rate block.
        void render (const float* engineBlock, int n = -1)
        {
            n = n < 0 ? blockSize : n;
            // The buffers grow but don't shrink. After a block shorter than they are, the samples
            // past n are left over from an earlier block, so a caller must read the first n only.
            if (static_cast<size_t> (n) > left.size())
            {
                left.resize (static_cast<size_t> (n));
                right.resize (static_cast<size_t> (n));
            }
            // Makes the events posted so far readable by the render below; without it the block
            // would run without them.
            queue.prepareToRead();
            effects.render (queue, engineBlock, left.data(), right.data(), n);
        }
    };

    // One host frame takes four floats: two engine frames, each a left and a right sample. 256
    // host frames therefore need 1024 floats, the same amount that stereoNoise (512) returns.
    std::vector<float> constantBlock (int hostFrames, float value) { return std::vector<float> (4 * static_cast<size_t> (hostFrames), value); }
}

// With no effect running, the output must equal a bare decimator bit for bit, so even an extra
// multiplication that rounds differently would fail. Ten blocks in a row also check that the
// filter history carries over from one block to the next.
TEST (Effects, ChorusAndEchoOffPassTheDecimatedBlockTimesTheGain)
{
    ChainRig rig;
    rig.allOff();
    // Overrides the volume of 1 that allOff has just queued for the same time, so the gain is 0.5
    // * 0.125 = 0.0625 from the first sample.
    rig.post (ParamIndex::Volume, 0.5f);

    CHalfBandFilterStandard reference;
    reference.setStereo();
    reference.setGain (0.5f * 0.125f);
    std::vector<float> refLeft (256), refRight (256);

    for (unsigned b = 0; b < 10; ++b)
    {
        const auto block = stereoNoise (512, b);
        rig.render (block.data());
        reference.process (block.data(), refLeft.data(), refRight.data(), 256, true);
        ASSERT_EQ (rig.left, refLeft) << b;
        ASSERT_EQ (rig.right, refRight) << b;
        EXPECT_EQ (rig.effects.getMode(), 0);
    }
}

// Without a Volume event a constant input of 1 settles at 0.5, four times the 0.125 that Volume 1
// gives. The first 20 blocks let the decimator settle before the level is read.
TEST (Effects, DefaultGainUntilTheFirstVolumeEventIsAQuarter)
{
    ChainRig rig;
    rig.post (ParamIndex::ChorusState, 0);
    rig.post (ParamIndex::DelayState, 0);
    const auto dc = constantBlock (256, 1.0f);
    for (int b = 0; b < 20; ++b)
        rig.render (dc.data());
    EXPECT_NEAR (rig.left.back(), 0.5f, 1e-5f);   // DC through the unity filter times 0.5

    rig.post (ParamIndex::Volume, 1.0f);
    for (int b = 0; b < 2; ++b)
        rig.render (dc.data());
    EXPECT_NEAR (rig.right.back(), 0.125f, 1e-5f);
}

// Checks sample by sample that a gain change lands exactly on its event time, by comparing the
// block with one reference before the split and another after it.
TEST (Effects, EventsSplitTheBlockAtTheirTimes)
{
    ChainRig rig;
    rig.allOff();
    const auto first = stereoNoise (512, 1);
    rig.render (first.data());

    // Two references at the two gains; the gain only scales the decimator's output.
    CHalfBandFilterStandard atOne, atHalf;
    for (auto* f : { &atOne, &atHalf })
        f->setStereo();
    atOne.setGain (1.0f * 0.125f);
    atHalf.setGain (0.5f * 0.125f);
    std::vector<float> l1 (256), r1 (256), l2 (256), r2 (256);
    // Both references have to run the first block, although only one is compared, because the
    // second block depends on the filter history built up here.
    atOne.process (first.data(), l1.data(), r1.data(), 256, true);
    atHalf.process (first.data(), l2.data(), r2.data(), 256, true);
    ASSERT_EQ (rig.left, l1);

    // Events the section ignores split nothing visible; two events at time 5 are both
    // applied before the chunk that starts there.
    rig.post (ParamIndex::DelayLink, 1, 2);
    rig.post (ParamIndex::EffectActive, 1, 2);
    // The 0.25 must leave no trace: samples 0 to 4 keep the gain of 0.125 and sample 5 already has
    // 0.5 * 0.125.
    rig.post (ParamIndex::Volume, 0.25f, 5);
    rig.post (ParamIndex::Volume, 0.5f, 5);
    const auto second = stereoNoise (512, 2);
    rig.render (second.data());
    atOne.process (second.data(), l1.data(), r1.data(), 256, true);
    atHalf.process (second.data(), l2.data(), r2.data(), 256, true);

    for (size_t i = 0; i < 256; ++i)
    {
        ASSERT_EQ (rig.left[i], i < 5 ? l1[i] : l2[i]) << i;
        ASSERT_EQ (rig.right[i], i < 5 ? r1[i] : r2[i]) << i;
    }
    EXPECT_EQ (rig.effects.getMode(), 0);
}

// An event's time can't make it vanish. One that comes after a later-timed event takes effect as
// soon as the queue reaches it, and one past the end takes effect before the next block.
TEST (Effects, LateAndBeyondTheBlockEventsAreAppliedNotLost)
{
    ChainRig rig;
    rig.allOff();
    const auto dc = constantBlock (256, 1.0f);
    for (int b = 0; b < 10; ++b)
        rig.render (dc.data());
    ASSERT_NEAR (rig.left.back(), 0.125f, 1e-5f);

    rig.post (ParamIndex::Volume, 0.75f, 10);
    rig.post (ParamIndex::Volume, 2.0f, 7);     // out of order: applied at 10, after the 0.75
    rig.post (ParamIndex::Volume, 0.5f, 300);   // beyond the block: applied at its end
    rig.render (dc.data());
    // Traced at an input of 1: sample 9 still has the old 0.125, and sample 10 has 2.0 * 0.125 =
    // 0.25, because the 2.0 is applied after the 0.75. The 0.5 shows up as 0.0625 at sample 0 of
    // the next block.
    EXPECT_NEAR (rig.left[9], 0.125f, 1e-5f);
    EXPECT_NEAR (rig.left[10], 0.25f, 1e-5f);
    EXPECT_NEAR (rig.left[255], 0.25f, 1e-5f);

    rig.render (dc.data());
    EXPECT_NEAR (rig.left[0], 0.0625f, 1e-5f);
}

// The mode is a pair of bits, 1 for a running chorus and 2 for a running echo, so 3 means both. It
// is read after each render because the posted events take effect there.
TEST (Effects, ModeFollowsChorusAndEchoStates)
{
    ChainRig rig;
    rig.allOff();
    rig.post (ParamIndex::ChorusMode, 2);
    rig.post (ParamIndex::ChorusRate, 0.5f);
    rig.post (ParamIndex::ChorusDepth, 1.0f);
    rig.plainEcho (50.0f);
    // plainEcho ends by switching the echo on; this later post for the same time switches it off
    // again, so the steps start from mode 0 with the echo's settings in place.
    rig.post (ParamIndex::DelayState, 0);
    const auto noise = stereoNoise (512, 5);

    struct Step { int code; int value; int mode; };
    const Step steps[] = {
        { ParamIndex::ChorusLevel, 50, 0 },   // level without the state switch: off
        { ParamIndex::ChorusState, 1, 1 },
        { ParamIndex::DelayState, 1, 3 },
        { ParamIndex::ChorusState, 0, 2 },    // off at once, without a fade
        { ParamIndex::ChorusState, 1, 3 },    // resumes
        { ParamIndex::DelayState, 0, 1 },
    };
    for (const auto& s : steps)
    {
        rig.post (s.code, s.value);
        rig.render (noise.data());
        EXPECT_EQ (rig.effects.getMode(), s.mode) << "code " << s.code << " value " << s.value;
    }

    // A fade to level 0 keeps the chorus running for its 100 ms, then it drops out.
    rig.post (ParamIndex::ChorusLevel, 0);
    // Runs the 18 whole blocks that fit into the fade, 18 * 256 = 4608 frames. The block after the
    // loop ends at frame 4864, past 4800, and must report the chorus as gone.
    for (int frames = 0; frames + 256 <= 4800; frames += 256)
    {
        rig.render (noise.data());
        EXPECT_EQ (rig.effects.getMode(), 1);
    }
    rig.render (noise.data());
    EXPECT_EQ (rig.effects.getMode(), 0);
}

TEST (Effects, AResetClearsTheEchoAndReverbBeforeTheInputThatFollowsIt)
{
    // A request clears before the next chunk; the reset event of a program change at its
    // own time, splitting the block there.
    for (const int at : { 0, 100 })
    {
        SCOPED_TRACE (at);
        // Both rigs get the same settings and the same noise, and only one is reset, so a
        // difference in their outputs comes from the reset alone.
        ChainRig reset, kept;
        for (auto* rig : { &reset, &kept })
        {
            rig->allOff();
            rig->plainEcho (50.0f);
            rig->post (ParamIndex::DelayFeedbackLeft, 60);
            rig->post (ParamIndex::DelayFeedbackRight, 60);
            rig->post (ParamIndex::ReverbDecay, 0.9f);
            rig->post (ParamIndex::ReverbMix, 0.5f);
            rig->post (ParamIndex::ReverbSize, 1.0f);
            rig->post (ParamIndex::ReverbState, 1);
        }
        // 40 blocks are 10240 frames, more than the echo's 6000, so the echo is already repeating
        // when the reset comes.
        for (unsigned n = 0; n < 40; ++n)
        {
            const auto noise = stereoNoise (512, 100 + n);
            reset.render (noise.data());
            kept.render (noise.data());
        }

        if (at == 0)
            reset.effects.requestReset();
        else
            reset.post (tessel::EventCode::EffectsReset, 0, at);

        // Silence from here on: what sounds is the tails.
        const auto silence = constantBlock (256, 0.0f);
        std::vector<float> cleared, ringing;
        for (int n = 0; n < 10; ++n)
        {
            reset.render (silence.data());
            kept.render (silence.data());
            cleared.insert (cleared.end(), reset.left.begin(), reset.left.end());
            ringing.insert (ringing.end(), kept.left.begin(), kept.left.end());
        }

        // With the event at 100, the first 100 samples must still match the rig that was not
        // reset: the old tail plays on up to the event. With a request the loop is empty, as the
        // clear comes before sample 0.
        for (size_t i = 0; i < static_cast<size_t> (at); ++i)
            ASSERT_EQ (cleared[i], ringing[i]) << i;
        // Once the steep decimator has rung out what it held.
        float loudestCleared = 0.0f, loudestRinging = 0.0f;
        for (size_t i = static_cast<size_t> (at) + 1500; i < cleared.size(); ++i)
        {
            loudestCleared = std::max (loudestCleared, std::abs (cleared[i]));
            loudestRinging = std::max (loudestRinging, std::abs (ringing[i]));
        }
        EXPECT_LT (loudestCleared, 1e-4f * loudestRinging);
        // Shows that there was a real tail to clear; without this the comparison above would say
        // little.
        EXPECT_GT (loudestRinging, 1e-2f);
    }
}

TEST (Effects, ResetSilencesTheEchoUntilItReachesNewInput)
{
    ChainRig rig;
    rig.allOff();
    rig.plainEcho (100.0f);   // wet only: the output is the tap
    const auto dc = constantBlock (256, 1.0f);
    // The 10240 frames outlast the 6000 of the echo, so the tap has reached steady input and the
    // output stands at 1 * 0.125.
    for (int b = 0; b < 40; ++b)
        rig.render (dc.data());
    ASSERT_NEAR (rig.left.back(), 0.125f, 1e-5f);

    rig.effects.requestReset();
    std::vector<float> out;
    for (int b = 0; b < 40; ++b)
    {
        rig.render (dc.data());
        out.insert (out.end(), rig.left.begin(), rig.left.end());
    }

    // The tap is silent from the first block on (once the steep decimator's ringing has
    // died away) until it reaches the input written after the reset, 125 ms later; that
    // echoes at once at its full level, as from a cleared line.
    const size_t silentFrom = 1500;
    const size_t reached = 6000;   // 125 ms at 48 kHz
    // The 64 samples on either side of the arrival are left unchecked, so the edge itself may be
    // smeared by the filter.
    for (size_t i = silentFrom; i < reached - 64; ++i)
        ASSERT_LT (std::abs (out[i]), 1e-6f) << i;
    for (size_t i = reached + 64; i < reached + 1500; ++i)
        ASSERT_NEAR (out[i], 0.125f, 2e-3f) << i;
    EXPECT_NEAR (out.back(), 0.125f, 1e-5f);
}

// No settings have been rendered before the counter starts, so switching on each effect for the
// first time is counted as well, and so are the posts into the queue.
TEST (Effects, FullChainRendersWithoutAllocating)
{
    ChainRig rig;
    rig.post (ParamIndex::Volume, 0.8f);
    rig.post (ParamIndex::ChorusMode, 4);
    rig.post (ParamIndex::ChorusRate, 1.3f);
    rig.post (ParamIndex::ChorusDepth, 2.0f);
    rig.post (ParamIndex::ChorusLevel, 70);
    rig.post (ParamIndex::ChorusState, 1);
    rig.plainEcho (40.0f);
    rig.post (ParamIndex::DelayFeedbackLeft, 70);
    rig.post (ParamIndex::DelayFeedbackRight, 50);
    rig.post (ParamIndex::DelayFeedbackMode, 1);
    rig.post (ParamIndex::DelayHighpass, 120.0f);
    rig.post (ParamIndex::DelayLowpass, 6.0f);
    rig.post (ParamIndex::DelayDucking, -40);
    rig.post (ParamIndex::DelayLengthLeftSync, 13);
    rig.post (ParamIndex::DelaySync, 1);
    rig.post (ParamIndex::ReverbSize, 2.0f);
    rig.post (ParamIndex::ReverbDecay, 0.98f);
    rig.post (ParamIndex::ReverbMix, 0.5f);
    rig.post (ParamIndex::ReverbModDepth, 1.0f);
    rig.post (ParamIndex::ReverbModFreq, 2.0f);
    rig.post (ParamIndex::ReverbPredelay, 0.3f);
    rig.post (ParamIndex::ReverbState, 1);

    // The noise is made in advance because building its vectors allocates and would be counted
    // below.
    std::vector<std::vector<float>> blocks;
    for (unsigned b = 0; b < 8; ++b)
        blocks.push_back (stereoNoise (512, 200 + b));

    {
        tessel::test::AllocationCounter allocations;
        for (int n = 0; n < 60; ++n)
        {
            rig.effects.setTempo (n == 30 ? 5.0f : 120.0f);   // a very slow host tempo too
            if (n == 40)
                rig.effects.requestReset();
            // Moves both the length and the event time on each block, from 200 at frame 0 to 259
            // at frame 59, so the blocks keep being split at new places while the echo changes
            // length.
            rig.post (ParamIndex::DelayLengthRight, 200 + n, n % 256);
            rig.render (blocks[static_cast<size_t> (n % 8)].data());
            ASSERT_TRUE (tessel::test::allFinite (rig.left.data(), rig.left.size()));
        }
        EXPECT_EQ (allocations.count(), 0);
    }
    EXPECT_EQ (rig.effects.getMode(), 3);
    EXPECT_TRUE (rig.effects.isDelaySyncOn());
    EXPECT_EQ (rig.effects.getEcho().getSegmentCount (0), 1);
}

// Whole tempos from 16 to 768 are kept. 15.99 truncates to 15 and is then raised to 16. Converting
// NaN or 1e12 straight to int is undefined in C++, so those values have to be caught before the
// conversion.
TEST (Effects, TempoIsTruncatedAndClampedWhatEverTheHostSends)
{
    ChainRig rig;
    struct Case { float bpm; int tempo; };
    for (const auto c : { Case { 120.9f, 120 }, Case { 0.0f, 16 }, Case { -3.0f, 16 }, Case { 1e12f, 768 },
                          Case { std::numeric_limits<float>::quiet_NaN(), 16 }, Case { 15.99f, 16 } })
    {
        rig.effects.setTempo (c.bpm);
        EXPECT_EQ (rig.effects.getEcho().getTempo(), c.tempo) << c.bpm;
    }
}

// One call for 200 frames on a section prepared for 64 must give exactly what calls of 64, 64, 64
// and 8 give, with chorus and echo both running across the boundaries.
TEST (Effects, BlocksLongerThanPreparedRunInPreparedChunks)
{
    ChainRig whole (64), pieces (64);
    for (auto* rig : { &whole, &pieces })
    {
        rig->plainEcho (50.0f);
        rig->post (ParamIndex::ChorusLevel, 40);
        rig->post (ParamIndex::ChorusState, 1);
    }
    const auto noise = stereoNoise (400, 9);
    whole.render (noise.data(), 200);

    std::vector<float> left;
    for (const int start : { 0, 64, 128, 192 })
    {
        pieces.render (noise.data() + 4 * start, std::min (64, 200 - start));
        // After the last piece only the first 8 samples are new; the other 56 still belong to the
        // piece before.
        left.insert (left.end(), pieces.left.begin(), pieces.left.begin() + std::min (64, 200 - start));
    }
    whole.left.resize (200);
    EXPECT_EQ (whole.left, left);
}

// The buffers start at 9, so the zeros prove that render writes silence rather than leaving them
// untouched. The event stays queued through the setup calls and is applied by the first real
// render, which gives mode 2, echo only.
TEST (Effects, RenderBeforePrepareIsSilentAndKeepsTheEvents)
{
    tessel::test::ReverbParameterHost host;
    Effects effects (host.access);
    Effects::Queue queue;
    queue.push (AudioThreadRow, VoiceEvent (ParamIndex::DelayState, 1, 0));

    std::vector<float> input (4 * 32, 1.0f), left (32, 9.0f), right (32, 9.0f);
    queue.prepareToRead();
    effects.render (queue, input.data(), left.data(), right.data(), 32);
    EXPECT_EQ (left, std::vector<float> (32, 0.0f));
    EXPECT_EQ (right, std::vector<float> (32, 0.0f));

    effects.setSampleRate (48000.0f);
    effects.prepare (32);
    effects.reset();
    queue.prepareToRead();
    effects.render (queue, input.data(), left.data(), right.data(), 32);
    EXPECT_EQ (effects.getMode(), 2);
}

TEST (Effects, ReverbPresetFollowsThePerInstanceSettings)
{
    ChainRig rig;
    juce::ValueTree settings ("PerInstanceSettings");
    settings.setProperty ("reverbPreset", 0, nullptr);
    // The listener is attached after the property is first set, so the initial 0 loads nothing;
    // the change to 4 is the first one the section hears.
    settings.addListener (&rig.effects);

    settings.setProperty ("reverbPreset", 4, nullptr);
    EXPECT_NEAR (rig.host.plain ("ReverbDecay"), 0.98f, 1e-6f);

    // Values outside 0..4 (an edited or foreign tree) are ignored.
    for (const int outside : { 5, -1, 42 })
    {
        settings.setProperty ("reverbPreset", outside, nullptr);
        EXPECT_NEAR (rig.host.plain ("ReverbDecay"), 0.98f, 1e-6f) << outside;
    }
    // So are numbers that are no preset at all, as a binary tree can hold them.
    for (const double outside : { std::nan (""), 1.0e300, 3.0e9 })
    {
        settings.setProperty ("reverbPreset", outside, nullptr);
        EXPECT_NEAR (rig.host.plain ("ReverbDecay"), 0.98f, 1e-6f) << outside;
    }

    settings.setProperty ("reverbPreset", 1, nullptr);
    EXPECT_NEAR (rig.host.plain ("ReverbDecay"), 0.36f, 1e-6f);
    EXPECT_NEAR (rig.host.plain ("ReverbDamping"), -0.28f, 1e-6f);

    // Moves the decay away from preset 1 by hand. If an unrelated key reloaded the preset, the
    // decay would jump back from 0.1 to 0.36.
    rig.host.state.getParameter ("ReverbDecay")->setValueNotifyingHost (0.1f);
    settings.setProperty ("isBrowserVisible", true, nullptr);   // any other key: nothing
    EXPECT_NEAR (rig.host.plain ("ReverbDecay"), 0.1f, 1e-6f);
    settings.removeListener (&rig.effects);
}
