/*
 * Per-thread state decides which announcements reach a parameter's listeners. Living holds silence
 * announce, while announceOutcome sends regardless, so a load's outcome can be told even with the
 * hold still alive.
 */
#include "model/parameters/ParameterAnnouncements.h"

namespace tessel::ParameterAnnouncements
{
namespace
{
    thread_local int holds = 0;
    thread_local int announcing = -1;
    thread_local bool announcingShownChange = false;
}

Hold::Hold() noexcept : outermost (holds++ == 0) {}

Hold::~Hold()
{
    --holds;
}

bool isHeld() noexcept
{
    return holds > 0;
}

void announce (juce::AudioProcessorParameter& parameter)
{
    if (isHeld())
        return;
    const juce::ScopedValueSetter<bool> shown (announcingShownChange, true);
    parameter.sendValueChangedMessageToListeners (parameter.getValue());
}

bool isAnnouncingShownChange() noexcept
{
    return announcingShownChange;
}

void announceOutcome (juce::AudioProcessorParameter& parameter)
{
    // Saved and put back instead of reset to -1, so an outcome announced from within a listener
    // leaves the enclosing one's index in force.
    const int previous = announcing;
    announcing = parameter.getParameterIndex();

    parameter.beginChangeGesture();
    parameter.sendValueChangedMessageToListeners (parameter.getValue());
    parameter.endChangeGesture();

    announcing = previous;
}

bool isAnnouncingOutcome (int parameterIndex) noexcept
{
    return parameterIndex >= 0 && announcing == parameterIndex;
}
}
