#pragma once

// Watches one host parameter from any thread and delivers its value, in the parameter's
// own units, on the message thread. A change made on the message thread is delivered
// before its setter returns; changes from other threads are coalesced into one delivery
// carrying the newest value, handed over without posting a message (the audio thread must
// not lock or allocate for a widget). A locked parameter delivers nothing: a host write to
// it stores nothing, so its display must not move either.

#include "model/MessageThreadPoller.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace tessel
{
class AsyncAudioParameterListener : public juce::AudioProcessorParameter::Listener,
                                    private MessageThreadPoller::Client
{
public:
    AsyncAudioParameterListener() = default;
    ~AsyncAudioParameterListener() override;

    // Message thread. Leaves the previous parameter (a delivery still pending from it is
    // dropped), watches the new one and stores its current value; with sendNow the
    // callback receives that value at once.
    void attachToParameter (juce::RangedAudioParameter* parameter, std::function<void (float)> callback,
                            bool sendNow);

    // Framework: on the thread that changed the parameter.
    void parameterValueChanged (int parameterIndex, float normalisedValue) override;
    void parameterGestureChanged (int, bool) override {}

    // The parameter's range applied to the normalised value, rounded half away from zero
    // when the range steps by 1.
    virtual void storeValue (float normalisedValue);

    float getValue() const noexcept { return value.load(); }

    // Message thread: delivers the stored value.
    void handleAsyncUpdate();

    std::function<void (float)> onValueChanged;

protected:
    // For listeners that deliver something other than the value in the parameter's units.
    void setStoredValue (float v) noexcept { value.store (v); }

private:
    void handlePendingWork() override { handleAsyncUpdate(); }

    juce::RangedAudioParameter* parameter = nullptr;
    std::atomic<float> value { 0.0f };
    bool roundToInteger = false;

    JUCE_DECLARE_NON_COPYABLE (AsyncAudioParameterListener)
};
}
