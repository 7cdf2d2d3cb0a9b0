#pragma once

// A two-image button: the normal image when up (and under the mouse), the down image when
// pressed or toggled on. It can also be built from a two-state strip whose upper half is
// the normal image and lower half the down image. Without images it draws a plain
// labelled box (its button text, else its component name), lit when on.

#include <juce_gui_basics/juce_gui_basics.h>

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

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

protected:
    juce::Image downImage, normalImage;
};
}
