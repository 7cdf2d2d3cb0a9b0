// The processor with the real synth: what the host's blocks change reaches the parameters,
// their displays and the engine, without the audio thread allocating.

#include "tests/processor/plugin/ProcessorTestSupport.h"

#include "processor/synth/RoutingTable.h"
#include "model/parameters/CurvedParameters.h"
#include "model/parameters/MacroProcessorParameter.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace EventCode = tessel::EventCode;
namespace ParamIndex = tessel::ParamIndex;
namespace Routing = tessel::Routing;

using tessel::test::createProcessor;

namespace
{
class ProcessorEngine : public ::testing::Test
{
protected:
    void SetUp() override { tessel::test::isolateHome(); }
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

// The initial patch with every parameter it holds moved to another legal value.
juce::ValueTree movedPatch (Zentrova3AudioProcessor& processor)
{
    auto patch = processor.parameters.initPatch.createCopy();
    for (auto child : patch.getChildWithName ("parameter_data"))
    {
        if (auto* parameter = processor.parameters.getParameter (child["id"].toString()))
        {
            const auto& range = parameter->getNormalisableRange();
            const float normalised = range.convertTo0to1 ((float) child["value"]);
            const float moved = normalised < 0.5f ? 0.8f : 0.2f;
            child.setProperty ("value", range.snapToLegalValue (range.convertFrom0to1 (moved)), nullptr);
        }
    }
    return patch;
}

// What the engine's consumers would take from the queues in the next block: the last
// value per code in each queue, and the patch markers in service order.
struct Delivered
{
    std::map<int, int> amplifier, parameter, keyboard, effects;
    std::vector<int> patchMarkers;
};

Delivered deliverOneBlock (Zentrova3AudioProcessor& processor)
{
    auto& queues = processor.synth.getQueues();
    queues.prepareToRead();
    processor.synth.resyncAfterDrops();   // as the render does, before the consumers read

    Delivered delivered;
    const std::pair<ControlCue<VoiceEvent>*, std::map<int, int>*> targets[] = {
        { &queues.amplifierQueue, &delivered.amplifier },
        { &queues.parameterQueue, &delivered.parameter },
        { &queues.keyboardQueue, &delivered.keyboard },
        { &queues.effectsQueue, &delivered.effects },
    };
    for (const auto& [queue, last] : targets)
    {
        for (auto e = queue->pop(); ! e.isEmpty(); e = queue->pop())
        {
            (*last)[e.code] = e.value.i;
            if (queue == &queues.keyboardQueue && e.code == EventCode::PatchLoading)
                delivered.patchMarkers.push_back (e.value.i);
        }
    }
    return delivered;
}

void mapController (Zentrova3AudioProcessor& processor, const char* identifier, int controller)
{
    processor.midiCCManager.setLearnTarget (identifier);
    processor.midiCCManager.assignMapping (controller);
}
}

TEST_F (ProcessorEngine, WhatTheHostPlaysReachesParametersAndMacroTargetsWithoutAllocating)
{
    auto processor = createProcessor();
    processor->prepareToPlay (44100.0, 256);
    for (int m = 0; m < 4; ++m)
        EXPECT_EQ (processor->synth.getMacro (m).getSampleRate(), 44100.0f) << m;

    mapController (*processor, "FilterQ", 74);
    auto& filterQ = parameterOf (*processor, "FilterQ");
    auto& drive = parameterOf (*processor, "FilterDrive");
    auto& macro = *dynamic_cast<Zen_MacroProcessorParameter*> (processor->parameters.getParameter ("macro1"));
    filterQ.setValueNotifyingHost (0.0f);
    drive.setValueNotifyingHost (0.3f);
    macro.addMapping ("FilterDrive");
    macro.setMappingAmount ("FilterDrive", 0.4f);

    const auto block = [&processor] (juce::MidiBuffer& midi, const std::function<void()>& automation, long* allocated)
    {
        std::thread audio ([&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer warmUp;
            warmUp.ensureSize (4096);
            processor->processBlock (buffer, warmUp);

            const tessel::test::AllocationCounter allocations;
            automation();   // the host's automation, on its audio thread
            processor->processBlock (buffer, midi);
            if (allocated != nullptr)
                *allocated = allocations.count();
        });
        audio.join();
    };

    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    processor->keyboardState.noteOn (1, 64, 0.5f);   // played on screen
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 1);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, 127), 2);   // mapped to FilterQ
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 3);     // mod wheel
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 4);   // sustain pedal
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 5);
    midi.addEvent (juce::MidiMessage::channelPressureChange (1, 90), 6);
    midi.addEvent (juce::MidiMessage::programChange (1, 3), 7);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 200);
    long allocated = -1;
    block (midi, [&macro] { macro.setValueNotifyingHost (1.0f); }, &allocated);

    EXPECT_EQ (allocated, 0);
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_EQ (filterQ.getValue(), 1.0f);
    EXPECT_EQ (parameterOf (*processor, "ModWheelInput").getValue(), 64.0f / 127.0f);
    EXPECT_EQ (parameterOf (*processor, "PitchBend").getValue(), 1.0f);
    EXPECT_FLOAT_EQ (drive.getModulatedValue(), 0.7f);   // 0.3 + macro 1 x 0.4
    EXPECT_FLOAT_EQ (drive.getEngineValue().f, 0.7f);

    // While learning, controllers do not move their mapped parameters.
    processor->midiCCManager.setLearnMode (true);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, 0), 2);
    block (midi, [] {}, nullptr);
    EXPECT_EQ (filterQ.getValue(), 1.0f);
    processor->midiCCManager.setLearnMode (false);

    // Prepared again at another rate, the macros follow.
    processor->prepareToPlay (96000.0, 128);
    for (int m = 0; m < 4; ++m)
        EXPECT_EQ (processor->synth.getMacro (m).getSampleRate(), 96000.0f) << m;
}

TEST_F (ProcessorEngine, AutomationOnTheAudioThreadMovesDisplaysThereWithoutAllocating)
{
    // Three rules by which parameters follow others, reached from mapped controllers in a
    // host block: the separation range follows the filter type, the aux amounts follow the
    // aux destination, the LFO rate follows its sync. An amount's modes are built when it is
    // made, so it shows its new mode at once; the others follow on the message thread.
    struct Rule
    {
        const char* source;
        int controller;
        const char* follower;
        bool atOnce = false;
    };
    const Rule rules[] = {
        { "FilterType", 20, "FilterSep" },
        { "AuxModDestination", 21, "AuxModAmount", true },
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

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        processor->processBlock (buffer, midi);

        for (const auto& rule : rules)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, rule.controller, 127), 10);
        const tessel::test::AllocationCounter allocations;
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
        if (rule.atOnce)
            EXPECT_EQ (afterBlock[i], expected);
        else
            EXPECT_NE (afterBlock[i], expected);   // not written on the audio thread
        EXPECT_TRUE (tessel::test::pumpUntil ([&] { return displayOf (follower) == expected; })) << displayOf (follower) << " / " << expected;
    }
}

TEST_F (ProcessorEngine, PatchLoadsWithoutAudioLeaveNoValueStale)
{
    // With no audio running nothing drains the queues: the message thread's rows fill
    // during the loads and drop the newest events (the parameters' after about a dozen
    // loads, the keyboard's after some sixty). The next block must still hand the engine
    // every parameter's present value, and end the last patch load.
    auto processor = createProcessor();
    processor->prepareToPlay (48000.0, 256);
    // The tables stay out: they take time to load and travel no events.
    auto initial = processor->parameters.initPatch.createCopy();
    auto moved = movedPatch (*processor);
    for (auto* patch : { &initial, &moved })
        patch->removeChild (patch->getChildWithName ("wavetable_data"), nullptr);

    for (int load = 0; load < 80; ++load)
        processor->patchManager.applyPatch (load % 2 == 0 ? initial : moved);

    auto& queues = processor->synth.getQueues();
    ASSERT_GT (queues.parameterQueue.droppedCount(), 0);
    ASSERT_GT (queues.keyboardQueue.droppedCount(), 0);

    const auto delivered = deliverOneBlock (*processor);
    int compared = 0;
    for (auto* parameter : processor->parameters.parametersByIndex)
    {
        if (parameter == nullptr || parameter->getIndex() >= ParamIndex::PitchBend)
            continue;   // bend and wheel travel converted, and patches leave them alone

        const int code = parameter->getIndex();
        const int flags = Routing::flagsOf (code);
        const int expected = parameter->getEngineValue().i;
        const std::pair<int, const std::map<int, int>*> queuesOfCode[] = {
            { Routing::Amplifier, &delivered.amplifier },
            { Routing::Parameter, &delivered.parameter },
            { Routing::Keyboard, &delivered.keyboard },
            { Routing::Effects, &delivered.effects },
        };
        for (const auto& [flag, last] : queuesOfCode)
        {
            if ((flags & flag) == 0)
                continue;
            const auto found = last->find (code);
            ASSERT_NE (found, last->end()) << parameter->getIdentifier() << " flag " << flag;
            EXPECT_EQ (found->second, expected) << parameter->getIdentifier() << " flag " << flag;
            ++compared;
        }
    }
    EXPECT_GT (compared, 150);

    // The last patch load is over for the keyboard handler.
    ASSERT_FALSE (delivered.patchMarkers.empty());
    EXPECT_EQ (delivered.patchMarkers.back(), 0);

    // A real block takes the same path: afterwards nothing is out of date any more.
    for (int load = 0; load < 20; ++load)
        processor->patchManager.applyPatch (load % 2 == 0 ? initial : moved);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);
    const auto after = deliverOneBlock (*processor);
    EXPECT_TRUE (after.parameter.empty() && after.keyboard.empty() && after.amplifier.empty() && after.effects.empty());
}
