#pragma once

// A number shown as glowing text in a dark box: the toolkit's value display. It changes
// by dragging (ten pixels per step, upward increasing) or, with dragging off, by clicks:
// a click in the upper half steps up, in the lower half down. Every paint renders into
// an image of the display's size, then glows it.

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessel::gui
{
class Display : public juce::Slider
{
public:
    Display();
    ~Display() override;

    // Text height the display draws with (before fontScale): half the height.
    virtual float getTextHeight() { return (float) getHeight() * 0.5f; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    bool clickEnabled = true;
    bool dragEnabled = true;
    bool clickStepDisabled = false;
    float fontScale = 1.0f;
    float glowRadius = 1.5f;
    juce::Font font;
    juce::Colour glowColour { 0x00000000 };

    const juce::String& getShownText() const noexcept { return text; }

protected:
    std::unique_ptr<juce::Slider::ScopedDragNotification> dragNotification;
    bool mouseIsDown = false;
    bool clickedUpperHalf = false;
    juce::String text;
    juce::Point<float> mouseDownPosition, lastDragPosition;
    juce::Image cachedImage;
    double valueAtMouseDown = 0.0;
};
}
