/*
 * Carries a host parameter's value to the engine and smooths it on the way. The listener callback
 * stores a target and then raises a flag; the consumer lowers the flag, reads the target and walks
 * towards it in equal steps, one per call. RampedParameter adds the lock test, the offset and the
 * fixed ramp time, and reaches its callback only through update().
 */
#include "model/engineparams/EngineParameter.h"

#include "model/Numbers.h"
#include "model/parameters/ZentrovaParameter.h"

#include <cmath>

namespace tessel
{
Parameter::~Parameter()
{
    if (hostParameter != nullptr)
        hostParameter->removeListener (this);
}

void Parameter::attach (juce::AudioProcessorValueTreeState& tree, const juce::String& identifier)
{
    auto* parameter = tree.getParameter (identifier);
    if (parameter == nullptr)
        return;

    // An unknown identifier has returned by now, so a failed attach keeps the earlier host
    // parameter and its listener.
    if (hostParameter != nullptr)
        hostParameter->removeListener (this);

    hostParameter = parameter;
    restartAt (presentHostValue());
    hostParameter->addListener (this);
}

void Parameter::setSampleRate (float rate)
{
    sampleRate = rate;
    smootherRate = rate;
    stepsToTarget = (int) std::floor (smootherRate * rampTime);
}

void Parameter::snapToTarget()
{
    // The flag may still be set; the next getNextValue() then finds the target unchanged and
    // starts no ramp.
    current = target = pendingTarget.load();
    countdown = 0;
}

float Parameter::getNextValue()
{
    // The flag is cleared before the target is read. A change landing in between sets it again and
    // is picked up by the next call instead of being lost.
    if (pendingFlag.exchange (false))
    {
        const float p = pendingTarget.load();
        if (! approximatelyEqual (p, target))
        {
            target = p;
            countdown = stepsToTarget;
            if (stepsToTarget > 0)
                step = (p - current) / (float) stepsToTarget;
            else
                current = p;
        }
    }

    if (countdown <= 0)
        return target;

    // From 0 to 1 in 4 steps the calls return 0.25, 0.5, 0.75 and 1. The last one assigns the
    // target itself, so rounding errors in the sum do not remain.
    if (--countdown == 0)
        current = target;
    else
        current += step;

    return current;
}

void Parameter::restartAt (float value) noexcept
{
    current = target = value;
    pendingTarget.store (value);
    countdown = 0;
    pendingFlag.store (true);
}

float Parameter::presentHostValue() const
{
    return hostParameter->convertFrom0to1 (hostParameter->getValue());
}

//==============================================================================
RampedParameter::~RampedParameter() = default;

void RampedParameter::parameterValueChanged (int, float)
{
    if (lockSource != nullptr && lockSource->locked.load())
        return;

    // What the host parameter holds: a value it was offered and did not take is told all
    // the same.
    const float x = juce::jlimit (0.0f, 1.0f, hostParameter->getValue() + offset.load());
    if (auto* own = dynamic_cast<const ZentrovaParameter*> (hostParameter))
    {
        const ZentrovaParameter::ScopedRangeRead range (*own);
        pendingTarget.store (range->convertFrom0to1 (x));
    }
    else
    {
        pendingTarget.store (hostParameter->getNormalisableRange().convertFrom0to1 (x));
    }
    pendingFlag.store (true);
}

void RampedParameter::attach (juce::AudioProcessorValueTreeState& tree, const juce::String& identifier)
{
    Parameter::attach (tree, identifier);
    if (hostParameter == nullptr)
        return;

    lockSource = dynamic_cast<const ProcessorParameterBase*> (hostParameter);
    // The base attach ran with whatever ramp time was set before, so the length is worked out
    // here: 48000 x 0.0001 is 4.8, giving 4 steps.
    rampTime = rampSeconds;
    smootherRate = 48000.0f;
    stepsToTarget = (int) std::floor (smootherRate * rampTime);
    restartAt (presentHostValue());
}

void RampedParameter::update (float)
{
    // restartAt() raises the flag, so the first update after attaching reports the start value
    // although nothing ramps.
    if (! valueCallback || (! pendingFlag.load() && countdown < 1))
        return;

    valueCallback (getNextValue());
}

void RampedParameter::applyOffset (float newOffset)
{
    // Stored first because parameterValueChanged() reads the offset from the member. While the
    // host parameter is locked the offset is kept but sets no target.
    offset.store (newOffset);
    if (hostParameter != nullptr)
        parameterValueChanged (hostParameter->getParameterIndex(), hostParameter->getValue());
}
}
