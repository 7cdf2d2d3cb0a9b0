/*
 * Passes engine-wide calls on to the registered parameters and turns queued changes into updates.
 * Registration gives a parameter two closures that push its address onto one ring or the other.
 * processParameterChanges() later empties both rings through fixed buffers, so a parameter must be
 * registered before its changes can arrive here.
 */
#include "model/engineparams/AudioProcessorBase.h"

namespace tessel
{
AudioProcessorBase::AudioProcessorBase (float rate, juce::AudioProcessorValueTreeState* tree, MacroManager* manager)
    : parameterTree (tree), macroManager (manager), sampleRate (rate)
{
}

AudioProcessorBase::~AudioProcessorBase() = default;

void AudioProcessorBase::setSampleRate (float rate)
{
    sampleRate = rate;
    for (auto* parameter : registry)
        parameter->setSampleRate (rate);
}

void AudioProcessorBase::setValueTreeState (juce::AudioProcessorValueTreeState* tree)
{
    parameterTree = tree;
}

void AudioProcessorBase::setMacroManager (MacroManager* manager)
{
    macroManager = manager;
}

void AudioProcessorBase::updateAllParameters (int numSamples)
{
    for (auto* parameter : registry)
        parameter->update ((float) numSamples);
}

void AudioProcessorBase::processParameterChanges (int numSamples)
{
    const auto updateQueued = [numSamples] (ChangeQueue& queue, DrainBuffer& buffer)
    {
        // The batch is copied out before its first update, so an entry pushed onto this queue by
        // an update waits for the next call. A parameter queued three times is updated three
        // times.
        const int count = drain (queue, buffer);
        for (int i = 0; i < count; ++i)
            if (auto* parameter = buffer[(size_t) i])
                parameter->update ((float) numSamples);
    };

    updateQueued (messageThreadChanges, messageThreadDrain);
    updateQueued (otherThreadChanges, otherThreadDrain);
}

void AudioProcessorBase::snapAllParameters()
{
    for (auto* parameter : registry)
        parameter->snapToTarget();
}

void AudioProcessorBase::initialiseParameter (Parameter& parameter, std::function<void (float)> valueCallback,
                                              const juce::String& name)
{
    registry.push_back (&parameter);
    parameter.setValueCallback (std::move (valueCallback));
    parameter.setName (name);
    // The closures hold raw pointers, so this object and the parameter must both outlive the last
    // notifier call.
    parameter.setMessageThreadNotifier ([this, p = &parameter] { messageThreadChanges.push (p); });
    parameter.setAudioThreadNotifier ([this, p = &parameter] { otherThreadChanges.push (p); });
}

int AudioProcessorBase::drain (ChangeQueue& queue, DrainBuffer& buffer) noexcept
{
    // Reading the size once bounds the loop even while the producer keeps pushing.
    const auto ready = queue.size();
    size_t taken = 0;
    while (taken < ready && queue.pop (buffer[taken]))
        ++taken;
    return (int) taken;
}
}
