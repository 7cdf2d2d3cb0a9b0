/*
 * Checks how a changed parameter reaches the engine. A host change becomes a pending target, which
 * the next getNextValue or update picks up and approaches in equal steps, their number set by the
 * sample rate. The processor base queues notifications from the message thread and from elsewhere,
 * and processParameterChanges drains them by calling each parameter's update. Two small subclasses
 * stand in where a test needs no ramp or wants to record the calls.
 */
#include "model/engineparams/AudioProcessorBase.h"
#include "tests/model/ParameterSetHost.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

using tessel::test::ParameterSetHost;

namespace
{
// The base smoother with no ramp of its own: a change becomes the pending target as it is.
struct UnrampedParameter : tessel::Parameter
{
    void parameterValueChanged (int, float newValue) override
    {
        // The value is stored before the flag, so a reader that sees the flag set also finds the
        // new target.
        pendingTarget.store (newValue);
        pendingFlag.store (true);
    }
    void update (float) override {}
};

// Logs its updates and lets a test call the notifiers its engine installed.
struct QueuedParameter : tessel::RampedParameter
{
    // The log is held by reference and shared between parameters, so it shows their order relative
    // to each other; it must outlive them.
    QueuedParameter (std::vector<int>& logToUse, int idToUse) : log (logToUse), id (idToUse) {}
    void update (float) override { log.push_back (id); }
    void changedOnMessageThread() { messageThreadNotifier(); }
    void changedElsewhere() { audioThreadNotifier(); }

    std::vector<int>& log;
    const int id;
};
// Steps until the smoother stands still at its target.
int rampLength (tessel::Parameter& parameter)
{
    // The first read already takes one step, hence the 1 added at the end: a ramp of four reads
    // 0.25, then counts 0.5, 0.75 and 1.0, and stops at the repeated 1.0, giving 3 + 1. The change
    // must be made before the call; a parameter at rest would give 1. The limit of 100 ends the
    // loop if the value never settles.
    int steps = 0;
    float previous = parameter.getNextValue();
    for (int i = 0; i < 100; ++i)
    {
        const float next = parameter.getNextValue();
        if (next == previous)
            break;
        previous = next;
        ++steps;
    }
    return steps + 1;
}
}

TEST (EngineParameter, RampOfFourStepsGoesInQuartersAndStays)
{
    ParameterSetHost host;
    tessel::RampedParameter ramp;
    ramp.attach (host.state, "macro1");
    EXPECT_EQ (ramp.getStepsToTarget(), 4);   // before any sample rate
    EXPECT_EQ (ramp.getNextValue(), 0.0f);

    host.get<juce::RangedAudioParameter> ("macro1").setValueNotifyingHost (1.0f);
    // Each step is (1 - 0) / 4; once the target is reached, further reads repeat it.
    for (float expected : { 0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 1.0f })
        EXPECT_FLOAT_EQ (ramp.getNextValue(), expected);
}

TEST (EngineParameter, RampLengthFollowsTheSampleRate)
{
    // The step count grows with the rate, so that a ramp lasts about as long at each. In
    // proportion, 9 steps at 96000 would be 4.5 at 48000, where 4 are taken.
    struct Case { float rate; int steps; };
    for (const auto& c : { Case { 44100.0f, 4 }, Case { 48000.0f, 4 }, Case { 88200.0f, 8 }, Case { 96000.0f, 9 } })
    {
        // A new host for each case puts macro1 back at its start; left at 1 by the case before, it
        // would have no distance to ramp.
        ParameterSetHost host;
        auto& macro = host.get<juce::RangedAudioParameter> ("macro1");
        tessel::RampedParameter ramp;
        ramp.attach (host.state, "macro1");
        ramp.setSampleRate (c.rate);
        EXPECT_EQ (ramp.getStepsToTarget(), c.steps) << c.rate;

        ramp.getNextValue();
        macro.setValueNotifyingHost (1.0f);
        EXPECT_EQ (rampLength (ramp), c.steps) << c.rate;
    }
}

TEST (EngineParameter, WithoutARampANewTargetIsTakenAtOnce)
{
    ParameterSetHost host;
    UnrampedParameter plain;
    plain.attach (host.state, "macro1");
    EXPECT_EQ (plain.getStepsToTarget(), 0);
    plain.getNextValue();

    host.get<juce::RangedAudioParameter> ("macro1").setValueNotifyingHost (0.6f);
    // With zero steps to the target, the first read after the change already gives the full value.
    EXPECT_FLOAT_EQ (plain.getNextValue(), 0.6f);
}

TEST (EngineParameter, ATargetWithinTheToleranceDoesNotRestartTheRamp)
{
    ParameterSetHost host;
    auto& macro = host.get<juce::RangedAudioParameter> ("macro1");
    tessel::RampedParameter ramp;
    ramp.attach (host.state, "macro1");
    ramp.getNextValue();

    macro.setValueNotifyingHost (1.0f);
    EXPECT_FLOAT_EQ (ramp.getNextValue(), 0.25f);
    // The target moves by about 6e-8 in mid-ramp. A restart from 0.25 would spread the remaining
    // 0.75 over four new steps and give 0.4375 next, not 0.5.
    ramp.parameterValueChanged (0, std::nextafter (1.0f, 0.0f));
    EXPECT_FLOAT_EQ (ramp.getNextValue(), 0.5f);
    EXPECT_FLOAT_EQ (ramp.getNextValue(), 0.75f);
    EXPECT_FLOAT_EQ (ramp.getNextValue(), 1.0f);
}

TEST (EngineParameter, LockedHostAndOffset)
{
    ParameterSetHost host;
    auto& drive = host.get ("FilterDrive");   // 0..100 %
    tessel::RampedParameter ramp;
    ramp.attach (host.state, "FilterDrive");
    ramp.getNextValue();
    const float before = ramp.getPendingTarget();

    drive.locked = true;
    drive.setValueNotifyingHost (0.5f);
    // While the parameter is locked, a host change neither raises the pending flag nor replaces
    // the target.
    EXPECT_FALSE (ramp.hasPendingTarget());
    EXPECT_EQ (ramp.getPendingTarget(), before);
    drive.locked = false;

    // 0.9 + 0.3 clamps at the end of the range.
    ramp.applyOffset (0.3f);
    // The offset is added to the normalised position, before conversion to percent: 1.2 is clamped
    // to 1, which is 100. Added after conversion it would give 90.3.
    drive.setValueNotifyingHost (0.9f);
    EXPECT_TRUE (ramp.hasPendingTarget());
    EXPECT_FLOAT_EQ (ramp.getPendingTarget(), 100.0f);
}

TEST (EngineParameter, UpdateCallsBackOnlyWhilePendingOrRamping)
{
    ParameterSetHost host;
    tessel::RampedParameter ramp;
    std::vector<float> values;
    ramp.setValueCallback ([&values] (float v) { values.push_back (v); });
    ramp.attach (host.state, "macro1");
    ramp.getNextValue();

    ramp.update (32.0f);
    EXPECT_TRUE (values.empty());

    host.get<juce::RangedAudioParameter> ("macro1").setValueNotifyingHost (1.0f);
    // Two updates more than the ramp needs: the last two find nothing pending and no ramp running,
    // so they make no callback.
    for (int i = 0; i < 6; ++i)
        ramp.update (32.0f);
    // Exact comparison works here because quarters have exact binary forms.
    EXPECT_EQ (values, (std::vector<float> { 0.25f, 0.5f, 0.75f, 1.0f }));
}

TEST (AudioProcessorBase, QueuesHoldAtMost8191AndDrainInPushOrder)
{
    std::vector<int> log;
    QueuedParameter first (log, 1), second (log, 2);
    // Declared after the parameters registered with it, so it is destroyed before them.
    auto engine = std::make_unique<Zen_AudioProcessorBase> (48000.0f, nullptr, nullptr);
    engine->initialiseParameter (first, [] (float) {}, "first");
    engine->initialiseParameter (second, [] (float) {}, "second");
    EXPECT_EQ (first.getName(), "first");

    // One push more than the queue holds. Repeated notifications of one parameter are not merged:
    // each that fits causes its own update.
    for (int i = 0; i < 8192; ++i)
        first.changedOnMessageThread();
    engine->processParameterChanges (32);
    EXPECT_EQ (log.size(), 8191u);

    // The message thread's queue is served before the other one; both keep push order,
    // also once their indices wrap past the end of the array.
    for (int round = 0; round < 3; ++round)
    {
        log.clear();
        std::vector<int> expected;
        for (int i = 0; i < 2500; ++i)
        {
            // Pushed ahead of the message thread's entry on every turn, yet all 2500 of these are
            // served after that whole queue.
            second.changedElsewhere();
            (i % 3 == 0 ? second : first).changedOnMessageThread();
            expected.push_back (i % 3 == 0 ? 2 : 1);
        }
        expected.insert (expected.end(), 2500, 2);
        engine->processParameterChanges (32);
        EXPECT_EQ (log, expected);
    }

    log.clear();
    // The previous pass emptied both queues, so this one updates nothing.
    engine->processParameterChanges (32);
    EXPECT_TRUE (log.empty());
}

TEST (AudioProcessorBase, SampleRateReachesEveryRegisteredParameter)
{
    ParameterSetHost host;
    std::vector<int> log;
    QueuedParameter a (log, 1), b (log, 2);
    a.attach (host.state, "macro1");
    b.attach (host.state, "macro2");
    Zen_AudioProcessorBase engine (48000.0f, &host.state, nullptr);
    engine.initialiseParameter (a, {}, "a");
    engine.initialiseParameter (b, {}, "b");

    // Set once on the engine, the rate reaches both parameters; for the first it shows as the nine
    // steps that belong to 96000.
    engine.setSampleRate (96000.0f);
    EXPECT_EQ (engine.getSampleRate(), 96000.0f);
    EXPECT_EQ (a.getStepsToTarget(), 9);
    EXPECT_EQ (b.getSampleRate(), 96000.0f);
}
