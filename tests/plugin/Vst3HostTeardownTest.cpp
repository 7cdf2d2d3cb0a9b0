// The instrument in a host that never opened its editor, through the framework's VST3 host
// code. The plug-in's message loop then runs on a thread of the plug-in's own, which the
// host knows nothing of: a modulation amount whose destination the host switches moves its
// display there, and tells the host. The host tears an instance down on its own thread
// without waiting for that thread, so from the moment the host deactivates the instance
// nothing may reach it from there; what was held back is told when the host activates the
// instance again.

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace withoutEditor
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

// What reaches the host's side of an instance from a thread other than the host's message
// thread (where the test runs): in this test, only the plug-in's own message thread.
struct FromThePluginsThread : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            return;
        values.fetch_add (1);
        if (index == watched)
            watchedHeard.store (true);
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override
    {
        if (! juce::MessageManager::existsAndIsCurrentThread())
            gestures.fetch_add (1);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    int heard() const { return values.load() + gestures.load(); }

    std::atomic<int> values { 0 }, gestures { 0 };
    int watched = -1;   // set before the listener is added
    std::atomic<bool> watchedHeard { false };
};

// One instance as the host holds it, the host's side listened to.
struct Instance
{
    Instance (juce::VST3PluginFormat& format, const juce::PluginDescription& description)
    {
        juce::String error;
        plugin = format.createInstanceFromDescription (description, rate, blockSize, error);
        if (plugin == nullptr)
        {
            ADD_FAILURE() << error;
            return;
        }
        for (auto* parameter : plugin->getParameters())
        {
            if (parameter->getName (100) == "Aux Mod Dest")
                destination = parameter;
            if (parameter->getName (100) == "Aux Lfo Amount")
                amount = parameter;
        }
        if (amount != nullptr)
            heard.watched = amount->getParameterIndex();
        plugin->addListener (&heard);
    }

    ~Instance()
    {
        if (plugin == nullptr)
            return;
        plugin->releaseResources();
        plugin->removeListener (&heard);
    }

    bool valid() const { return plugin != nullptr && destination != nullptr && amount != nullptr; }

    void activate()
    {
        plugin->enableAllBuses();
        plugin->setPlayConfigDetails (0, 2, rate, blockSize);
        plugin->prepareToPlay (rate, blockSize);
    }

    // The host moves the destination (its n-th choice of nine), which switches the
    // amount's mode: the plug-in's message thread follows.
    void switchDestination (int n) { destination->setValueNotifyingHost (static_cast<float> (n % 9) / 8.0f); }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::AudioProcessorParameter* destination = nullptr;
    juce::AudioProcessorParameter* amount = nullptr;
    FromThePluginsThread heard;
};

class Vst3HostWithoutEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, ZEN_VST3_BUNDLE);
        ASSERT_EQ (found.size(), 1);
        description = *found[0];
    }

    std::unique_ptr<Instance> load()
    {
        auto instance = std::make_unique<Instance> (format, description);
        EXPECT_TRUE (instance->valid());
        return instance;
    }

    juce::VST3PluginFormat format;
    juce::PluginDescription description;
};
}

using withoutEditor::Vst3HostWithoutEditor;

// An active instance (the witness) tells the host from the plug-in's thread, and by the
// third round of it that thread has served whatever another instance asked of it before the
// first (each round is asked for after the last one was heard). The quiet instance is one
// the host never activated, or deactivated: it tells nothing meanwhile. What it held back
// (the amount, in its new unit) is not lost: the state the host then saves holds it, and
// the host hears it once it activates the instance.
TEST_F (Vst3HostWithoutEditor, AnInactiveInstanceTellsTheHostNothingFromThePluginsThread)
{
    auto witness = load();
    ASSERT_TRUE (witness->valid());
    witness->activate();

    struct Case { const char* name; bool wasActive; bool thenSaved; };
    for (const auto& c : { Case { "never activated, then saved", false, true }, Case { "deactivated, then activated", true, false } })
    {
        auto quiet = load();
        ASSERT_TRUE (quiet->valid());
        if (c.wasActive)
        {
            quiet->activate();
            quiet->plugin->releaseResources();
        }

        quiet->amount->setValueNotifyingHost (0.75f);   // off the centre, where the units differ
        for (int n = 1; n <= 4; ++n)
            quiet->switchDestination (n);

        for (int round = 1; round <= 3; ++round)
        {
            const int before = witness->heard.values.load();
            witness->switchDestination (round);
            ASSERT_TRUE (tessel::test::pumpUntil ([&] { return witness->heard.values.load() > before; }))
                << "the active instance's amount never reached the host";
        }
        EXPECT_EQ (quiet->heard.heard(), 0) << c.name;

        if (c.thenSaved)
        {
            juce::MemoryBlock saved;
            quiet->plugin->getStateInformation (saved);
            auto restored = load();
            ASSERT_TRUE (restored->valid());
            restored->plugin->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
            EXPECT_NEAR (restored->amount->getValue(), 0.75f, 1e-4f) << c.name;
        }
        else
        {
            quiet->heard.watchedHeard.store (false);
            quiet->activate();
            EXPECT_TRUE (tessel::test::pumpUntil ([&] { return quiet->heard.watchedHeard.load(); }))
                << c.name << ": the held-back amount never reached the host";
        }
    }
}

// Instances torn down by the host while the plug-in's thread has announcements of theirs
// to make (run under the thread sanitizer, which sees the host's teardown race with them).
TEST_F (Vst3HostWithoutEditor, TearsDownInstancesWhileThePluginsThreadAnnounces)
{
    for (int round = 0; round < 12; ++round)
    {
        auto instance = load();
        ASSERT_TRUE (instance->valid());
        if (round % 2 == 0)
            instance->activate();
        for (int n = 0; n < 40; ++n)
            instance->switchDestination (n * 5);
        instance.reset();
    }
}
