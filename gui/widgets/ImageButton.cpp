#include "gui/widgets/ImageButton.h"

#include "gui/widgets/Fallback.h"

namespace tessel::gui
{
namespace
{
    const juce::Colour noOverlay (0x00ffffff);
}

ImageButton::ImageButton (juce::Image down, juce::Image normal)
{
    setMouseClickGrabsKeyboardFocus (false);
    setImages (std::move (down), std::move (normal));
}

ImageButton::ImageButton (juce::Image strip)
{
    setMouseClickGrabsKeyboardFocus (false);
    setFilmStripImage (std::move (strip));
}

void ImageButton::setImages (juce::Image down, juce::Image normal)
{
    downImage = std::move (down);
    normalImage = std::move (normal);
    juce::ImageButton::setImages (false, true, true, normalImage, 1.0f, noOverlay, normalImage, 1.0f, noOverlay,
                                  downImage, 1.0f, noOverlay, 0.0f);
    repaint();
}

void ImageButton::setFilmStripImage (juce::Image strip)
{
    if (! strip.isValid())
    {
        setImages ({}, {});
        return;
    }
    const int w = strip.getWidth(), half = strip.getHeight() / 2;
    setImages (strip.getClippedImage ({ 0, half, w, half }), strip.getClippedImage ({ 0, 0, w, half }));
}

void ImageButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    if (! normalImage.isValid() && ! downImage.isValid())
    {
        fallback::drawButton (g, getLocalBounds().toFloat(), getButtonText().isNotEmpty() ? getButtonText() : getName(),
                              down || getToggleState());
        return;
    }
    juce::ImageButton::paintButton (g, highlighted, down);
}
}
