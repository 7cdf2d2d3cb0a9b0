#pragma once

// The built plug-in as the framework's VST3 host code holds it with no editor open: the
// plug-in's message loop runs on a thread of the plug-in's own, where a program change
// that came in a block loads its patch. The host does everything on its message thread
// (where the test runs) but play blocks, which come on threads of its own: one block at a
// time (HostedInstance::block), or block after block (AudioThread).
//
// The fixture gives programs 0 and 1 a factory patch each, as an earlier session did in
// the browser, and tells the parameters' values with either patch loaded.

#include "patches/patchfile/PatchIds.h"
#include "processor/plugin/Zentrova3AudioProcessor.h"
#include "tests/plugin/ProgramSlots.h"
#include "tests/support/FactoryData.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

// Last: the X11 headers define macros that other headers must not see.
#include "tests/plugin/Vst3HostSupport.h"

namespace tessel::test::hosted
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;
const juce::String firstPatch { "Echo Pluck" }, secondPatch { "Acid Coil" };

// A host's transport, playing or standing.
struct Transport : juce::AudioPlayHead
{
    explicit Transport (bool isPlaying) : playing (isPlaying) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo position;
        position.setIsPlaying (playing);
        position.setTimeInSamples (0);
        position.setBpm (120.0);
        return position;
    }

    const bool playing;
};

struct HostedInstance
{
    HostedInstance (juce::VST3PluginFormat& format, const juce::PluginDescription& description)
    {
        juce::String error;
        plugin = format.createInstanceFromDescription (description, rate, blockSize, error);
        if (plugin == nullptr)
        {
            ADD_FAILURE() << error;
            return;
        }
        plugin->enableAllBuses();
        plugin->setPlayConfigDetails (0, 2, rate, blockSize);
    }

    ~HostedInstance()
    {
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    void activate() { plugin->prepareToPlay (rate, blockSize); }
    void deactivate() { plugin->releaseResources(); }

    // One block, on a thread of its own; `before` runs there first (a host's automation).
    void block (juce::MidiBuffer midi = {}, const std::function<void()>& before = {})
    {
        std::thread audio ([&]
        {
            if (before)
                before();
            juce::AudioBuffer<float> buffer (2, blockSize);
            buffer.clear();
            plugin->processBlock (buffer, midi);
        });
        audio.join();
    }

    // A block that carries a MIDI program change.
    void blockWithProgram (int program)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::programChange (1, program), 17);
        block (midi);
    }

    juce::MemoryBlock save() const
    {
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        return state;
    }

    // The host's own view of every parameter: what it shows, records and automates from.
    std::vector<float> view() const
    {
        std::vector<float> values;
        for (auto* parameter : plugin->getParameters())
            values.push_back (parameter->getValue());
        return values;
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

// A host plays the instance on an audio thread of its own, block after block, until told to
// stop; the next block can carry a MIDI program change, and an automation lane of the host
// can set a parameter before every block.
struct AudioThread
{
    explicit AudioThread (juce::AudioPluginInstance& p) : plugin (p), thread ([this] { run(); }) {}
    ~AudioThread() { stop(); }

    void sendProgram (int program) { pending.store (program); }
    // Once the block that carried the program change has been played.
    bool sent() const { return pending.load() < 0; }

    // The host's automation: the value goes to the parameter before every block from now on
    // (a negative value ends it).
    void automate (juce::AudioProcessorParameter* parameter, float value)
    {
        automated.store (parameter);
        lane.store (value);
    }
    // Blocks played so far.
    int played() const { return blocks.load(); }

    void stop()
    {
        running.store (false);
        if (thread.joinable())
            thread.join();
    }

    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        while (running.load())
        {
            buffer.clear();
            midi.clear();
            const int program = pending.load();
            if (program >= 0)
                midi.addEvent (juce::MidiMessage::programChange (1, program), 3);
            if (auto* parameter = automated.load(); parameter != nullptr && lane.load() >= 0.0f)
                parameter->setValue (lane.load());
            plugin.processBlock (buffer, midi);
            blocks.fetch_add (1);
            if (program >= 0)
                pending.store (-1);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    }

    juce::AudioPluginInstance& plugin;
    std::atomic<int> pending { -1 }, blocks { 0 };
    std::atomic<juce::AudioProcessorParameter*> automated { nullptr };
    std::atomic<float> lane { -1.0f };
    std::atomic<bool> running { true };
    std::thread thread;
};

// How many of the instrument's parameters (the first `reference.size()` of the host's list)
// the view shows other than the reference does.
inline int differences (const std::vector<float>& view, const std::vector<float>& reference)
{
    int count = 0;
    for (std::size_t i = 0; i < reference.size() && i < view.size(); ++i)
        count += std::abs (view[i] - reference[i]) > 1e-6f ? 1 : 0;
    return count + (view.size() < reference.size() ? 1 : 0);
}

// The normalised values of the instrument's parameters in a state the host saved, in the
// processor's order: what the instrument plays.
inline std::vector<float> valuesIn (const juce::MemoryBlock& saved)
{
    std::vector<float> values;
    const auto state = instrumentStateInHostState (saved);
    if (state == nullptr)
        return values;
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*state, block);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    const auto reader = std::make_unique<Zentrova3AudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    reader->setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    for (auto* parameter : reader->getParameters())
        values.push_back (parameter->getValue());
    return values;
}

class HostedPluginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        isolateHome();
        factory = installFactoryPatches();

        // An earlier session gave program 0 and program 1 a patch each, in the browser.
        {
            auto session = std::make_unique<Zentrova3AudioProcessor>();
            assignProgramSlots (*session->patchManager.browserState, { { 0, factory.getChildFile (firstPatch + ".xml") },
                                                                       { 1, factory.getChildFile (secondPatch + ".xml") } });
        }   // the settings, slots included, are written as the session closes

        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, ZEN_VST3_BUNDLE);
        ASSERT_EQ (found.size(), 1);
        description = *found[0];
    }

    // The instrument's parameters as they are with the patch loaded (in this process): their
    // values, or the texts they show.
    std::vector<float> valuesOf (const juce::String& patch) const
    {
        const auto reference = withPatch (patch);
        std::vector<float> values;
        for (auto* parameter : reference->getParameters())
            values.push_back (parameter->getValue());
        return values;
    }

    std::vector<juce::String> textsOf (const juce::String& patch) const
    {
        const auto reference = withPatch (patch);
        std::vector<juce::String> texts;
        for (auto* parameter : reference->getParameters())
            texts.push_back (parameter->getCurrentValueAsText());
        return texts;
    }

    std::unique_ptr<Zentrova3AudioProcessor> withPatch (const juce::String& patch) const
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
        auto reference = std::make_unique<Zentrova3AudioProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        reference->patchManager.selectInLibrary (factory.getChildFile (patch + ".xml").getFullPathName());
        EXPECT_EQ (reference->patchManager.getCurrentPatchName(), patch);
        return reference;
    }

    std::unique_ptr<HostedInstance> load()
    {
        auto instance = std::make_unique<HostedInstance> (format, description);
        return instance->plugin != nullptr ? std::move (instance) : nullptr;
    }

    // An active instance that plays the first patch, loaded by program 0.
    std::unique_ptr<HostedInstance> playingTheFirstPatch()
    {
        auto host = load();
        if (host == nullptr)
            return nullptr;
        host->activate();
        host->blockWithProgram (0);
        EXPECT_TRUE (pumpUntil ([&] { return currentPatchName (*host->plugin) == firstPatch; }))
            << "program 0 loaded nothing";
        for (int i = 0; i < 4; ++i)
            host->block();
        return host;
    }

    juce::File factory;
    juce::VST3PluginFormat format;
    juce::PluginDescription description;
};
}
