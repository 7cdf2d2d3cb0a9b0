#include "processor/model/parameters/ParameterDisplayPoller.h"

#include "processor/model/parameters/ZentrovaParameter.h"

#include <algorithm>

ParameterDisplayPoller::ParameterDisplayPoller()
{
    startTimer (pollIntervalMs);
}

ParameterDisplayPoller::~ParameterDisplayPoller()
{
    stopTimer();
}

void ParameterDisplayPoller::add (ZentrovaParameter& parameter)
{
    const juce::ScopedLock lock (registryLock);
    registered.push_back (&parameter);
}

void ParameterDisplayPoller::remove (ZentrovaParameter& parameter)
{
    const juce::ScopedLock lock (registryLock);
    registered.erase (std::remove (registered.begin(), registered.end(), &parameter), registered.end());

    // A parameter that goes while its display change is being applied (a listener may
    // destroy things) is skipped.
    std::replace (batch.begin(), batch.end(), &parameter, static_cast<ZentrovaParameter*> (nullptr));
}

void ParameterDisplayPoller::timerCallback()
{
    if (! anyPending.take())
        return;

    {
        const juce::ScopedLock lock (registryLock);
        batch.clear();
        for (auto* parameter : registered)
            if (parameter->displayPending.take())
                batch.push_back (parameter);
    }

    // Outside the lock: applying a display change notifies listeners.
    for (std::size_t i = 0; i < batch.size(); ++i)
        if (auto* parameter = batch[i])
            parameter->applyDisplayChange();

    batch.clear();
}
