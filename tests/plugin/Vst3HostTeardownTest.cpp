// The instrument in a host that never opened its editor, through the framework's VST3 host
// code. The plug-in's message loop then runs on a thread of the plug-in's own, which the
// host knows nothing of: a modulation amount whose destination the host switches moves its
// display there. Nothing reaches the host's side from that thread, whatever the host does
// with the instance on its own thread (playing, saving, tearing it down): what it has for
// the host is told on the host's thread, inside its next activation or save.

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
// thread (where the test runs): in this test, only the plug-in's own message thread could.
// The test says when it is inside a call to the instance (an activation, a save).
struct FromThePluginsThread : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        if (index == watched)
            watchedHeard.store (true);
        if (! juce::MessageManager::existsAndIsCurrentThread())
            (insideHostCall.load() ? duringCalls : outsideCalls).fetch_add (1);
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override
    {
        if (! juce::MessageManager::existsAndIsCurrentThread())
            (insideHostCall.load() ? duringCalls : outsideCalls).fetch_add (1);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::atomic<bool> insideHostCall { false };
    std::atomic<int> duringCalls { 0 }, outsideCalls { 0 };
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
        const InsideCall call (heard);
        plugin->enableAllBuses();
        plugin->setPlayConfigDetails (0, 2, rate, blockSize);
        plugin->prepareToPlay (rate, blockSize);
    }

    juce::MemoryBlock save()
    {
        const InsideCall call (heard);
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        return state;
    }

    struct InsideCall
    {
        explicit InsideCall (FromThePluginsThread& l) : listener (l) { listener.insideHostCall.store (true); }
        ~InsideCall() { listener.insideHostCall.store (false); }
        FromThePluginsThread& listener;
    };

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

// The host switches the amount's destination a few times, and the plug-in's thread follows
// (the amount's display moves to the last one's unit). The host hears nothing from that
// thread, whether the instance was never activated, is active, or was deactivated, nor
// while it saves or activates the instance; nor is anything lost: in the host's next call
// the host hears the amount, on its own thread, and a state it saves holds it.
TEST_F (Vst3HostWithoutEditor, ThePluginsThreadNeverTellsTheHostAndTheHostsNextCallDoes)
{
    auto witness = load();
    ASSERT_TRUE (witness->valid());

    struct Case { const char* name; bool activated, deactivated, thenSaved; };
    for (const auto& c : { Case { "never activated, then saved", false, false, true },
                           Case { "active, then saved", true, false, true },
                           Case { "deactivated, then activated", true, true, false } })
    {
        SCOPED_TRACE (c.name);
        auto instance = load();
        ASSERT_TRUE (instance->valid());
        if (c.activated)
            instance->activate();
        if (c.deactivated)
            instance->plugin->releaseResources();

        instance->amount->setValueNotifyingHost (0.75f);   // off the centre, where the units differ
        for (int n = 1; n <= 6; ++n)
            instance->switchDestination (n);
        witness->save();
        EXPECT_EQ (instance->heard.outsideCalls.load(), 0);

        instance->heard.watchedHeard.store (false);
        if (c.thenSaved)
        {
            const auto saved = instance->save();
            auto restored = load();
            ASSERT_TRUE (restored->valid());
            restored->plugin->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
            EXPECT_NEAR (restored->amount->getValue(), 0.75f, 1e-4f);
        }
        else
        {
            instance->activate();
        }
        EXPECT_TRUE (instance->heard.watchedHeard.load()) << "the amount never reached the host";
        EXPECT_EQ (instance->heard.outsideCalls.load(), 0);
        EXPECT_EQ (instance->heard.duringCalls.load(), 0) << "the plug-in's thread told the host while the host waited in a call";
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
