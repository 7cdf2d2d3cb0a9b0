#pragma once

// A processor built in a fresh home, as a host would create it.

#include "engine/events/EventCodes.h"
#include "processor/plugin/Zentrova3AudioProcessor.h"
#include "tests/support/TestEnvironment.h"

#include <memory>

namespace tessel::test
{
// Builds a processor the way the given client layer does (the framework reads the
// wrapper type while the processor is constructed).
inline std::unique_ptr<Zentrova3AudioProcessor> createProcessor (
    juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_VST3)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
    auto processor = std::make_unique<Zentrova3AudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

// The parameter's framework value (what the tree and patch files store): its value in its
// own units only where the range is linear, not on the logarithmic and spline curves.
inline float plainValue (Zentrova3AudioProcessor& processor, const char* identifier)
{
    auto* parameter = processor.parameters.getParameter (identifier);
    return parameter->convertFrom0to1 (parameter->getValue());
}

inline void setPlainValue (Zentrova3AudioProcessor& processor, const char* identifier, float value)
{
    auto* parameter = processor.parameters.getParameter (identifier);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Empties the synth's keyboard queue and counts the patch changes it announced there
// (the marker that opens a patch's events). Message thread, while no block runs.
inline int takeAnnouncedPatches (Zentrova3AudioProcessor& processor)
{
    auto& queue = processor.synth.getQueues().keyboardQueue;
    int announced = 0;
    queue.prepareToRead();
    for (auto e = queue.pop(); ! e.isEmpty(); e = queue.pop())
        if (e.code == EventCode::PatchLoading && e.value.i == 1)
            ++announced;
    return announced;
}
}
