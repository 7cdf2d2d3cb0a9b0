// Controllers arriving on an audio thread while the message thread learns, edits mappings
// and switches layouts. Meant to run clean under ThreadSanitizer: the audio side reads only
// the published controller map and hands learned controllers over through its ring.

#include "platform/Folders.h"
#include "model/CompressedTreeFile.h"
#include "model/midicc/MidiCCManager.h"
#include "tests/model/ParameterSetHost.h"
#include "tests/support/AudioBlockThread.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

// The two threads mainly have to get through without a race or a crash; the one parameter value is
// checked after the audio thread has stopped.
TEST (MidiCCStress, ControllersAgainstLearnAndLayoutSelection)
{
    const auto folder = tessel::platform::productCommonDataFolder().getChildFile ("CC");
    folder.deleteRecursively();
    const char* ids[] = { "FilterFreq", "FilterQ", "OscMix", "NoiseMix", "Osc2Detune", "DelayState", "DelayLengthLeft", "macro1" };
    for (int layout = 0; layout < 3; ++layout)
    {
        juce::ValueTree tree ("MIDICC");
        tree.setProperty ("instrument", "Zentrova3", nullptr);
        tree.setProperty ("name", "Layout " + juce::String (layout), nullptr);
        // Ids and controllers shift with the layout number, so a selection really moves
        // parameters: layout 1 starts with FilterQ on controller 1.
        for (int i = 0; i < 8; ++i)
            tree.appendChild (juce::ValueTree ("MAPPING", { { "id", ids[(i + layout) % 8] }, { "cc", (i * 3 + layout) % 16 } }), nullptr);
        ASSERT_TRUE (tessel::saveGzippedValueTree (tree, folder.getChildFile ("layout" + juce::String (layout) + ".tscc")));
    }

    tessel::test::ParameterSetHost host;
    Zen_MidiCCManager manager (host.state, {}, "FilterFreq");
    ASSERT_EQ (manager.getLayouts().getNumChildren(), 3);

    // Declared after the host and the manager it uses by reference, so it is destroyed before
    // them.
    tessel::test::AudioBlockThread audio ([&] (juce::MidiBuffer& midi, int i)
    {
        midi.addEvent (juce::MidiMessage::controllerEvent (1, i % 16, i % 128), 0);
        manager.collectLearnMessages (midi);
        if (! manager.isLearning())
            manager.handleControllerMessage (1, (i * 7) % 16, (i * 5) % 128);
    });

    // Both minimums must be met: with slow audio the rounds go on past 300 until 1000 blocks have
    // run.
    for (int round = 0; round < 300 || audio.blocks() < 1000; ++round)
    {
        // Learning is off in one round of four, which lets the audio side apply values.
        manager.setLearnMode (round % 4 != 3);
        manager.setLearnTarget (ids[round % 8]);
        if (round % 5 == 0)
            manager.selectMappingLayout (round % 3);
        if (round % 7 == 0)
            manager.removeMapping (ids[(round + 2) % 8]);
        if (round % 17 == 0)
            manager.rescanMappingLayouts();
        tessel::test::pumpFor (1);
    }

    // From here on, no audio block can change the value checked below.
    audio.stop();

    manager.setLearnMode (false);
    // Learning and removals have altered the mappings, so a known layout is selected again.
    manager.selectMappingLayout (0);
    manager.handleControllerMessage (1, 0, 127);   // layout 0 binds controller 0 to "FilterFreq"
    EXPECT_FLOAT_EQ (host.get ("FilterFreq").getValue(), 1.0f);
}
