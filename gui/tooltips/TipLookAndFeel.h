#pragma once

// What a look-and-feel must give the value tips of TooltipHandler: their background and
// height (their font is half the height). The front panel's look-and-feel implements it.

#include <juce_graphics/juce_graphics.h>

namespace tessel::gui
{
class TipLookAndFeelMethods
{
public:
    virtual ~TipLookAndFeelMethods() = default;
    virtual void drawTipBackground (juce::Graphics&, juce::Rectangle<float> area, float cornerSize) = 0;
    virtual int getTipHeight() = 0;
};
}
