// What a host and a musician set right after a MIDI program change, through the framework's
// VST3 host code with no editor open: the change's patch is loaded on the plug-in's own
// message thread, held still here until the value has come, so the load certainly comes
// after it. A mapped controller at the change's sample or later in its block, or in the next
// block, the host's input in the next block, and the host's write on its own thread with the
// transport standing all stand over the patch; a controller in the block before the change
// does not. The instrument plays and saves the value, and the host shows it.
// An instance the host tears down while such a load is due leaves nothing behind.

#include <gtest/gtest.h>

#include <functional>

// Last: the X11 headers define macros that other headers must not see.
#include "tests/plugin/HostedInstance.h"
#include "tests/plugin/PausedMessageThread.h"

using tessel::test::currentPatchName;

namespace programChangeOrder
{
using namespace tessel::test::hosted;

// The filter's cutoff, which the program change moves, on the controller a musician mapped.
constexpr int cutoff = 44;
constexpr int mappedController = 74, controllerValue = 100;

class Vst3HostProgramChangeOrder : public HostedPluginTest
{
protected:
    void SetUp() override
    {
        HostedPluginTest::SetUp();
        // The musician mapped the controller in an earlier session; the mapping is written
        // with the settings as it closes.
        auto session = std::make_unique<Zentrova3AudioProcessor>();
        session->midiCCManager.setLearnTarget ("FilterFreq");
        session->midiCCManager.assignMapping (mappedController);
    }
};

enum class Value
{
    controllerAtTheChangesSample,
    controllerLaterInTheChangesBlock,
    controllerInTheNextBlock,
    hostsInputInTheNextBlock,
    hostsWriteOnItsThread,
    controllerInTheBlockBefore
};

TEST_F (Vst3HostProgramChangeOrder, WhatComesAfterTheChangeStandsOverItsPatch)
{
    const auto second = valuesOf (secondPatch);
    const float fromController = static_cast<float> (controllerValue) / 127.0f, written = 0.3125f;
    ASSERT_GT (std::abs (second[cutoff] - fromController), 0.01f);
    ASSERT_GT (std::abs (second[cutoff] - written), 0.01f);

    struct Case
    {
        const char* what;
        Value value;
        float expected;
    };
    const Case cases[] = {
        { "a mapped controller at the change's sample", Value::controllerAtTheChangesSample, fromController },
        { "a mapped controller later in the change's block", Value::controllerLaterInTheChangesBlock, fromController },
        { "a mapped controller in the next block", Value::controllerInTheNextBlock, fromController },
        { "the host's input in the next block", Value::hostsInputInTheNextBlock, written },
        { "the host's write on its own thread, transport standing", Value::hostsWriteOnItsThread, written },
        { "a mapped controller in the block before the change (the patch replaces it)", Value::controllerInTheBlockBefore, second[cutoff] },
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.what);
        auto host = playingTheFirstPatch();
        ASSERT_NE (host, nullptr);
        auto* parameter = host->plugin->getParameters()[cutoff];
        ASSERT_EQ (parameter->getName (100), "Filter Freq");
        Transport standing (false);
        host->plugin->setPlayHead (&standing);
        // The framework's host hands the values blocks gave to its edit controller with its
        // message loop's next round or its next save, whichever comes first; this host's loop
        // does not run while it plays the blocks below. A value given before them (the first
        // patch's) would reach the controller after the host's own write there, as the host's
        // latest word: let the host's save hand it over first.
        host->save();

        const auto controller = juce::MidiMessage::controllerEvent (1, mappedController, controllerValue);
        {
            tessel::test::PausedMessageThread paused;
            ASSERT_TRUE (paused.isPaused());

            if (test.value == Value::controllerInTheBlockBefore)
            {
                juce::MidiBuffer before;
                before.addEvent (controller, 200);
                host->block (before);
            }
            juce::MidiBuffer change;
            change.addEvent (juce::MidiMessage::programChange (1, 1), 17);
            if (test.value == Value::controllerAtTheChangesSample)
                change.addEvent (controller, 17);
            if (test.value == Value::controllerLaterInTheChangesBlock)
                change.addEvent (controller, 217);
            host->block (change);

            switch (test.value)
            {
                case Value::controllerInTheNextBlock:
                {
                    juce::MidiBuffer next;
                    next.addEvent (controller, 0);
                    host->block (next);
                    break;
                }
                case Value::hostsInputInTheNextBlock:
                    host->block ({}, [&] { parameter->setValue (written); });
                    break;
                case Value::hostsWriteOnItsThread:
                    parameter->beginChangeGesture();
                    parameter->setValueNotifyingHost (written);
                    parameter->endChangeGesture();
                    host->block();
                    break;
                default:
                    host->block();
                    break;
            }
            ASSERT_TRUE (paused.isPaused()) << "the plug-in's message thread ran meanwhile";
        }

        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return currentPatchName (*host->plugin) == secondPatch; }));
        for (int i = 0; i < 4; ++i)
            host->block();
        const auto saved = host->save();

        const auto plays = valuesIn (saved);
        ASSERT_GT (plays.size(), std::size_t (cutoff));
        EXPECT_NEAR (plays[cutoff], test.expected, 1e-6f) << "the instrument plays, and saves, another value";
        EXPECT_NEAR (parameter->getValue(), test.expected, 1e-6f) << "the host shows another value";
        host->plugin->setPlayHead (nullptr);
    }
}

// Instances the host tears down while a program change's work is due: the host's choice
// waiting for its block, that choice given its block with its load due, a MIDI change's
// load due. The plug-in's message thread is let go just before the teardown, so its load
// and the teardown meet (run under the address and thread sanitizers, with busy loops).
TEST_F (Vst3HostProgramChangeOrder, InstancesTornDownWhileTheirProgramChangeIsDue)
{
    enum class Due { choiceWaitingForItsBlock, choiceLoad, midiChangeLoad };
    for (int round = 0; round < 24; ++round)
    {
        const auto due = static_cast<Due> (round % 3);
        SCOPED_TRACE (round);
        auto host = load();
        ASSERT_NE (host, nullptr);
        host->activate();
        host->block();
        {
            tessel::test::PausedMessageThread paused;
            ASSERT_TRUE (paused.isPaused());
            if (due == Due::midiChangeLoad)
            {
                host->blockWithProgram (1);
            }
            else
            {
                host->plugin->setCurrentProgram (1);   // the processor hears it with the next block
                host->block();
                if (due == Due::choiceLoad)
                    host->block();
            }
        }
        host.reset();
    }

    // What the rounds left behind does not reach a new instance: its program change loads.
    auto host = load();
    ASSERT_NE (host, nullptr);
    host->activate();
    host->blockWithProgram (1);
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return currentPatchName (*host->plugin) == secondPatch; }));
}
}
