// The audio thread takes no lock of ours: a real block thread plays the host's notes,
// pedal, bend, controllers and program changes and automates parameters the way a host
// does, from its very first block, while the message thread plays the on-screen keyboard
// and watches the keys. Every mutex the audio thread locks is recorded; only the
// framework's own may appear: the synthesiser's render lock and the listener locks that
// the framework's setValueNotifyingHost takes for the automated parameter itself (the
// parameter's and the parameter tree adapter's) before our listeners run. Parameters that
// follow an automated one (an amount whose mode follows its destination) take none.

#include "tests/processor/plugin/ProcessorTestSupport.h"
#include "tests/support/AudioBlockThread.h"

#include "model/listeners/AsyncAudioParameterListener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <set>
#include <thread>

using tessel::test::createProcessor;

namespace
{
class ProcessorLocks : public ::testing::Test
{
protected:
    void SetUp() override { tessel::test::isolateHome(); }
};

struct IgnoringListener : juce::AudioProcessorParameter::Listener,
                         juce::AudioProcessorValueTreeState::Listener
{
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool) override {}
    void parameterChanged (const juce::String&, float) override {}
};

// The framework's two listener locks of a parameter, the ones its change notification
// takes: the parameter's own and that of the tree's adapter for it. Adding a listener
// takes each of them and nothing else.
std::vector<const void*> listenerLocksOf (juce::AudioProcessorValueTreeState& tree, juce::RangedAudioParameter& parameter)
{
    IgnoringListener listener;
    std::vector<const void*> found;
    const auto learn = [&found] (const std::function<void()>& addListener)
    {
        const tessel::test::LockCounter locks;
        addListener();
        if (locks.distinctMutexes() == 1)
            found.push_back (locks.mutex (0));
    };
    learn ([&] { parameter.addListener (&listener); });
    learn ([&] { tree.addParameterListener (parameter.getParameterID(), &listener); });
    parameter.removeListener (&listener);
    tree.removeParameterListener (parameter.getParameterID(), &listener);
    return found;
}

// The keys as listeners hear of them, and whether every call came on the message thread.
struct KeyWatcher : tessel::MidiKeyboardState::Listener
{
    std::array<int, 128> down {};
    int hostNotesHeard = 0;   // notes 40..47, which only the host plays
    bool allOnMessageThread = true;

    void handleNoteOn (tessel::MidiKeyboardState*, int, int note, float) override
    {
        hostNotesHeard += note >= 40 && note < 48 ? 1 : 0;
        seen (note, 1);
    }
    void handleNoteOff (tessel::MidiKeyboardState*, int, int note, float) override { seen (note, 0); }

    void seen (int note, int isDown)
    {
        allOnMessageThread = allOnMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
        down[static_cast<std::size_t> (note)] = isDown;
    }
};
}

TEST_F (ProcessorLocks, AudioThreadTakesOnlyTheFrameworksLocksWhileTheScreenKeyboardPlays)
{
    auto processor = createProcessor();
    processor->prepareToPlay (48000.0, 256);
    processor->midiCCManager.setLearnTarget ("FilterQ");
    processor->midiCCManager.assignMapping (74);

    // Host automation: an engine parameter, parameters with dependants (an LFO rate's sync,
    // the aux amounts' modes, a modulation amount's mode), and a macro; each, and one
    // dependant, is also watched by a display's listener.
    std::vector<juce::RangedAudioParameter*> automated;
    for (const auto* identifier : { "FilterFreq", "LFO1Sync", "AuxModDestination", "ModWheelDest", "macro1" })
        automated.push_back (processor->parameters.getParameter (identifier));
    ASSERT_EQ (std::count (automated.begin(), automated.end(), nullptr), 0);
    auto* dependant = processor->parameters.getParameter ("AuxModAmount");
    ASSERT_NE (dependant, nullptr);

    std::set<const void*> allowed { &processor->synth.getRenderLock() };
    for (auto* parameter : automated)
    {
        const auto locks = listenerLocksOf (processor->parameters, *parameter);
        ASSERT_EQ (locks.size(), 2u);
        allowed.insert (locks.begin(), locks.end());
    }

    std::vector<std::unique_ptr<tessel::AsyncAudioParameterListener>> displays;
    auto watched = automated;
    watched.push_back (dependant);
    for (auto* parameter : watched)
    {
        displays.push_back (std::make_unique<tessel::AsyncAudioParameterListener>());
        displays.back()->attachToParameter (parameter, [] (float) {}, false);
    }

    KeyWatcher watcher;
    processor->keyboardState.addListener (&watcher);

    // Filled on the audio thread, read after it stopped.
    std::array<const void*, 64> foreign {};
    std::atomic<int> numForeign { 0 };
    std::atomic<long> renderLocks { 0 };

    {
        const tessel::test::LockCounter messageThreadLocks;

        tessel::test::AudioBlockThread audio ([&] (juce::MidiBuffer& midi, int block)
        {
            juce::AudioBuffer<float> buffer (2, 256);   // before counting: it allocates
            const int note = 40 + block % 8;
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, (block & 1) * 127), 8);   // pedal
            midi.addEvent (juce::MidiMessage::pitchWheel (1, (block * 997) % 16384), 16);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, block % 128), 24);        // mapped
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, block % 128), 32);         // mod wheel
            if (block % 50 == 0)
                midi.addEvent (juce::MidiMessage::programChange (1, block / 50 % 4), 40);
            midi.addEvent (juce::MidiMessage::noteOff (1, note), 200);

            const tessel::test::LockCounter locks;
            for (std::size_t i = 0; i < automated.size(); ++i)
                automated[i]->setValueNotifyingHost (static_cast<float> ((block + (int) i) % 10) / 9.0f);
            processor->processBlock (buffer, midi);

            if (! locks.complete())
                numForeign.fetch_add (1);
            for (int i = 0; i < locks.distinctMutexes(); ++i)
            {
                if (allowed.count (locks.mutex (i)) != 0)
                {
                    if (locks.mutex (i) == &processor->synth.getRenderLock())
                        renderLocks.fetch_add (1);
                    continue;
                }
                const int slot = numForeign.fetch_add (1);
                if (slot < static_cast<int> (foreign.size()))
                    foreign[static_cast<std::size_t> (slot)] = locks.mutex (i);
            }
        });

        // The on-screen keyboard, played through the real keyboard state while blocks run.
        for (int i = 0; i < 200 || audio.blocks() < 200; ++i)
        {
            const int note = 60 + i % 12;
            processor->keyboardState.noteOn (1, note, 0.8f);
            tessel::test::pumpFor (1);
            processor->keyboardState.noteOff (1, note, 0.0f);
        }
        audio.stop();

        // The message thread never took the render lock while the audio ran.
        EXPECT_FALSE (messageThreadLocks.locked (&processor->synth.getRenderLock()));
        EXPECT_TRUE (messageThreadLocks.complete());
    }

    EXPECT_GT (renderLocks.load(), 0) << "the counter sees the framework's render lock";
    EXPECT_EQ (numForeign.load(), 0);
    for (int i = 0; i < std::min (numForeign.load(), static_cast<int> (foreign.size())); ++i)
        ADD_FAILURE() << "the audio thread locked mutex " << foreign[static_cast<std::size_t> (i)];

    // The host's last note was released; the watcher hears it, on the message thread.
    EXPECT_TRUE (tessel::test::pumpUntil ([&]
    {
        for (int note = 40; note < 48; ++note)
            if (watcher.down[static_cast<std::size_t> (note)] != 0)
                return false;
        return true;
    }));
    EXPECT_GT (watcher.hostNotesHeard, 0);
    EXPECT_TRUE (watcher.allOnMessageThread);
    processor->keyboardState.removeListener (&watcher);
}
