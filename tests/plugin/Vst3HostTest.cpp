// Loads the built plug-in the way a real host does, through the framework's VST3
// hosting code, and plays it.

#include "tests/processor/model/ParameterSetHost.h"
#include "tests/support/FactoryData.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
class Vst3Host : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Installed as a user would have it, so the plug-in starts on the first factory patch.
        zen::test::installFactoryPatches();

        const juce::File bundle (ZEN_VST3_BUNDLE);
        ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();

        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle.getFullPathName());
        ASSERT_EQ (found.size(), 1);
        description = *found[0];

        juce::String error;
        plugin = format.createInstanceFromDescription (description, 48000.0, 256, error);
        ASSERT_NE (plugin, nullptr) << error;
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->releaseResources();
        plugin.reset();
    }

    juce::MemoryBlock render (int blocks, bool withNote)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (int i = 0; i < blocks; ++i)
        {
            midi.clear();
            if (withNote && i == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
            if (withNote && i == blocks - 1)
                midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
            buffer.clear();
            plugin->processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int s = 0; s < buffer.getNumSamples(); ++s)
                {
                    EXPECT_TRUE (std::isfinite (buffer.getSample (ch, s)));
                    peak = std::max (peak, std::abs (buffer.getSample (ch, s)));
                }
        }
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        return state;
    }

    float peak = 0.0f;
    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};
}

TEST_F (Vst3Host, IdentityAsTheHostSeesIt)
{
    EXPECT_EQ (description.name, "Zentrova3");
    EXPECT_EQ (description.manufacturerName, "Tessel");
    EXPECT_EQ (description.version, "1.0.2");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (description.category, "Instrument|Synth");
    EXPECT_EQ (plugin->getMainBusNumOutputChannels(), 2);
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
}

// The instrument's 182 parameters in host order, then what the framework's VST3 layer
// adds: its bypass switch and 16 x 130 stand-ins for MIDI controllers.
TEST_F (Vst3Host, SeesTheInstrumentsParametersInHostOrder)
{
    zen::test::ParameterSetHost layout;
    const auto& ours = layout.getParameters();
    const auto& seen = plugin->getParameters();
    ASSERT_EQ (ours.size(), 182);
    ASSERT_EQ (seen.size(), 182 + 1 + 16 * 130);

    for (int i = 0; i < ours.size(); ++i)
        EXPECT_EQ (seen[i]->getName (100), ours[i]->getName (100)) << i;
    EXPECT_EQ (seen[182]->getName (100), "Bypass");
    EXPECT_TRUE (seen[183]->getName (100).startsWith ("MIDI CC"));
}

TEST_F (Vst3Host, PlaysANoteAndRoundTripsItsState)
{
    plugin->enableAllBuses();
    plugin->setPlayConfigDetails (0, 2, 48000.0, 256);
    plugin->prepareToPlay (48000.0, 256);

    // "FilterFreq" (host position 44), as a host's automation would set it.
    auto* filterFreq = plugin->getParameters()[44];
    ASSERT_EQ (filterFreq->getName (100), "Filter Freq");
    filterFreq->setValueNotifyingHost (0.625f);

    const auto state = render (20, true);
    ASSERT_GT (state.getSize(), 0u);
    EXPECT_GT (peak, 0.01f) << "the first factory patch plays the note";

    juce::String error;
    auto second = format.createInstanceFromDescription (description, 48000.0, 256, error);
    ASSERT_NE (second, nullptr) << error;
    second->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    EXPECT_NEAR (second->getParameters()[44]->getValue(), 0.625f, 1e-6f);
    juce::MemoryBlock restored;
    second->getStateInformation (restored);
    EXPECT_EQ (restored, state);
    second.reset();
}

