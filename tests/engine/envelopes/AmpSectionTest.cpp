#include "engine/envelopes/AmpSection.h"
#include "model/ParameterIndex.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace ParamIndex = tessel::ParamIndex;
using tessel::NoteSlotVoices;

namespace
{
    // Note slot s owns the voices listed for it; a starting voice is panned to the centre
    // unless a pan is set for it.
    struct TestSlots : NoteSlotVoices
    {
        std::vector<int> lists[16];
        float pan[128] = {};

        int voiceCount (int slot) const noexcept override { return static_cast<int> (lists[slot].size()); }
        int voiceAt (int slot, int index) const noexcept override { return lists[slot][static_cast<size_t> (index)]; }
        void startVoice (Amp& amp, int voice, int velocity) noexcept override { amp.noteOn (velocity, pan[voice]); }
    };

    constexpr double hostRate = 48000.0;
    constexpr int blockSize = 256;   // host samples per render

    // One amplitude section fed with a constant input of 1.0 for every voice, so the left
    // output of a centred voice is exactly half its level.
    struct AmpFixture : ::testing::Test
    {
        AmpFixture()
        {
            section.setSampleRate (hostRate);
            section.setNoteSlots (&slots);
            for (int v = 0; v < 128; ++v)
                section.setVoiceInput (v, ones.data());
            for (int s = 0; s < 16; ++s)
                slots.lists[s] = { s };
        }

        void post (int code, ParameterValue value, int time = 0) { queue.push (AudioThreadRow, { code, value, time }); }
        void gateOn (int slotMask, int velocity = 64, int time = 0) { post (661, (slotMask << 16) | velocity, time); }
        void gateOff (int slotMask, int velocity = 64, int time = 0) { post (662, (slotMask << 16) | velocity, time); }

        // Renders one block of n host samples; the voices of triggered slots join the
        // active set first, as the voice engine does.
        void render (int n = blockSize, int triggeredSlots = 0)
        {
            triggeredSlots |= std::exchange (trigger, 0);
            for (int s = 0; s < 16; ++s)
                if ((triggeredSlots & (1 << s)) != 0)
                    for (int v : slots.lists[s])
                        active[v >> 6] |= std::uint64_t { 1 } << (v & 63);
            queue.prepareToRead();
            output.assign (static_cast<size_t> (4 * n), 123.0f);   // stale content must be overwritten
            section.render (queue, output.data(), n, active, status, levels, 0);
        }

        // Left output of every frame of the block.
        std::vector<float> left() const
        {
            std::vector<float> l;
            for (size_t i = 0; i < output.size(); i += 2)
                l.push_back (output[i]);
            return l;
        }

        bool isActive (int voice) const { return ((active[voice >> 6] >> (voice & 63)) & 1u) != 0; }

        // Renders until voice 0's envelope stops satisfying `condition`; returns how many
        // engine samples that took (counted by the voice's level per frame).
        template <typename Condition>
        long framesWhile (Condition condition, long limit)
        {
            long frames = 0;
            for (;;)
            {
                render();
                for (float l : left())
                {
                    if (! condition (2.0f * l))
                        return frames;
                    if (++frames > limit)
                        return -1;
                }
            }
        }

        int trigger = 0;   // slots whose voices join the active set at the next render
        std::vector<float> ones = std::vector<float> (4096, 1.0f);
        TestSlots slots;
        AmpSection section;
        ControlCue<VoiceEvent> queue;
        std::vector<float> output;
        std::uint64_t active[2] = {};
        std::uint32_t status[6] = {};
        float levels[16] = {};
    };
}

TEST_F (AmpFixture, LadderHoldsItsLevels)
{
    const auto& shape = section.shape();
    EXPECT_NEAR (20.0 * std::log10 (shape.levels[0]), -81.86, 0.01);
    EXPECT_EQ (shape.levels[15], 1.0f);
    for (int k = 1; k < 16; ++k)
        EXPECT_NEAR (20.0 * std::log10 (shape.levels[k]), AmpEnvelopeShape::levelDb[k - 1], 1.0e-4) << k;
    EXPECT_NEAR (20.0 * std::log10 (shape.levels[1] / shape.levels[0]), 12.717018, 1.0e-4);
}

// The attack takes attack x g seconds with g = exp((64 - v) x log(1/x)/64) for velocity v
// and sensitivity x: 96000 engine samples for one second at 48 kHz and velocity 64. The
// per-sample gains are floats, which quantises each rung's slope; the error that leaves
// grows with the square of the attack's length (about 10 samples at one second).
TEST_F (AmpFixture, AttackReachesFullLevelOnTime)
{
    struct Case
    {
        float attack, sensitivity;
        int velocity;
        double expectedFrames, tolerance;
    };
    const Case cases[] = {
        { 1.0f, 1.0f, 64, 95990.0, 0.0 },      // 2 fs less those 10 samples, exactly
        { 1.0f, 4.0f, 0, 24000.0, 4.0 },       // g = 1/4
        { 0.5f, 4.0f, 127, 96000.0 * 0.5 * std::pow (4.0, 63.0 / 64.0), 150.0 },   // g = 4^(63/64)
        { 0.01f, 1.0f, 100, 960.0, 3.0 },
    };

    for (const auto& c : cases)
    {
        section.stopAll();
        active[0] = active[1] = 0;
        post (ParamIndex::KbdVelToAttack, c.sensitivity);
        post (ParamIndex::AmpAttack, c.attack);
        post (ParamIndex::AmpSustain, 1.0f);
        gateOn (1, c.velocity);
        trigger = 1;

        const long frames = framesWhile ([] (float level) { return level < 1.0f; }, 400000);
        // The frame that first shows full level ends the attack.
        EXPECT_NEAR (static_cast<double> (frames + 1), c.expectedFrames, c.tolerance)
            << "attack " << c.attack << " velocity " << c.velocity;
    }
}

TEST_F (AmpFixture, SustainOfOneSkipsTheDecay)
{
    for (float sustain : { 1.0f, 0.5f })
    {
        section.stopAll();
        active[0] = active[1] = 0;
        post (ParamIndex::AmpAttack, 0.01f);
        post (ParamIndex::AmpDecay, 0.01f);
        post (ParamIndex::AmpSustain, sustain);
        gateOn (1);
        trigger = 1;

        bool sawDecay = false;
        for (int block = 0; block < 8; ++block)
        {
            render();
            sawDecay = sawDecay || section.amp (0).getStage() == Amp::decaying;
        }
        EXPECT_EQ (section.amp (0).getStage(), Amp::sustaining);
        EXPECT_EQ (sawDecay, sustain != 1.0f) << sustain;
        EXPECT_EQ (section.amp (0).getLevel(), sustain);
    }
}

// The release falls from full level to the bottom of the ladder in release x 2 fs engine
// samples (twice that with Hold 2 down); then the voice drops out of the active set and
// its slot reports stage 0.
TEST_F (AmpFixture, ReleaseFallsOnTimeAndFreesTheVoice)
{
    for (int hold : { 0, 1 })
    {
        section.stopAll();
        active[0] = active[1] = 0;
        post (ParamIndex::AmpAttack, 0.001f);
        post (ParamIndex::AmpSustain, 1.0f);
        post (ParamIndex::AmpRelease, 0.5f);
        post (AmpSection::hold2Pedal, hold);
        gateOn (1);
        trigger = 1;
        render();
        ASSERT_EQ (section.amp (0).getStage(), Amp::sustaining);

        gateOff (1);
        const long frames = framesWhile ([] (float level) { return level > 0.0f; }, 400000);
        const double expected = 48000.0 * (hold != 0 ? 2.0 : 1.0);
        EXPECT_NEAR (static_cast<double> (frames), expected, 10.0) << "hold " << hold;

        EXPECT_FALSE (isActive (0));
        EXPECT_EQ (section.amp (0).getStage(), Amp::idle);
        EXPECT_EQ (status[0] & 1u, 1u);
        EXPECT_EQ (status[1] & 1u, 0u);
        EXPECT_EQ (levels[0], 0.0f);
    }
}

// Gate off in the middle of the attack: the level falls from where it stood, at the
// decay's speed when the release is longer.
TEST_F (AmpFixture, GateOffDuringTheAttackFallsFromWhereItStood)
{
    post (ParamIndex::AmpAttack, 0.1f);
    post (ParamIndex::AmpDecay, 0.05f);
    post (ParamIndex::AmpSustain, 0.0f);
    post (ParamIndex::AmpRelease, 10.0f);
    gateOn (1);
    trigger = 1;
    for (int block = 0; block < 12; ++block)
        render();
    ASSERT_EQ (section.amp (0).getStage(), Amp::attacking);
    const float reached = section.amp (0).getLevel();
    ASSERT_GT (reached, 0.1f);

    gateOff (1);
    render();
    const auto l = left();
    EXPECT_LE (2.0f * l[0], reached);
    EXPECT_GT (2.0f * l[0], 0.99f * reached);
    const long frames = framesWhile ([] (float level) { return level > 0.0f; }, 1000000);
    EXPECT_GT (frames, 0);
    EXPECT_LT (frames, 0.05 * 96000.0);   // the decay's time, not the release's 10 s
}

// A release that falls at the decay's speed (the release was the longer) follows the
// times as they change: with the release turned down to 5 ms and the decay up to 0.8 s,
// it is over within the release, not the decay.
TEST_F (AmpFixture, AReleaseAtTheDecaysSpeedFollowsTheTimesWhenTheyChange)
{
    post (ParamIndex::AmpAttack, 0.001f);
    post (ParamIndex::AmpDecay, 2.0f);
    post (ParamIndex::AmpSustain, 0.0f);
    post (ParamIndex::AmpRelease, 4.0f);
    gateOn (1);
    trigger = 1;
    for (int block = 0; block < 10; ++block)
        render();
    ASSERT_EQ (section.amp (0).getStage(), Amp::decaying);

    gateOff (1);
    for (int block = 0; block < 5; ++block)
        render();
    ASSERT_EQ (section.amp (0).getStage(), Amp::releasing);
    ASSERT_GT (section.amp (0).getLevel(), 0.5f);

    post (ParamIndex::AmpDecay, 0.8f);
    post (ParamIndex::AmpRelease, 0.005f);
    const long frames = framesWhile ([] (float level) { return level > 0.0f; }, 1000000);
    EXPECT_GT (frames, 0);
    EXPECT_LT (frames, 0.01 * 96000.0);   // within the release and a little more
}

// A sustain change while a note is held glides toward the new value and has reached it by
// the end of the block.
TEST_F (AmpFixture, SustainChangeReachesTheNewValueByTheEndOfTheBlock)
{
    post (ParamIndex::AmpAttack, 0.001f);
    post (ParamIndex::AmpSustain, 1.0f);
    gateOn (1);
    trigger = 1;
    render();
    ASSERT_EQ (section.amp (0).getLevel(), 1.0f);

    post (ParamIndex::AmpSustain, 0.5f, 10);
    render();
    const auto l = left();
    EXPECT_EQ (2.0f * l[19], 1.0f);
    EXPECT_EQ (2.0f * l[20], 1.0f);   // a sample is output, then the level moves
    EXPECT_LT (2.0f * l[21], 1.0f);
    EXPECT_GT (2.0f * l[511], 0.5f);  // 240 dB per second does not get there in one block
    EXPECT_EQ (section.amp (0).getLevel(), 0.5f);

    render();
    for (float v : left())
        ASSERT_EQ (2.0f * v, 0.5f);
}

// Events split the block at their times; the first voice of a span stores, the others add,
// and a silent voice writes silence over whatever the buffer held.
TEST_F (AmpFixture, EventsSplitTheBlockAndVoicesMix)
{
    slots.pan[0] = -1.0f;   // left only
    slots.pan[1] = 1.0f;    // right only
    post (ParamIndex::AmpAttack, 0.001f);
    post (ParamIndex::AmpSustain, 1.0f);
    gateOn (2, 64, 0);
    gateOn (1, 64, 100);
    render (blockSize, 3);

    for (int frame = 0; frame < 512; ++frame)
    {
        const float l = output[static_cast<size_t> (2 * frame)];
        const float r = output[static_cast<size_t> (2 * frame + 1)];
        ASSERT_EQ (l == 0.0f, frame < 200) << frame;   // voice 0 starts at host sample 100
        ASSERT_GT (r, 0.0f) << frame;
    }
    EXPECT_EQ (output[2 * 511], 1.0f);
    EXPECT_EQ (output[2 * 511 + 1], 1.0f);
}

TEST_F (AmpFixture, PanRampsWhileSoundingAndIsNotClamped)
{
    post (ParamIndex::AmpAttack, 0.001f);
    post (ParamIndex::AmpSustain, 1.0f);
    gateOn (1);
    trigger = 1;
    render();

    section.amp (0).setPan (1.0f);   // 480 samples at 48 kHz
    render();
    const auto l = left();
    EXPECT_EQ (l[0], 0.5f);
    EXPECT_GT (l[479], 0.0f);
    EXPECT_NEAR (l[240], 0.25f, 1.0e-5f);
    EXPECT_EQ (l[480], 0.0f);

    Amp& idle = section.amp (5);
    idle.setPan (2.0f);
    EXPECT_EQ (idle.leftGain(), -0.5f);
    EXPECT_EQ (idle.rightGain(), 1.5f);
}

// The status record names each slot's highest stage; slots without voices count as idle.
TEST_F (AmpFixture, StatusRecordAndSlotLevels)
{
    slots.lists[0] = { 0, 1 };
    slots.lists[1] = {};
    post (ParamIndex::AmpAttack, 1.0f);
    gateOn (1);
    render (blockSize, 1);

    EXPECT_EQ (status[Amp::attacking], 1u);
    EXPECT_EQ (status[0], 0xFFFEu);
    EXPECT_EQ (status[1] | status[2] | status[3] | status[5], 0u);
    EXPECT_GT (levels[0], 0.0f);
    EXPECT_EQ (levels[0], section.amp (0).getLevel());
    EXPECT_EQ (levels[1], 0.0f);
    EXPECT_TRUE (isActive (0) && isActive (1));
    EXPECT_FALSE (isActive (2));

    section.stopAll();
    render();
    EXPECT_EQ (status[0], 0xFFFFu);
    EXPECT_EQ (active[0] | active[1], 0u);
}

// With no voice sounding the block is silent and the events still take effect.
TEST_F (AmpFixture, NoActiveVoiceClearsTheOutputAndAppliesEvents)
{
    post (ParamIndex::AmpAttack, 2.5f, 40);
    post (ParamIndex::AmpRelease, 3.0f, 9999);   // beyond the block: applied at its end
    render();
    for (float v : output)
        ASSERT_EQ (v, 0.0f);
    EXPECT_EQ (section.shape().attack, 2.5f);
    EXPECT_EQ (section.shape().release, 3.0f);
}

// Rows are served one after the other, so times can go backwards; such an event is applied
// when it is seen instead of stalling the block.
TEST_F (AmpFixture, EventsOutOfTimeOrderAreAppliedWhenSeen)
{
    post (ParamIndex::AmpAttack, 0.001f);
    post (ParamIndex::AmpSustain, 1.0f);
    gateOn (1, 64, 50);
    post (ParamIndex::AmpDecay, 0.25f, 10);
    render (blockSize, 1);
    EXPECT_EQ (section.shape().decay, 0.25f);
    EXPECT_EQ (output[2 * 99], 0.0f);
    EXPECT_GT (output[2 * 100], 0.0f);
}

TEST_F (AmpFixture, RenderDoesNotAllocate)
{
    post (ParamIndex::AmpAttack, 0.01f);
    gateOn (0xFFFF);
    output.reserve (4 * blockSize);
    tessel::test::AllocationCounter counter;
    render (blockSize, 0xFFFF);
    gateOff (0xFFFF, 64, 17);
    render (blockSize);
    EXPECT_EQ (counter.count(), 0);
}
