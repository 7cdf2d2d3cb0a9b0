#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tessel::skin
{
constexpr int knobFrames = 127;

// One knob frame: value track and orange arc, then the shaded knob with its indicator.
void drawKnobFrame (juce::Graphics& g, juce::Point<float> centre, float bodyRadius, float arcRadius, float arcThickness,
                    float proportion);
}
