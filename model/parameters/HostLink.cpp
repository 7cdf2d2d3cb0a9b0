#include "model/parameters/HostLink.h"

#include "model/ThreadRole.h"
#include "model/parameters/ParameterAnnouncements.h"

namespace tessel
{
HostLink::~HostLink()
{
    close();
    cancelMessageThreadWork();
    detach();
}

void HostLink::attach (const juce::Array<juce::AudioProcessorParameter*>& list)
{
    detach();
    parameters.assign (list.begin(), list.end());
    heldBack.reset (new std::atomic<bool>[parameters.size()]);
    for (std::size_t i = 0; i < parameters.size(); ++i)
    {
        heldBack[i].store (false);
        if (auto* linked = dynamic_cast<HostLinked*> (parameters[i]))
            linked->hostLink.store (this, std::memory_order_release);
    }
}

void HostLink::detach()
{
    for (auto* parameter : parameters)
        if (auto* linked = dynamic_cast<HostLinked*> (parameter); linked != nullptr && linked->getHostLink() == this)
            linked->hostLink.store (nullptr, std::memory_order_release);
}

void HostLink::open() noexcept
{
    active.store (true);
    if (anyHeldBack.load())
        requestMessageThreadWork();
}

void HostLink::close()
{
    const juce::ScopedLock scope (lock);
    active.store (false);
}

HostLink* HostLink::of (const juce::AudioProcessorParameter& parameter) noexcept
{
    const auto* linked = dynamic_cast<const HostLinked*> (&parameter);
    return linked != nullptr ? linked->getHostLink() : nullptr;
}

HostLink::Notification::Notification (const juce::AudioProcessorParameter& parameter)
    : link (HostLink::of (parameter))
{
    if (link == nullptr || ! ThreadRole::isOwnMessageThread())
        return;

    link->lock.enter();
    locked = true;
    mayTell = link->active.load();
    if (! mayTell)
        link->holdBack (parameter.getParameterIndex());
}

HostLink::Notification::~Notification()
{
    if (locked)
        link->lock.exit();
}

void HostLink::holdBack (int parameterIndex) noexcept
{
    if (parameterIndex < 0 || static_cast<std::size_t> (parameterIndex) >= parameters.size())
        return;

    heldBack[static_cast<std::size_t> (parameterIndex)].store (true);
    anyHeldBack.store (true);
}

void HostLink::tellHeldBack()
{
    if (! anyHeldBack.exchange (false))
        return;

    // A parameter that still may not be told is held back again on the way.
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (heldBack[i].exchange (false))
            ParameterAnnouncements::announceOutcome (*parameters[i]);
}
}
