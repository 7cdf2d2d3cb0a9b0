// Where the mod wheel, the pitch bend and a mapped controller take effect, through the
// processor as a host plays it: a held note, and one such event at sample k of a block.
//
// The three reach the engine through their parameters, as events at the start of the block
// that brings them, wherever they lie in it. So the sound differs from the same render
// without the event from that block's first engine sub-block (32 samples) on, and not
// before. A host may play its blocks on a thread of its own or, rendering offline, on the
// message thread: the block is the same either way, sample for sample (the engine's
// random numbers are per thread, so each render starts them afresh).

#include "tests/processor/plugin/ProcessorTestSupport.h"

#include "model/Numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

using tessel::test::createProcessor;

namespace blockEventTiming
{
namespace
{
constexpr int n = 128;            // host samples a block: four engine sub-blocks
constexpr int subBlock = 32;      // host samples an engine sub-block
constexpr int eventBlock = 4;     // the block that brings the event
constexpr int blocks = eventBlock + 3;
constexpr int mappedController = 74;

// Who plays the blocks.
enum class Player { messageThread, threadOfItsOwn };

// The left channel of the initial patch holding key 60 from sample 0, with `event` (if
// any) at sample k of the event block. The wheel moves the pitch as far as it can, and
// controller 74 is mapped to the volume.
std::vector<float> render (Player player, const juce::MidiMessage* event, int k)
{
    tessel::test::isolateHome();
    auto processor = createProcessor();
    processor->patchManager.applyPatch (processor->parameters.initPatch.createCopy());
    processor->parameters.getParameter ("ModWheelPitchAmount")->setValueNotifyingHost (1.0f);
    processor->midiCCManager.setLearnTarget ("Volume");
    processor->midiCCManager.assignMapping (mappedController);
    processor->prepareToPlay (48000.0, n);

    std::vector<float> left;
    const auto play = [&]
    {
        tessel::Random15::seed (1);
        juce::AudioBuffer<float> buffer (2, n);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            midi.clear();
            if (b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            if (b == eventBlock && event != nullptr)
                midi.addEvent (*event, k);
            processor->processBlock (buffer, midi);
            left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        }
    };

    if (player == Player::messageThread)
        play();
    else
        std::thread (play).join();
    return left;
}

// The first sample where two renders differ, or -1.
long firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            return static_cast<long> (i);
    return a.size() == b.size() ? -1 : static_cast<long> (std::min (a.size(), b.size()));
}
}

TEST (BlockEventTiming, WheelBendAndMappedControllerSoundFromTheBlockThatBringsThem)
{
    const auto quiet = render (Player::threadOfItsOwn, nullptr, 0);
    ASSERT_EQ (firstDifference (quiet, render (Player::messageThread, nullptr, 0)), -1) << "the renders are not repeatable";
    ASSERT_GT (*std::max_element (quiet.begin(), quiet.end()), 0.01f) << "the note does not sound";

    struct Event
    {
        const char* what;
        juce::MidiMessage message;
    };
    const Event events[] = {
        { "mod wheel", juce::MidiMessage::controllerEvent (1, 1, 127) },
        { "pitch bend", juce::MidiMessage::pitchWheel (1, 16383) },
        { "mapped controller", juce::MidiMessage::controllerEvent (1, mappedController, 40) },
    };

    constexpr long blockStart = static_cast<long> (eventBlock) * n;
    for (const auto& event : events)
    {
        for (const int k : { 0, 45, n - 1 })
        {
            SCOPED_TRACE (std::string (event.what) + " at sample " + std::to_string (k) + " of its block");
            const auto onItsOwnThread = render (Player::threadOfItsOwn, &event.message, k);
            const auto onTheMessageThread = render (Player::messageThread, &event.message, k);
            EXPECT_EQ (firstDifference (onTheMessageThread, onItsOwnThread), -1) << "the player's thread changes the sound";

            for (const auto* played : { &onItsOwnThread, &onTheMessageThread })
            {
                const long from = firstDifference (*played, quiet);
                ASSERT_NE (from, -1) << "never sounds";
                EXPECT_GE (from, blockStart) << "sounds before the block that brings it";
                EXPECT_LT (from, blockStart + subBlock) << "sounds " << from - blockStart << " samples after its block's start";
            }
        }
    }
}
}
