/*
 * An invisible component whose hit test decides, from the time and place of the last press,
 * whether it swallows the pointer or lets it through.
 */
#include "tableeditor/ClosingClickShield.h"

#include <cmath>

namespace tessel::tables
{
namespace
{
// The distance in screen pixels within which the framework counts presses as one click.
constexpr float multiClickTolerance = 8.0f;
}

ClosingClickShield::ClosingClickShield()
{
    setInterceptsMouseClicks (true, false);
    setAccessible (false);
}

bool ClosingClickShield::hitTest (int x, int y)
{
    if (! armed)
        return false;
    if (continuesLastPress ({ x, y }))
        return true;
    // Disarming inside the hit test makes it final: later queries fall through at once until arm
    // is called again.
    armed = false;
    return false;
}

bool ClosingClickShield::continuesLastPress (juce::Point<int> localPoint) const
{
    const auto& source = juce::Desktop::getInstance().getMainMouseSource();
    const auto sinceLastPress = juce::Time::getCurrentTime() - source.getLastMouseDownTime();
    if (sinceLastPress.inMilliseconds() >= juce::MouseEvent::getDoubleClickTimeout())
        return false;
    const auto offset = localPointToGlobal (localPoint.toFloat()) - source.getLastMouseDownPosition();
    // The axes are tested apart, so 7 pixels right and 7 down still counts, while 8 on either does
    // not.
    return std::abs (offset.x) < multiClickTolerance && std::abs (offset.y) < multiClickTolerance;
}
}
