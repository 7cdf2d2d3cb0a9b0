// Host automation of the macros on its own thread while the message thread edits the
// mappings. Meant to run clean under ThreadSanitizer: the posting thread only ever reads
// published snapshots and atomics.

#include "tests/model/macros/MacroEngineRig.h"

#include <gtest/gtest.h>
#include <thread>

TEST (MacroStress, AutomationAgainstMappingEdits)
{
    tessel::test::MacroEngineRig rig;
    auto& host = rig.host;
    auto& manager = rig.manager;
    auto& macro1 = rig.macro (1);
    auto& macro2 = rig.macro (2);
    const char* targets[] = { "FilterDrive", "OscMix", "NoiseMix", "FilterQ", "Osc2Detune", "DelayLengthLeft" };

    std::atomic<bool> stop { false };
    std::atomic<int> automationSteps { 0 };
    std::thread automation ([&]
    {
        for (int i = 0; ! stop.load(); ++i)
        {
            // Both values run from 0 to 1 inclusive. The cycles of 101 and 37 steps differ in
            // length, so the macros keep meeting in new combinations.
            macro1.setValueNotifyingHost ((float) (i % 101) / 100.0f);
            macro2.setValueNotifyingHost ((float) (i % 37) / 36.0f);
            automationSteps.fetch_add (1);
        }
    });

    // The rows are rings of fixed size, so they are emptied every round, on the one thread that
    // reads them.
    const auto drainPosted = [&]
    {
        for (int row : { tessel::test::MacroEngineRig::messageThreadRow, tessel::test::MacroEngineRig::otherThreadRow })
            rig.takePosted (row);
    };

    // Runs past 400 rounds until automation has made 1000 steps, so the edits overlap it even if
    // its thread starts late.
    for (int round = 0; round < 400 || automationSteps.load() < 1000; ++round)
    {
        const char* target = targets[round % 6];
        macro1.addMapping (target);
        // Amounts run from -1.0 at round 0 to 1.0 at round 20, then start again.
        macro1.setMappingAmount (target, (float) (round % 21 - 10) / 10.0f);
        // Three places further on, so the macros edit different targets within a round but the
        // same ones across rounds.
        macro2.addMapping (targets[(round + 3) % 6]);
        macro2.setMappingAmount (targets[(round + 3) % 6], 0.5f);
        if (round % 3 == 0)
            macro1.removeMapping (targets[(round + 1) % 6]);
        if (round % 7 == 0)
            host.undoManager.undo();
        if (round % 11 == 0)
            manager.applyMacroData (manager.createMacroDataTree(), "macro2");
        if (round % 13 == 0)
            macro2.removeAllMappings();
        drainPosted();
    }

    stop = true;
    // The final drain must follow the join, as the thread may post until it ends.
    automation.join();
    drainPosted();

    // Once automation has stopped, the offsets follow the last mappings exactly.
    macro1.removeAllMappings();
    macro2.removeAllMappings();
    macro1.addMapping ("FilterDrive");
    host.get ("FilterDrive").setValueNotifyingHost (0.3f);
    macro1.setMappingAmount ("FilterDrive", 0.4f);
    macro1.setValueNotifyingHost (0.5f);
    // Base 0.3 plus amount 0.4 times macro value 0.5 gives 0.5.
    EXPECT_FLOAT_EQ (host.get ("FilterDrive").getModulatedValue(), 0.5f);
    for (const char* other : { "OscMix", "NoiseMix", "FilterQ", "Osc2Detune", "DelayLengthLeft" })
        EXPECT_EQ (host.get (other).getModulationOffset(), 0.0f) << other;
}
