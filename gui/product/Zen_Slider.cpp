/*
 * Provides film-strip sliders bound to a parameter, a pitch bend variant that springs back, and a
 * macro display that picks its frame from the macro's value. A slider whose identifier names no
 * parameter is disabled.
 */
#include "gui/product/Zen_Slider.h"

#include "gui/product/ControlFrames.h"

namespace Zen_GUI_Helpers
{
Zen_Slider::Zen_Slider (juce::AudioProcessorValueTreeState& parameters, const juce::String& parameterID,
                        const juce::Image& image)
    : FilmStripImage (image, tessel::gui::frames::knobFrames)
{
    setName (parameterID);
    if (auto* parameter = parameters.getParameter (parameterID))
        attachment = std::make_unique<Zen_SliderAttachment> (parameter, *this, parameters.undoManager);
    else
        setEnabled (false);
}

Zen_Slider::~Zen_Slider()
{
    attachment.reset();
}

void Pitch_Bend_Slider::mouseUp (const juce::MouseEvent& e)
{
    // Wherever the drag ended, the release returns the value to 0.
    setValue (0.0, juce::sendNotificationAsync);
    Zen_Slider::mouseUp (e);
}

Zen_Macro_Display::Zen_Macro_Display (juce::AudioProcessorValueTreeState& parameters, tessel::MacroProcessorParameter& macro,
                                      juce::ValueTree* coronaTree, const juce::Image& image, int frameCount)
    : Macro_Display (parameters, macro, coronaTree), strip (image), frames (std::max (1, frameCount))
{
    // The frame count is at least 1 by now, so the division is defined even for a count of 0.
    frameHeight = strip.getHeight() / frames;
}

Zen_Macro_Display::~Zen_Macro_Display()
{
    strip = {};
}

int Zen_Macro_Display::getCurrentFrame() const
{
    // The value is truncated and kept within the strip: with 101 frames, 57.9 shows frame 57 and
    // 130 shows frame 100.
    return juce::jlimit (0, frames - 1, (int) getValue());
}

void Zen_Macro_Display::paint (juce::Graphics& g)
{
    if (! strip.isValid() || frameHeight <= 0)
    {
        // Also used when the strip has fewer rows than frames.
        Macro_Display::paint (g);   // the number, as glowing text
        return;
    }
    g.drawImage (strip, 0, 0, getWidth(), getHeight(), 0, getCurrentFrame() * frameHeight, strip.getWidth(), frameHeight);
}
}
