#include "engine/envelopes/ModEnvelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    struct Step
    {
        int stage;
        int level;
    };

    // (stage, level) after each of `steps` updates.
    std::vector<Step> trace (ModEnvelope& e, int steps)
    {
        std::vector<Step> t;
        for (int i = 0; i < steps; ++i)
        {
            e.update();
            t.push_back ({ e.getStage(), e.getLevel() });
        }
        return t;
    }

    void expectTrace (const std::vector<Step>& actual, const std::vector<Step>& expected)
    {
        ASSERT_EQ (actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i)
        {
            EXPECT_EQ (actual[i].stage, expected[i].stage) << "step " << i;
            EXPECT_EQ (actual[i].level, expected[i].level) << "step " << i;
        }
    }

    ModEnvelopeSettings simpleSettings()
    {
        ModEnvelopeSettings s;
        s.attackRate = 0x600000;
        s.decayRate = 0x300000;
        s.sustain = 0x800000;
        s.releaseRate = 0x500000;
        s.polyphonic = true;
        return s;
    }
}

// Delay 0 still spends one step in the delay stage; the attack's first step runs in the
// step that leaves it; the attack stops at full scale; the decay stops at the sustain; the
// release runs to zero and idles.
TEST (ModEnvelope, IntegerTraceThroughEveryStage)
{
    auto settings = simpleSettings();
    ModEnvelope e (&settings);
    e.gateOn();
    EXPECT_EQ (e.getStage(), ModEnvelope::delaying);

    expectTrace (trace (e, 7), {
        { 5, 0 },
        { 4, 0x600000 },
        { 4, 0xC00000 },
        { 3, 0xFFFFFF },          // 0x1200000 passes 2^24
        { 3, 0xCFFFFF },
        { 3, 0x9FFFFF },
        { 2, 0x800000 },          // 0x6FFFFF would pass the sustain
    });

    e.gateOff();
    expectTrace (trace (e, 3), {
        { 1, 0x800000 },
        { 1, 0x300000 },
        { 0, 0 },
    });
}

TEST (ModEnvelope, DelayCountsItsStepsAndAGateOffInTheDelayGoesToTheDecay)
{
    auto settings = simpleSettings();
    settings.delay = 2;
    ModEnvelope e (&settings);
    e.gateOn();
    expectTrace (trace (e, 4), { { 5, 0 }, { 5, 0 }, { 5, 0 }, { 4, 0x600000 } });

    ModEnvelope f (&settings);
    f.gateOn();
    f.update();
    f.gateOff();
    expectTrace (trace (f, 3), { { 3, 0 }, { 1, 0 }, { 0, 0 } });
}

// The sustain stage follows a changed sustain by 0x10000 per step without passing it.
TEST (ModEnvelope, SustainStageFollowsAChangedSustain)
{
    auto settings = simpleSettings();
    ModEnvelope e (&settings);
    e.gateOn();
    trace (e, 7);
    ASSERT_EQ (e.getStage(), ModEnvelope::sustaining);

    settings.sustain = 0x828000;
    expectTrace (trace (e, 4), { { 2, 0x810000 }, { 2, 0x820000 }, { 2, 0x828000 }, { 2, 0x828000 } });
    settings.sustain = 0x80C000;
    expectTrace (trace (e, 2), { { 2, 0x818000 }, { 2, 0x80C000 } });
}

// A gate off during the decay releases at once when the release is the faster; a slower
// release waits until the decay has reached the sustain.
TEST (ModEnvelope, GateOffDuringTheDecay)
{
    struct Case
    {
        int releaseRate;
        std::vector<Step> expected;
    };
    const Case cases[] = {
        { 0x500000, { { 1, 0xCFFFFF }, { 1, 0x7FFFFF }, { 1, 0x2FFFFF }, { 0, 0 } } },
        { 0x100000, { { 3, 0xCFFFFF }, { 3, 0x9FFFFF }, { 2, 0x800000 }, { 1, 0x800000 }, { 1, 0x700000 } } },
    };
    for (const auto& c : cases)
    {
        auto settings = simpleSettings();
        settings.releaseRate = c.releaseRate;
        ModEnvelope e (&settings);
        e.gateOn();
        trace (e, 4);
        ASSERT_EQ (e.getStage(), ModEnvelope::decaying);
        e.gateOff();
        expectTrace (trace (e, static_cast<int> (c.expected.size())), c.expected);
    }
}

// A polyphonic envelope re-gated while its gate is on restarts from zero; in Mono it
// continues from its level. After a gate off, a new gate attacks from the current level.
TEST (ModEnvelope, RegateRestartsWhenPolyphonicAndContinuesInMono)
{
    for (bool polyphonic : { true, false })
    {
        auto settings = simpleSettings();
        settings.polyphonic = polyphonic;
        ModEnvelope e (&settings);
        e.gateOn();
        trace (e, 7);
        ASSERT_EQ (e.getLevel(), 0x800000);

        e.gateOn();
        EXPECT_EQ (e.getStage(), ModEnvelope::attacking);
        EXPECT_EQ (e.getLevel(), polyphonic ? 0 : 0x800000);
        e.update();
        EXPECT_EQ (e.getLevel(), polyphonic ? 0x600000 : 0xE00000);

        e.gateOff();
        trace (e, 2);
        const int released = e.getLevel();
        ASSERT_EQ (e.getStage(), ModEnvelope::releasing);
        e.gateOn();
        EXPECT_EQ (e.getLevel(), released);
        EXPECT_EQ (e.getStage(), ModEnvelope::attacking);
    }
}

// Velocity scales the attack and release steps; Hold 2 doubles the release steps.
TEST (ModEnvelope, VelocityAndHoldScaleTheSteps)
{
    auto settings = simpleSettings();
    settings.velocityToAttack = std::log (1.0f / 2.0f) / 64.0f;   // Vel->Attack 2
    ModEnvelope e (&settings);
    e.setVelocity (127);
    EXPECT_NEAR (e.getAttackFactor(), std::pow (0.5, 63.0 / 64.0), 1.0e-6);
    e.setVelocity (0);   // ignored
    EXPECT_NEAR (e.getAttackFactor(), std::pow (0.5, 63.0 / 64.0), 1.0e-6);
    e.gateOn();
    trace (e, 2);
    EXPECT_NEAR (e.getLevel(), 6291456.0 * std::pow (0.5, 63.0 / 64.0), 4.0);

    auto held = simpleSettings();
    ModEnvelope h (&held);
    h.setVelocity (64);
    h.gateOn();
    trace (h, 7);
    held.hold = true;
    h.updateHoldFactor();
    EXPECT_EQ (held.releaseMultiplier, 2.0f);
    EXPECT_EQ (h.getReleaseFactor(), 2.0f);
    h.gateOff();
    expectTrace (trace (h, 2), { { 1, 0x800000 }, { 0, 0 } });   // 0xA00000 a step

    ModEnvelope later (&held);   // takes the multiplier at its next velocity
    later.setVelocity (64);
    EXPECT_EQ (later.getReleaseFactor(), 2.0f);
}

TEST (ModEnvelopeSettings, RateCrossesTheScaleInTheGivenTime)
{
    // 2^24 per 32 host samples: one second at 48 kHz is 1500 control steps.
    EXPECT_EQ (ModEnvelopeSettings::rateForTime (48000.0f, 1.0f), 11184);
}
