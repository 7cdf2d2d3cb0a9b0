#pragma once

// A framework timer driven by a function object: each tick calls it, and the timer stops
// itself when the function is empty or returns true (so a one-shot returns true).
// Message thread only, as every framework timer.

#include <juce_events/juce_events.h>

#include <functional>

namespace tessel
{
class Timer : public juce::Timer
{
public:
    Timer() = default;
    explicit Timer (std::function<bool()> tick) : onTick (std::move (tick)) {}
    ~Timer() override { stopTimer(); }

    void timerCallback() override
    {
        if (! onTick || onTick())
            stopTimer();
    }

    std::function<bool()> onTick;
};
}
