#pragma once

// ParameterDelivery: values that the audio thread sets (pitch bend, the mod wheel, mapped
// MIDI controllers) told to the host and the parameter listeners from the message thread.
//
// setValueNotifyingHost takes the parameter's listener lock and calls every listener on
// the calling thread; on the audio thread that contends with the editor's attachments.
// So the audio thread stores the value (setValue, no notification), lets the engine hear
// of it directly (the caller's business), and marks the parameter; the message thread
// then tells everyone, once, with the newest value. A listener that already handled the
// change on the audio thread (the synth) skips the delivery through isDelivering.
//
// Threads: setValue on the audio thread, allocation- and lock-free; construction,
// destruction and the deliveries on the message thread (the host hears them through the
// instance's HostLink).

#include "model/MessageThreadPoller.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

namespace tessel
{
class ParameterDelivery : private MessageThreadPoller::Client
{
public:
    // The processor's flat parameter list; indices are the parameters' own.
    explicit ParameterDelivery (const juce::Array<juce::AudioProcessorParameter*>& parameters);
    ~ParameterDelivery() override;

    // Audio thread: stores the value and marks the parameter for a delivery.
    void setValue (juce::AudioProcessorParameter& parameter, float normalised) noexcept;

    // Whether the message thread is telling the listeners of this parameter right now.
    bool isDelivering (int parameterIndex) const noexcept { return delivering.load (std::memory_order_relaxed) == parameterIndex; }

    // Message thread: tells the listeners of every marked parameter now (the poller's work).
    void deliverPending();

private:
    void handlePendingWork() override { deliverPending(); }

    std::vector<juce::AudioProcessorParameter*> parameters;
    std::unique_ptr<std::atomic<bool>[]> marked;
    std::atomic<int> delivering { -1 };

    JUCE_DECLARE_NON_COPYABLE (ParameterDelivery)
};
}
