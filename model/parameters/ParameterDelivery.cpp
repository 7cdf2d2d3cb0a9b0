/*
 * Carries values from the audio thread to listeners through one atomic flag per parameter. Several
 * writes before a delivery collapse into one message, because the value is read from the parameter
 * only when it is told.
 */
#include "model/parameters/ParameterDelivery.h"

namespace tessel
{
ParameterDelivery::ParameterDelivery (const juce::Array<juce::AudioProcessorParameter*>& list)
    : parameters (list.begin(), list.end()),
      marked (new std::atomic<bool>[parameters.size()])
{
    for (size_t i = 0; i < parameters.size(); ++i)
        marked[i].store (false);
}

ParameterDelivery::~ParameterDelivery()
{
    cancelMessageThreadWork();
}

void ParameterDelivery::setValue (juce::AudioProcessorParameter& parameter, float normalised) noexcept
{
    parameter.setValue (normalised);

    const int index = parameter.getParameterIndex();
    // The pointer is compared too, since a parameter of another processor can have an index that
    // is valid here.
    if (index < 0 || static_cast<size_t> (index) >= parameters.size() || parameters[static_cast<size_t> (index)] != &parameter)
        return;

    marked[static_cast<size_t> (index)].store (true, std::memory_order_release);
    requestMessageThreadWork();
}

void ParameterDelivery::deliverPending()
{
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        // The flag is cleared before the value is read: a write arriving during the notification
        // sets it again and gets its own delivery.
        if (! marked[i].exchange (false, std::memory_order_acq_rel))
            continue;

        auto* p = parameters[i];
        delivering = static_cast<int> (i);
        p->sendValueChangedMessageToListeners (p->getValue());
        delivering = -1;
    }
}
}
