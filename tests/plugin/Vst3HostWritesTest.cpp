// A host's writes of the instrument's parameters, through the framework's VST3 host code,
// with no editor open, right after a MIDI program change moved the parameter: the host sets
// it back to the value it had in the patch before (as its undo, or its automation, does) or
// to a value it was never told. Every write is taken, whatever its value, on every road a
// host uses: a change gesture on its message thread, one block's input, an automation lane
// over many blocks with the transport standing or playing, and a write after the host
// stopped playing blocks for a while. The instrument plays, and saves, what the host shows,
// also when the host undid its write just before it saves.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

// Last: the X11 headers define macros that other headers must not see.
#include "tests/plugin/HostedInstance.h"

using tessel::test::currentPatchName;

namespace hostWrites
{
using namespace tessel::test::hosted;
using Vst3HostWrites = HostedPluginTest;

// The parameter the test writes: the filter's cutoff, which the program change moves.
constexpr int cutoff = 44;

enum class Road
{
    gestureOnTheMessageThread,
    oneBlocksInput,
    laneWithTheTransportStanding,
    laneWithTheTransportPlaying,
    afterThreeSecondsWithoutBlocks
};

const char* nameOf (Road road)
{
    switch (road)
    {
        case Road::gestureOnTheMessageThread:       return "a gesture on the host's message thread";
        case Road::oneBlocksInput:                  return "one block's input";
        case Road::laneWithTheTransportStanding:    return "an automation lane, transport standing";
        case Road::laneWithTheTransportPlaying:     return "an automation lane, transport playing";
        case Road::afterThreeSecondsWithoutBlocks:  return "a gesture after 3 s without blocks";
    }
    return "";
}

TEST_F (Vst3HostWrites, EveryWriteIsTakenWhateverItsValue)
{
    const auto first = valuesOf (firstPatch), second = valuesOf (secondPatch);
    ASSERT_EQ (juce::String (description.name), "Zentrova3");
    ASSERT_GT (std::abs (first[cutoff] - second[cutoff]), 0.05f) << "the program change does not move the cutoff";
    // A value of neither patch, which the host was never told: the control.
    const float control = 0.5f * (first[cutoff] + second[cutoff]) + 0.0625f;

    for (const auto road : { Road::gestureOnTheMessageThread, Road::oneBlocksInput, Road::laneWithTheTransportStanding,
                             Road::laneWithTheTransportPlaying, Road::afterThreeSecondsWithoutBlocks })
    {
        for (const float written : { first[cutoff], control })
        {
            SCOPED_TRACE (juce::String (nameOf (road)) + (written == control ? ", a value never told" : ", the first patch's value"));
            auto host = playingTheFirstPatch();
            ASSERT_NE (host, nullptr);
            auto* parameter = host->plugin->getParameters()[cutoff];
            ASSERT_EQ (parameter->getName (100), "Filter Freq");

            Transport transport (road == Road::laneWithTheTransportPlaying);
            host->plugin->setPlayHead (&transport);
            auto audio = std::make_unique<AudioThread> (*host->plugin);

            // The program change; the host's next save tells it the second patch. Without
            // blocks nothing tells it, until the host's own write.
            audio->sendProgram (1);
            ASSERT_TRUE (tessel::test::pumpUntil ([&] { return audio->sent(); }));
            if (road != Road::afterThreeSecondsWithoutBlocks)
            {
                ASSERT_TRUE (tessel::test::pumpUntil ([&] { return currentPatchName (*host->plugin) == secondPatch; }));
                ASSERT_NEAR (parameter->getValue(), second[cutoff], 1e-6f) << "the host does not show the second patch";
            }

            const auto gesture = [&]
            {
                parameter->beginChangeGesture();
                parameter->setValueNotifyingHost (written);
                parameter->endChangeGesture();
            };
            switch (road)
            {
                case Road::gestureOnTheMessageThread:
                    gesture();
                    break;
                case Road::oneBlocksInput:
                    audio.reset();
                    host->block ({}, [&] { parameter->setValue (written); });
                    audio = std::make_unique<AudioThread> (*host->plugin);
                    break;
                case Road::laneWithTheTransportStanding:
                case Road::laneWithTheTransportPlaying:
                {
                    // 1.5 s of blocks, the lane's value before every one.
                    audio->automate (parameter, written);
                    const int from = audio->played();
                    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return audio->played() - from >= int (1.5 * rate / blockSize); }));
                    break;
                }
                case Road::afterThreeSecondsWithoutBlocks:
                    // The host stops playing right after the program change's block.
                    audio.reset();
                    tessel::test::pumpFor (3000);
                    gesture();
                    audio = std::make_unique<AudioThread> (*host->plugin);
                    break;
            }

            // The instrument plays on, the host's timers run; then it saves.
            const int from = audio->played();
            ASSERT_TRUE (tessel::test::pumpUntil ([&] { return audio->played() - from >= 50; }));
            audio.reset();
            tessel::test::pumpFor (100);
            const auto saved = host->save();

            EXPECT_NEAR (parameter->getValue(), written, 1e-6f) << "the host does not show what it wrote";
            EXPECT_EQ (tessel::test::patchNameIn (tessel::test::instrumentStateInHostState (saved).get()), secondPatch);
            const auto plays = valuesIn (saved);
            ASSERT_GT (plays.size(), std::size_t (cutoff));
            EXPECT_NEAR (plays[cutoff], written, 1e-6f) << "the instrument plays, and saves, another value";
            host->plugin->setPlayHead (nullptr);
        }
    }
}
}

namespace hostWrites
{
// The host writes a parameter on its own thread a while after its last block (the transport
// standing, the blocks stopped), then its undo writes the value back, and it saves. Its edit
// controller shows the value back; the framework's wrapper does not pass on a value the
// processor already holds, so nothing but that view tells of the undo. The save keeps the
// value the host shows, and goes on at once. The control: without the undo the write is
// kept.
TEST_F (Vst3HostWrites, ASaveAfterTheHostsUndoKeepsTheValueItShows)
{
    struct Case
    {
        const char* what;
        int sinceLastBlockMs;
        bool undone;
    };
    const Case cases[] = {
        { "write and undo a few ms after the last block", 5, true },
        { "write and undo 500 ms after the last block", 500, true },
        { "write a few ms after the last block (the control)", 5, false },
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.what);
        auto host = playingTheFirstPatch();
        ASSERT_NE (host, nullptr);
        auto* parameter = host->plugin->getParameters()[cutoff];
        Transport standing (false);
        host->plugin->setPlayHead (&standing);
        // The framework's host hands the values blocks gave to its edit controller with its
        // message loop's next round or its next save: let it hand over the first patch's
        // before the host writes, as its running loop does within a frame, or its save below
        // would hand them over after the write, as the host's latest word.
        host->save();
        host->block();

        tessel::test::pumpFor (test.sinceLastBlockMs);
        const float before = parameter->getValue(), written = before > 0.5f ? before - 0.25f : before + 0.25f;
        const auto write = [&] (float value)
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (value);
            parameter->endChangeGesture();
        };
        write (written);
        if (test.undone)
            write (before);

        const auto start = std::chrono::steady_clock::now();
        const auto saved = host->save();
        const auto took = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        std::printf ("%s: the save took %.0f ms\n", test.what, took);

        const float shown = test.undone ? before : written;
        EXPECT_NEAR (parameter->getValue(), shown, 1e-6f) << "the host shows another value";
        const auto plays = valuesIn (saved);
        ASSERT_GT (plays.size(), std::size_t (cutoff));
        EXPECT_NEAR (plays[cutoff], shown, 1e-6f) << "the instrument saves another value than the host shows";
        host->plugin->setPlayHead (nullptr);
    }
}
}
