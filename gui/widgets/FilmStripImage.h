#pragma once

// A slider drawn as one frame of an image strip: frame round((frames - 1) x proportion),
// counted from the other end when inverted. Strips are vertical (frames stacked, frame 0
// at the top) unless horizontalStrip is set. Without a strip the slider draws a plain
// value bar, so a missing skin still leaves a usable control. While the MIDI-controller
// manager is learning, the learn layer's face covers the middle of the strip.

#include "gui/midilearn/MidiMappable_GUI_Base.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessel::gui
{
class FilmStripImage : public juce::Slider,
                       public MidiMappable_GUI_Base
{
public:
    FilmStripImage (juce::Image strip, int numFrames, bool horizontalStrip = false);

    // The frame drawn for the current value.
    int getCurrentFrame();
    juce::Rectangle<int> getFrameSource (int frame) const;

    void paint (juce::Graphics&) override;
    // While learning, a double-click clears the strip's controller mapping.
    void mouseDoubleClick (const juce::MouseEvent&) override;

    bool inverted = false;
    int yOffset = 0;

protected:
    juce::Image strip;
    int numFrames;
    bool horizontalStrip;
    int frameWidth = 0, frameHeight = 0;
};
}
