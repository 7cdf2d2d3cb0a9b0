#pragma once

// Film-strip wheels and the macro amount display.
//
// Zen_Slider is a wheel drawn from a 127-frame strip, bound to a parameter by identifier;
// Pitch_Bend_Slider springs back to 0 when the mouse is released, wherever the drag ended.
// Zen_Macro_Display shows how many parameters a macro drives as a frame of a 33-frame
// strip; past the strip's last frame it stays on the last one. Without their strips the
// wheels draw a value bar and the macro display its number.

#include "gui/attachments/Zen_Attachments.h"
#include "gui/macros/Macro_Display.h"
#include "gui/widgets/FilmStripImage.h"

namespace Zen_GUI_Helpers
{
class Zen_Slider : public tessel::gui::FilmStripImage
{
public:
    Zen_Slider (juce::AudioProcessorValueTreeState& parameters, const juce::String& parameterID, const juce::Image& strip);
    ~Zen_Slider() override;

    Zen_SliderAttachment* getAttachment() const noexcept { return attachment.get(); }

protected:
    std::unique_ptr<Zen_SliderAttachment> attachment;
};

class Pitch_Bend_Slider : public Zen_Slider
{
public:
    using Zen_Slider::Zen_Slider;
    void mouseUp (const juce::MouseEvent&) override;
};

class Zen_Macro_Display : public tessel::gui::Macro_Display
{
public:
    Zen_Macro_Display (juce::AudioProcessorValueTreeState& parameters, tessel::MacroProcessorParameter& macro,
                       juce::ValueTree* coronaTree, const juce::Image& strip, int frames = 33);
    ~Zen_Macro_Display() override;

    void paint (juce::Graphics&) override;
    int getCurrentFrame() const;

private:
    juce::Image strip;
    int frames;
    int frameHeight = 0;
};
}
