#include "gui/widgets/FilmStripImage.h"

#include "gui/widgets/Fallback.h"

namespace tessel::gui
{
FilmStripImage::FilmStripImage (juce::Image image, int frames, bool horizontal)
    : juce::Slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox),
      strip (std::move (image)), numFrames (std::max (1, frames)), horizontalStrip (horizontal)
{
    setMouseClickGrabsKeyboardFocus (false);
    setWantsKeyboardFocus (true);
    if (strip.isValid())
    {
        frameWidth = horizontalStrip ? strip.getWidth() / numFrames : strip.getWidth();
        frameHeight = horizontalStrip ? strip.getHeight() : strip.getHeight() / numFrames;
    }
}

int FilmStripImage::getCurrentFrame()
{
    const auto p = valueToProportionOfLength (getValue());
    const int frame = juce::roundToInt ((double) (numFrames - 1) * p);
    return inverted ? numFrames - 1 - frame : frame;
}

juce::Rectangle<int> FilmStripImage::getFrameSource (int frame) const
{
    return horizontalStrip ? juce::Rectangle<int> (frame * frameWidth, 0, frameWidth, frameHeight)
                           : juce::Rectangle<int> (0, frame * frameHeight, frameWidth, frameHeight);
}

void FilmStripImage::paint (juce::Graphics& g)
{
    if (! strip.isValid() || frameWidth <= 0 || frameHeight <= 0)
    {
        fallback::drawBar (g, getLocalBounds().toFloat(), (float) valueToProportionOfLength (getValue()),
                           getSliderStyle() != juce::Slider::LinearHorizontal);
        return;
    }
    const auto source = getFrameSource (getCurrentFrame());
    g.drawImage (strip, 0, yOffset, getWidth(), getHeight(), source.getX(), source.getY(), source.getWidth(), source.getHeight());
}
}
