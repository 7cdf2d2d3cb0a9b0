// The processor with the real synth: what the host's blocks change reaches the parameters,
// their displays and the engine, without the audio thread allocating.

#include "tests/processor/plugin/ProcessorTestSupport.h"

#include "processor/model/parameters/CurvedParameters.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using zen::test::createProcessor;

namespace
{
class ProcessorEngine : public ::testing::Test
{
protected:
    void SetUp() override { zen::test::isolateHome(); }
};

ZentrovaParameter& parameterOf (Zentrova3AudioProcessor& processor, const char* identifier)
{
    return *dynamic_cast<ZentrovaParameter*> (processor.parameters.getParameter (identifier));
}

// Everything a control shows of a parameter besides its value: unit, widest text, range,
// and the text of the current value.
std::string displayOf (ZentrovaParameter& parameter)
{
    char label[32] {}, widest[32] {}, text[32] {};
    parameter.getLabelText (label, sizeof label);
    parameter.getWidestText (widest, sizeof widest);
    parameter.getTextForValue (text, sizeof text);
    const auto& range = parameter.getNormalisableRange();
    return std::string (label) + " | " + widest + " | " + std::to_string (range.start) + ".." + std::to_string (range.end) + " | " + text;
}

void mapController (Zentrova3AudioProcessor& processor, const char* identifier, int controller)
{
    processor.midiCCManager.setLearnTarget (identifier);
    processor.midiCCManager.assignMapping (controller);
}
}

TEST_F (ProcessorEngine, AutomationOnTheAudioThreadMovesDisplaysThereWithoutAllocating)
{
    // Three rules by which parameters follow others, reached from mapped controllers in a
    // host block: the separation range follows the filter type, the aux amounts follow the
    // aux destination, the LFO rate follows its sync.
    struct Rule
    {
        const char* source;
        int controller;
        const char* follower;
    };
    const Rule rules[] = {
        { "FilterType", 20, "FilterSep" },
        { "AuxModDestination", 21, "AuxModAmount" },
        { "LFO1Sync", 22, "LFO1Rate" },
    };

    auto processor = createProcessor();
    auto reference = createProcessor();   // the same changes made on the message thread
    processor->prepareToPlay (48000.0, 256);
    for (const auto& rule : rules)
    {
        mapController (*processor, rule.source, rule.controller);
        parameterOf (*processor, rule.source).setValueNotifyingHost (0.0f);
        parameterOf (*reference, rule.source).setValueNotifyingHost (0.0f);
    }

    zen::test::pumpFor (50);   // the message queue runs empty
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        processor->processBlock (buffer, midi);

        for (const auto& rule : rules)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, rule.controller, 127), 10);
        const zen::test::AllocationCounter allocations;
        processor->processBlock (buffer, midi);
        EXPECT_EQ (allocations.count(), 0);
    });
    audio.join();

    std::vector<std::string> afterBlock;
    for (const auto& rule : rules)
        afterBlock.push_back (displayOf (parameterOf (*processor, rule.follower)));

    for (const auto& rule : rules)
        parameterOf (*reference, rule.source).setValueNotifyingHost (1.0f);

    for (std::size_t i = 0; i < std::size (rules); ++i)
    {
        const auto& rule = rules[i];
        SCOPED_TRACE (rule.follower);
        auto& follower = parameterOf (*processor, rule.follower);
        const auto expected = displayOf (parameterOf (*reference, rule.follower));
        ASSERT_EQ (parameterOf (*processor, rule.source).getValue(), 1.0f);
        EXPECT_NE (afterBlock[i], expected);   // not written on the audio thread
        EXPECT_TRUE (zen::test::pumpUntil ([&] { return displayOf (follower) == expected; })) << displayOf (follower) << " / " << expected;
    }
}
