#pragma once

// Engine-side views of host parameters.
//
// A host parameter of the parameter tree is written from any thread (editor, patch loads,
// host automation, mapped controllers). The engine wants a value it can read without a
// lock and that moves from one value to the next over a few samples instead of jumping.
//
//  - Parameter: follows one host parameter. A change is stored as an atomic pending
//    target (in the host parameter's real units) plus an atomic "pending" flag; the one
//    consumer of the smoother takes it in getNextValue() and ramps linearly to it.
//  - RampedParameter: a fixed ramp of 0.1 ms and an additive offset in normalised units
//    (what a macro writes); a locked host parameter is ignored.
//  - RampedQueueableParameter: the level the engine-side macros build on.
//
// Threads: parameterValueChanged() runs on whichever thread changed the host parameter and
// touches only the atomics (and, in subclasses, the notifiers). The smoother fields
// (current, target, countdown, step) belong to a single consumer at a time. attach() runs
// once on the message thread before processing; setSampleRate() from the owner's prepare.
// Nothing here allocates or locks after attach().

#include "model/parameters/ProcessorParameterBase.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace tessel
{
class Parameter : public juce::AudioProcessorParameter::Listener
{
public:
    Parameter() = default;
    // Stops listening to the host parameter.
    ~Parameter() override;

    void parameterValueChanged (int parameterIndex, float newValue) override = 0;
    void parameterGestureChanged (int, bool) override {}

    // Follows the tree's parameter with this identifier: the smoother starts at its present
    // value (snapped to the range) and the object listens to it from now on. An identifier
    // that the tree does not hold leaves the object detached.
    virtual void attach (juce::AudioProcessorValueTreeState& tree, const juce::String& identifier);
    // Produces values for the value callback; the argument (a sample count) is unused here.
    virtual void update (float numSamples) = 0;
    // Ramp length becomes floor (rate x ramp time) steps; a running ramp keeps its course.
    virtual void setSampleRate (float rate);
    // Jumps to the pending target; the pending flag is left as it is.
    virtual void snapToTarget();
    // Takes a pending target (starting a ramp to it) and returns the next smoothed value.
    virtual float getNextValue();

    // Set-up on the message thread, before processing starts.
    void setValueCallback (std::function<void (float)> callback)  { valueCallback = std::move (callback); }
    void setMessageThreadNotifier (std::function<void()> notifier) { messageThreadNotifier = std::move (notifier); }
    void setAudioThreadNotifier (std::function<void()> notifier)   { audioThreadNotifier = std::move (notifier); }
    void setName (const juce::String& newName)                     { name = newName; }

    const juce::String& getName() const noexcept                   { return name; }
    juce::RangedAudioParameter* getHostParameter() const noexcept  { return hostParameter; }
    float getSampleRate() const noexcept                           { return sampleRate; }
    int getStepsToTarget() const noexcept                          { return stepsToTarget; }
    float getPendingTarget() const noexcept                        { return pendingTarget.load(); }
    bool hasPendingTarget() const noexcept                         { return pendingFlag.load(); }

protected:
    // current := target := pending target := value, no ramp, pending flag set.
    void restartAt (float value) noexcept;
    // The host parameter's present value in its real units, snapped to the range.
    float presentHostValue() const;

    std::function<void (float)> valueCallback;
    std::function<void()> messageThreadNotifier;
    std::function<void()> audioThreadNotifier;
    float sampleRate = -1.0f;
    juce::RangedAudioParameter* hostParameter = nullptr;
    std::atomic<float> pendingTarget { 0.0f };
    std::atomic<bool> pendingFlag { true };
    float current = 0.0f;
    float target = 0.0f;
    float smootherRate = 48000.0f;
    int countdown = 0;
    int stepsToTarget = 0;
    float step = 0.0f;
    float rampTime = 0.0f;
    juce::String name;

private:
    JUCE_DECLARE_NON_COPYABLE (Parameter)
};

class RampedParameter : public Parameter
{
public:
    // The ramp every ramped parameter uses: 4 steps at 44.1 and 48 kHz, 8 at 88.2, 9 at 96.
    static constexpr float rampSeconds = 0.0001f;

    RampedParameter() = default;
    ~RampedParameter() override;

    // Locked host parameters are ignored; otherwise the pending target becomes the range's
    // value at (newValue + offset), clamped to 0..1 and not snapped.
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void attach (juce::AudioProcessorValueTreeState& tree, const juce::String& identifier) override;
    // Calls the value callback with the next value while something is pending or ramping.
    void update (float numSamples) override;

    // Sets the offset and takes a new target from the host parameter's present value.
    void applyOffset (float newOffset);
    float getOffset() const noexcept { return offset.load(); }

protected:
    std::atomic<float> offset { 0.0f };

private:
    // The host parameter's lock flag, when it has one; found once in attach().
    const ProcessorParameterBase* lockSource = nullptr;
};

// The level between the ramped parameters and the engine-side macros.
class RampedQueueableParameter : public RampedParameter
{
};
}
