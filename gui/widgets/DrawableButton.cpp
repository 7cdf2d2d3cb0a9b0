/*
 * Parses one SVG per button state, tints it and hands the results to the JUCE base class. The base
 * class keeps its own copies of the drawables, so updateImages() has to run after every change to
 * them.
 */
#include "gui/widgets/DrawableButton.h"

namespace tessel::gui
{
namespace
{
    const juce::Colour iconBlack (0xff000000);

    std::unique_ptr<juce::Drawable> parse (const void* data, size_t size, juce::Colour colour)
    {
        auto drawable = juce::Drawable::createFromImageData (data, size);
        // Data that cannot be parsed yields null, which is kept as a missing image.
        if (drawable != nullptr)
            drawable->replaceColour (iconBlack, colour);
        return drawable;
    }
}

DrawableButton::DrawableButton (const void* svgData, size_t svgSize, juce::Colour on, juce::Colour over, juce::Colour normal)
    : juce::DrawableButton ("button", juce::DrawableButton::ImageFitted),
      onDrawable (parse (svgData, svgSize, on)), onColour (on),
      overDrawable (parse (svgData, svgSize, over)), overColour (over),
      normalDrawable (parse (svgData, svgSize, normal)), normalColour (normal)
{
    // Called during construction, this runs the version of this class, not an override in a
    // subclass.
    updateImages();
}

DrawableButton::DrawableButton (const void* onSvgData, size_t onSvgSize, juce::Colour on, const void* normalSvgData,
                                size_t normalSvgSize, juce::Colour normal)
    : juce::DrawableButton ("button", juce::DrawableButton::ImageFitted),
      onDrawable (parse (onSvgData, onSvgSize, on)), onColour (on),
      normalDrawable (parse (normalSvgData, normalSvgSize, normal)), normalColour (normal)
{
    updateImages();
}

void DrawableButton::setColours (juce::Colour on, juce::Colour over, juce::Colour normal)
{
    const auto recolour = [] (std::unique_ptr<juce::Drawable>& d, juce::Colour& stored, juce::Colour next) {
        if (d != nullptr)
            d->replaceColour (stored, next);
        // The stored colour is the search key of the next recolouring: black became red at
        // parsing, so changing to blue must look for red.
        stored = next;
    };
    recolour (onDrawable, onColour, on);
    recolour (overDrawable, overColour, over);
    recolour (normalDrawable, normalColour, normal);
    updateImages();
}

void DrawableButton::updateImages()
{
    // A toggleable button shows onDrawable only while toggled on; otherwise it also serves as the
    // pressed image.
    if (isToggleable())
        setImages (normalDrawable.get(), nullptr, nullptr, nullptr, onDrawable.get());
    else
        setImages (normalDrawable.get(), overDrawable.get(), onDrawable.get(), nullptr, onDrawable.get());
}
}
