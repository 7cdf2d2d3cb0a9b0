#pragma once

// Film strips whose frames tell themselves apart: frame f is filled with the grey level f,
// so the red channel of any drawn pixel names the frame a control chose.

#include <juce_graphics/juce_graphics.h>

namespace tessel::test
{
inline juce::Image numberedStrip (int frameWidth, int frameHeight, int frames)
{
    juce::Image strip (juce::Image::ARGB, frameWidth, frameHeight * frames, true);
    for (int f = 0; f < frames; ++f)
        strip.clear ({ 0, f * frameHeight, frameWidth, frameHeight },
                     juce::Colour ((juce::uint8) f, (juce::uint8) f, (juce::uint8) f));
    return strip;
}
}
