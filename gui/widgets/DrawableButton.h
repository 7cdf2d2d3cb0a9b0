#pragma once

// An icon button drawn from SVG data, recoloured per state: the icons are drawn in black
// (0xff000000), which becomes the state's colour; any other colour of the drawing stays.

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessel::gui
{
class DrawableButton : public juce::DrawableButton
{
public:
    DrawableButton (const void* svgData, size_t svgSize, juce::Colour onColour, juce::Colour overColour,
                    juce::Colour normalColour);
    // Two drawings: the first while on or pressed, the second otherwise (no hover image).
    DrawableButton (const void* onSvgData, size_t onSvgSize, juce::Colour onColour, const void* normalSvgData,
                    size_t normalSvgSize, juce::Colour normalColour);

    void setColours (juce::Colour onColour, juce::Colour overColour, juce::Colour normalColour);
    virtual void updateImages();

protected:
    std::unique_ptr<juce::Drawable> onDrawable;
    juce::Colour onColour { 0xff000000 };
    std::unique_ptr<juce::Drawable> overDrawable;
    juce::Colour overColour { 0xff000000 };
    std::unique_ptr<juce::Drawable> normalDrawable;
    juce::Colour normalColour { 0xff000000 };
};
}
