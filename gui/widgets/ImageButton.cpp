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
    // The button keeps its size and the images scale to it in proportion. The alpha threshold of
    // 0.0f makes the whole rectangle clickable, transparent pixels included.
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
    // A 40 x 61 strip gives half = 30: normal is rows 0 to 29, down is rows 30 to 59, and the odd
    // last row is dropped.
    const int w = strip.getWidth(), half = strip.getHeight() / 2;
    setImages (strip.getClippedImage ({ 0, half, w, half }), strip.getClippedImage ({ 0, 0, w, half }));
}

void ImageButton::setStandIn (StandIn newStandIn)
{
    if (newStandIn.size == juce::Point<int>())
        newStandIn.size = standIn.size;
    standIn = std::move (newStandIn);
    repaint();
}

juce::Point<int> ImageButton::getNaturalSize() const noexcept
{
    if (downImage.isValid())
        return { downImage.getWidth(), downImage.getHeight() };
    return standIn.size;
}

void ImageButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    if (! normalImage.isValid() && ! downImage.isValid())
    {
        const bool on = down || getToggleState();
        const auto area = getLocalBounds().toFloat();
        if (standIn.symbol != nullptr)
        {
            fallback::drawSymbolButton (g, area, standIn.symbol, on);
            return;
        }
        auto caption = on && standIn.onText.isNotEmpty() ? standIn.onText : standIn.offText;
        if (caption.isEmpty())
            caption = getButtonText().isNotEmpty() ? getButtonText() : getName();
        fallback::drawButton (g, area, caption, on);
        return;
    }
    juce::ImageButton::paintButton (g, highlighted, down);
}
}
