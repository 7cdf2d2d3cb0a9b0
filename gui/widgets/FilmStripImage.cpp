/*
 * Turns the slider's value into a frame number, cuts that frame's rectangle out of the strip and
 * stretches it over the component. The constructor fixes the frame size once, and painting falls
 * back to a bar when that size is unusable. The learn overlay is painted last, so it lies over
 * either picture.
 */
#include "gui/widgets/FilmStripImage.h"

#include "gui/widgets/Fallback.h"

namespace tessel::gui
{
FilmStripImage::FilmStripImage (juce::Image image, int frames, bool horizontal)
    : juce::Slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox),
      MidiMappable_GUI_Base (static_cast<juce::Component&> (*this)),
      strip (std::move (image)), numFrames (std::max (1, frames)), horizontalStrip (horizontal)
{
    setMouseClickGrabsKeyboardFocus (false);
    setWantsKeyboardFocus (true);
    if (strip.isValid())
    {
        // Frames share the strip's length by integer division, so leftover pixels at the end are
        // not shown: 1000 pixels in 64 frames give 15 each and leave 40. More frames than pixels
        // gives 0, which paint() treats as having no strip.
        frameWidth = horizontalStrip ? strip.getWidth() / numFrames : strip.getWidth();
        frameHeight = horizontalStrip ? strip.getHeight() : strip.getHeight() / numFrames;
    }
}

int FilmStripImage::getCurrentFrame()
{
    const auto p = valueToProportionOfLength (getValue());
    // With 101 frames, a proportion of 0.25 gives 25, or 100 - 25 = 75 when inverted. Scaling by
    // numFrames - 1 puts the top value on the last frame.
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
    }
    else
    {
        const auto source = getFrameSource (getCurrentFrame());
        g.drawImage (strip, 0, yOffset, getWidth(), getHeight(), source.getX(), source.getY(), source.getWidth(),
                     source.getHeight());
    }

    if (! isLearning())
        return;
    const auto w = (float) getWidth(), h = (float) getHeight();
    switch (getSliderStyle())
    {
        case juce::Slider::LinearVertical:
            paintOverlay (g, { 0.0f, 0.4f * h, w, 0.2f * h }, 0.9f * w);
            break;
        case juce::Slider::LinearHorizontal:
        {
            const auto area = getLocalBounds().reduced (juce::roundToInt (0.2f * w), juce::roundToInt (0.2f * h)).toFloat();
            paintOverlay (g, area, 0.8f * area.getHeight());
            break;
        }
        case juce::Slider::RotaryVerticalDrag:
        {
            const auto area = getLocalBounds().toFloat().reduced (0.2f * w);
            paintOverlay (g, area, 0.8f * area.getHeight());
            break;
        }
        // Other slider styles get no overlay, even while learning.
        default:
            break;
    }
}

void FilmStripImage::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The base class is not called while learning, so its own double-click action cannot happen
    // along with the clearing.
    if (isLearning())
        clearMapping();
    else if (isEnabled())
        juce::Slider::mouseDoubleClick (e);
}
}
