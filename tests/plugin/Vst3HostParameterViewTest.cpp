// What a host shows of the instrument's parameters, through the framework's VST3 host code
// with no editor open: the plug-in's message loop runs on a thread of the plug-in's own,
// where a program change that came in a block loads its patch. The host shows the patch
// that plays and that it saves, whatever it does around the change (deactivate, save,
// activate), and meanwhile nothing on that thread writes the host's view of a parameter
// while the host's own thread does (the second test is run under the thread sanitizer).

#include "patches/patchfile/PatchIds.h"
#include "platform/Folders.h"
#include "processor/plugin/Zentrova3AudioProcessor.h"
#include "tests/support/FactoryData.h"
#include "tests/support/Programs.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

// Last: the X11 headers define macros that other headers must not see.
#include "tests/plugin/Vst3HostSupport.h"

using tessel::test::currentPatchName;

namespace parameterView
{
namespace ids = tessel::upb::ids;

constexpr double rate = 48000.0;
constexpr int blockSize = 256;
const juce::String firstPatch { "Echo Pluck" }, secondPatch { "Acid Coil" };

// One instance as a host holds it: blocks played on a thread that is not the host's
// message thread (where the test runs and the host does everything else).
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

    void block (juce::MidiBuffer midi = {})
    {
        std::thread audio ([&]
        {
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
// stop; the next block can carry a MIDI program change.
struct AudioThread
{
    explicit AudioThread (juce::AudioPluginInstance& p) : plugin (p), thread ([this] { run(); }) {}
    ~AudioThread() { stop(); }

    void sendProgram (int program) { pending.store (program); }
    // Once the block that carried the program change has been played.
    bool sent() const { return pending.load() < 0; }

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
            plugin.processBlock (buffer, midi);
            if (program >= 0)
                pending.store (-1);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    }

    juce::AudioPluginInstance& plugin;
    std::atomic<int> pending { -1 };
    std::atomic<bool> running { true };
    std::thread thread;
};

// A host's undo history: whenever it hears a value change it takes a state of the instance,
// as the framework's host code allows (which takes the host's message thread for a state).
// It notes a change heard on any thread but the host's message thread.
struct UndoHistory : juce::AudioProcessorListener
{
    explicit UndoHistory (juce::AudioPluginInstance& p) : plugin (p) { plugin.addListener (this); }
    ~UndoHistory() override { plugin.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
    {
        if (! juce::MessageManager::existsAndIsCurrentThread())
            offTheMessageThread.fetch_add (1);
        juce::MemoryBlock state;
        plugin.getStateInformation (state);
        snapshots.fetch_add (1);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioPluginInstance& plugin;
    std::atomic<int> snapshots { 0 }, offTheMessageThread { 0 };
};

// How many of the instrument's parameters (the first `reference.size()` of the host's list)
// the view shows other than the reference does.
int differences (const std::vector<float>& view, const std::vector<float>& reference)
{
    int count = 0;
    for (std::size_t i = 0; i < reference.size() && i < view.size(); ++i)
        count += std::abs (view[i] - reference[i]) > 1e-6f ? 1 : 0;
    return count + (view.size() < reference.size() ? 1 : 0);
}

class Vst3HostParameterView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tessel::test::isolateHome();
        factory = tessel::test::installFactoryPatches();

        // An earlier session gave program 0 and program 1 a patch each, in the browser.
        {
            auto session = std::make_unique<Zentrova3AudioProcessor>();
            const auto slots = session->patchManager.browserState->getChildWithName (ids::progChangeSlots);
            for (const auto& [program, name] : { std::pair { 0, firstPatch }, std::pair { 1, secondPatch } })
            {
                auto slot = slots.getChild (program);
                slot.setProperty (ids::assignedPatch, name, nullptr);
                slot.setProperty (ids::path, factory.getChildFile (name + ".xml").getFullPathName(), nullptr);
            }
        }   // the settings, slots included, are written as the session closes

        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, ZEN_VST3_BUNDLE);
        ASSERT_EQ (found.size(), 1);
        description = *found[0];
    }

    // The instrument's parameters as they are with the patch loaded (in this process).
    std::vector<float> valuesOf (const juce::String& patch) const
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
        const auto reference = std::make_unique<Zentrova3AudioProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        reference->patchManager.selectInLibrary (factory.getChildFile (patch + ".xml").getFullPathName());
        EXPECT_EQ (reference->patchManager.getCurrentPatchName(), patch);

        std::vector<float> values;
        for (auto* parameter : reference->getParameters())
            values.push_back (parameter->getValue());
        return values;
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
        EXPECT_TRUE (tessel::test::pumpUntil ([&] { return currentPatchName (*host->plugin) == firstPatch; }))
            << "program 0 loaded nothing";
        for (int i = 0; i < 4; ++i)
            host->block();
        return host;
    }

    juce::File factory;
    juce::VST3PluginFormat format;
    juce::PluginDescription description;
};

// The program change comes in the last block the instance plays before the host steps in.
// Whatever the host does then, its view is the second patch's, the patch that plays and
// that the state it saves holds; without waiting for another block or a message.
TEST_F (Vst3HostParameterView, FollowsAProgramChangeWhateverTheHostDoesAfterIt)
{
    const auto first = valuesOf (firstPatch), second = valuesOf (secondPatch);
    ASSERT_GT (differences (first, second), 10) << "the two patches are too alike to tell apart";

    struct Steps { const char* name; bool deactivate, save, activate; };
    for (const auto& steps : { Steps { "deactivate, save, activate", true, true, true },
                               Steps { "deactivate, activate", true, false, true },
                               Steps { "save while playing", false, true, false } })
    {
        SCOPED_TRACE (steps.name);
        auto host = playingTheFirstPatch();
        ASSERT_NE (host, nullptr);
        ASSERT_EQ (differences (host->view(), first), 0) << "the host never showed the first patch";

        host->blockWithProgram (1);
        juce::MemoryBlock saved;
        if (steps.deactivate)
            host->deactivate();
        if (steps.save)
            saved = host->save();
        if (steps.activate)
            host->activate();

        const auto shown = host->view();
        EXPECT_EQ (differences (shown, second), 0) << "parameters the host shows from another patch";

        // It stays so while the instance plays on; and it is what the host saves.
        for (int i = 0; i < 5; ++i)
            host->block();
        tessel::test::pumpFor (100);
        EXPECT_EQ (differences (host->view(), second), 0);
        if (saved.isEmpty())
            saved = host->save();
        EXPECT_EQ (tessel::test::patchNameIn (tessel::test::instrumentStateInHostState (saved).get()), secondPatch);
        auto restored = load();
        ASSERT_NE (restored, nullptr);
        restored->plugin->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        EXPECT_EQ (differences (restored->view(), second), 0) << "the saved state holds another patch";
    }
}

// A program change in every block while the host moves a parameter itself (its own writes of
// the instrument's parameters, on its message thread), and between the rounds the host
// deactivates the instance and activates it again, saving it in between every other time.
// Under the thread sanitizer no write of the plug-in's thread meets one of the host's.
TEST_F (Vst3HostParameterView, AProgramChangeInEveryBlockAndSavesBetweenActivationsRaceWithNothing)
{
    auto host = playingTheFirstPatch();
    ASSERT_NE (host, nullptr);
    auto* cutoff = host->plugin->getParameters()[44];
    ASSERT_EQ (cutoff->getName (100), "Filter Freq");

    int program = 0;
    for (int round = 0; round < 8; ++round)
    {
        for (int b = 0; b < 24; ++b)
        {
            program = 1 - program;
            host->blockWithProgram (program);
            // Until the next block the musician turns the knob in the host, while the
            // plug-in's thread loads the program; the host's timers run meanwhile.
            for (int turn = 0; turn < 8; ++turn)
            {
                cutoff->setValueNotifyingHost (static_cast<float> ((b + turn) % 8) / 8.0f);
                tessel::test::pumpFor (1);
            }
        }
        host->deactivate();
        if (round % 2 == 0)
        {
            EXPECT_NE (tessel::test::instrumentStateInHostState (host->save()), nullptr);
        }
        host->activate();
    }

    // The last program plays once the plug-in's thread has loaded it.
    host->block();
    const auto last = program == 0 ? firstPatch : secondPatch;
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return currentPatchName (*host->plugin) == last; }));
}

// The host with the undo history above saves a playing instance (its window closed) just
// after a MIDI program change, and later deactivates it and activates it again after
// another. Both return at once: what the host hears comes on its own thread inside those
// calls, never from a thread of the plug-in's own while the host's thread waits for the
// plug-in (before, the two waited for each other for ever). The host then shows, and saves,
// the patch that plays. (Run in a process of its own: a host that hangs is the fault.)
TEST_F (Vst3HostParameterView, DISABLED_AHostThatTakesAStateWhenItHearsAnEditSavesAndActivatesAfterAProgramChange)
{
    const auto first = valuesOf (firstPatch), second = valuesOf (secondPatch);
    auto host = playingTheFirstPatch();
    ASSERT_NE (host, nullptr);
    auto history = std::make_unique<UndoHistory> (*host->plugin);

    {
        AudioThread audio (*host->plugin);
        audio.sendProgram (1);
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return audio.sent(); }));
        const auto saved = host->save();
        EXPECT_EQ (tessel::test::patchNameIn (tessel::test::instrumentStateInHostState (saved).get()), secondPatch);
        EXPECT_EQ (differences (host->view(), second), 0) << "parameters the host shows from another patch";

        audio.sendProgram (0);
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return audio.sent(); }));
    }
    host->deactivate();
    host->activate();
    EXPECT_EQ (differences (host->view(), first), 0) << "parameters the host shows from another patch";
    EXPECT_EQ (currentPatchName (*host->plugin), firstPatch);

    EXPECT_GT (history->snapshots.load(), 0) << "the host heard no edit";
    EXPECT_EQ (history->offTheMessageThread.load(), 0) << "edits the host heard off its message thread";
    history.reset();
    host.reset();   // the release returns too
}

TEST_F (Vst3HostParameterView, AHostThatTakesAStateWhenItHearsAnEditSavesAndActivatesAfterAProgramChange)
{
    const auto run = tessel::test::runOwnTest ("Vst3HostParameterView.DISABLED_AHostThatTakesAStateWhenItHearsAnEditSavesAndActivatesAfterAProgramChange", 120000);
    ASSERT_NE (run.exitCode, -1) << "the host's save or activation never returned:\n" << run.output;
    EXPECT_TRUE (tessel::test::passedAlone (run)) << run.output;
}
}
