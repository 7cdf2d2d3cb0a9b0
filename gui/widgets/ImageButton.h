#pragma once

// A two-image button: the normal image when up (and under the mouse), the down image when
// pressed or toggled on. It can also be built from a two-state strip whose upper half is
// the normal image and lower half the down image.
//
// Without images (the skin archive could not supply them) it draws its stand-in: a plain
// box lit when on, with a symbol or a caption (its stand-in's caption for the state, else
// its button text, else its component name). Its natural size, at which its section
// places it, is then the stand-in's size: the size the skin draws it at.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tessel::gui
{
class ImageButton : public juce::ImageButton
{
public:
    ImageButton (juce::Image down, juce::Image normal);
    explicit ImageButton (juce::Image strip);

    void setImages (juce::Image down, juce::Image normal);
    void setFilmStripImage (juce::Image strip);

    const juce::Image& getDownImage() const noexcept { return downImage; }
    const juce::Image& getNormalImage() const noexcept { return normalImage; }

    struct StandIn
    {
        juce::Point<int> size;          // the skin's frame size; (0, 0) keeps the size set before
        juce::String offText, onText;   // no onText: offText in both states
        std::function<juce::Path (juce::Rectangle<float> area, bool on)> symbol;   // drawn instead of a caption
    };
    void setStandIn (StandIn);
    const StandIn& getStandIn() const noexcept { return standIn; }

    // The size of the down image; without it, the stand-in's size.
    juce::Point<int> getNaturalSize() const noexcept;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

protected:
    juce::Image downImage, normalImage;
    StandIn standIn;
};
}
