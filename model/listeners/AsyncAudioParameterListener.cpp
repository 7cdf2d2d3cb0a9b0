#include "model/listeners/AsyncAudioParameterListener.h"

#include "model/Numbers.h"
#include "model/ThreadRole.h"
#include "model/parameters/ParameterText.h"
#include "model/parameters/ProcessorParameterBase.h"

namespace tessel
{
AsyncAudioParameterListener::~AsyncAudioParameterListener()
{
    if (parameter != nullptr)
        parameter->removeListener (this);

    cancelMessageThreadWork();
    onValueChanged = nullptr;
}

void AsyncAudioParameterListener::attachToParameter (juce::RangedAudioParameter* newParameter,
                                                     std::function<void (float)> callback, bool sendNow)
{
    if (parameter != nullptr)
        parameter->removeListener (this);

    // The old parameter can no longer call in; what it left pending is not for us now.
    cancelMessageThreadWork();

    parameter = newParameter;
    if (parameter == nullptr)
        return;

    // Everything a change on another thread reads is set before that thread can call in.
    roundToInteger = tessel::approximatelyEqual (parameter->getNormalisableRange().interval, 1.0f);
    parameter->addListener (this);
    storeValue (parameter->getValue());
    onValueChanged = std::move (callback);

    if (sendNow && onValueChanged)
        onValueChanged (value.load());
}

void AsyncAudioParameterListener::parameterValueChanged (int, float)
{
    if (auto* base = dynamic_cast<tessel::ProcessorParameterBase*> (parameter); base != nullptr && base->locked.load())
        return;

    // What the parameter holds: a value it was offered and did not take (a locked group's,
    // or the host's edit controller's while the host plays) is told all the same.
    storeValue (parameter->getValue());

    if (tessel::ThreadRole::isMessageThread())   // lock-free on the audio thread
        handleAsyncUpdate();
    else
        requestMessageThreadWork();
}

void AsyncAudioParameterListener::storeValue (float normalisedValue)
{
    float v = parameter->getNormalisableRange().convertFrom0to1 (normalisedValue);
    if (roundToInteger)
        v = ParameterText::roundHalfAwayFromZero (v);

    value.store (v);
}

void AsyncAudioParameterListener::handleAsyncUpdate()
{
    if (onValueChanged)
        onValueChanged (value.load());
}
}
