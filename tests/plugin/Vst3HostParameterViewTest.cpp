// What a host shows of the instrument's parameters, through the framework's VST3 host code
// with no editor open: the plug-in's message loop runs on a thread of the plug-in's own,
// where a program change that came in a block loads its patch. The host shows the patch
// that plays and that it saves, whatever it does around the change (deactivate, save,
// activate), and meanwhile nothing on that thread writes the host's view of a parameter
// while the host's own thread does (the second test is run under the thread sanitizer).

#include "tests/support/Programs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

// Last: the X11 headers define macros that other headers must not see.
#include "tests/plugin/HostedInstance.h"

using tessel::test::currentPatchName;

namespace parameterView
{
using namespace tessel::test::hosted;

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

// A host that records what it hears of the instance (its undo history, automation in touch
// or latch): which of the instrument's parameters it was told, each time it was told.
struct HeardEdits : juce::AudioProcessorListener
{
    explicit HeardEdits (juce::AudioPluginInstance& p) : plugin (p) { plugin.addListener (this); }
    ~HeardEdits() override { plugin.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { heard.push_back (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    // The parameters told since the last call, each as often as it was.
    std::vector<int> take() { return std::exchange (heard, {}); }

    juce::AudioPluginInstance& plugin;
    std::vector<int> heard;   // the host's message thread, where it hears edits
};

using Vst3HostParameterView = HostedPluginTest;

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

// Two instances on the first patch: one gets a program change in a block, the other the same
// change in the host's next block, and the host deactivates and activates the second right
// after that (or a few milliseconds later, as a host may do other things first). While the
// plug-in's message thread loads the first instance's patch, the second one's load waits
// behind it; the activation still tells the patch that will play, and returns after it.
TEST_F (Vst3HostParameterView, AnActivationRightAfterAProgramChangeShowsThePatchWhateverAnotherInstanceLoads)
{
    const std::vector<float> patches[] = { valuesOf (firstPatch), valuesOf (secondPatch) };
    ASSERT_GT (differences (patches[0], patches[1]), 10) << "the two patches are too alike to tell apart";
    auto one = playingTheFirstPatch(), two = playingTheFirstPatch();
    ASSERT_TRUE (one != nullptr && two != nullptr);

    juce::StringArray stale;
    for (int round = 0; round < 40; ++round)
    {
        const int program = 1 - round % 2;
        one->blockWithProgram (program);
        two->blockWithProgram (program);
        std::this_thread::sleep_for (std::chrono::milliseconds (round % 8));
        two->deactivate();
        two->activate();
        if (const int apart = differences (two->view(), patches[program]); apart != 0)
            stale.add ("round " + juce::String (round) + ": " + juce::String (apart) + " parameters");

        // Both play the new patch before the next round.
        for (auto* host : { one.get(), two.get() })
            ASSERT_TRUE (tessel::test::pumpUntil ([&] { return currentPatchName (*host->plugin) == (program == 0 ? firstPatch : secondPatch); }));
    }
    EXPECT_TRUE (stale.isEmpty()) << "activations that showed the other patch: " << stale.joinIntoString ("; ");
}

// After a program change a host's save, or its activation, tells it as edits only what the
// change moved (a value, or the text a value shows, that differs from what the host heard
// last), not every parameter.
TEST_F (Vst3HostParameterView, ASaveOrAnActivationAfterAProgramChangeTellsOnlyWhatTheChangeMoved)
{
    const std::vector<float> patches[] = { valuesOf (firstPatch), valuesOf (secondPatch) };
    const std::vector<juce::String> texts[] = { textsOf (firstPatch), textsOf (secondPatch) };
    std::vector<int> moved;
    for (std::size_t i = 0; i < patches[0].size(); ++i)
        if (std::abs (patches[0][i] - patches[1][i]) > 1e-6f || texts[0][i] != texts[1][i])
            moved.push_back (static_cast<int> (i));
    ASSERT_GT (moved.size(), 10u) << "the two patches are too alike to tell apart";

    auto host = playingTheFirstPatch();
    ASSERT_NE (host, nullptr);
    HeardEdits edits (*host->plugin);

    struct Step { const char* name; bool save; };
    int program = 0;
    for (const auto& step : { Step { "a save", true }, Step { "an activation", false }, Step { "a save", true }, Step { "an activation", false } })
    {
        SCOPED_TRACE (step.name);
        program = 1 - program;
        host->blockWithProgram (program);
        edits.take();
        if (step.save)
            host->save();
        else
        {
            host->deactivate();
            host->activate();
        }
        const auto told = edits.take();

        EXPECT_EQ (differences (host->view(), patches[program]), 0) << "the host shows parameters of the other patch";
        EXPECT_LE (told.size(), moved.size()) << "edits told in the call";
        juce::StringArray needless;
        for (const int index : told)
            if (std::find (moved.begin(), moved.end(), index) == moved.end())
                needless.add (juce::String (index));
        EXPECT_TRUE (needless.isEmpty()) << "parameters told that the change did not move: " << needless.joinIntoString (", ");
    }
}
}
