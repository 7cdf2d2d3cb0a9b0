#pragma once

// A slider drawn as one frame of an image strip: frame round((frames - 1) x proportion),
// counted from the other end when inverted. Strips are vertical (frames stacked, frame 0
// at the top) unless horizontalStrip is set. Without a strip the slider draws a plain
// value bar, so a missing skin still leaves a usable control.

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessel::gui
{
class FilmStripImage : public juce::Slider
{
public:
    FilmStripImage (juce::Image strip, int numFrames, bool horizontalStrip = false);

    // The frame drawn for the current value.
    int getCurrentFrame();
    juce::Rectangle<int> getFrameSource (int frame) const;

    void paint (juce::Graphics&) override;

    bool inverted = false;
    int yOffset = 0;

protected:
    juce::Image strip;
    int numFrames;
    bool horizontalStrip;
    int frameWidth = 0, frameHeight = 0;
};
}
