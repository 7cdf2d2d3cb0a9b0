#pragma once

// The instrument's rotary control: one frame of a 127-frame knob strip for the value
// (truncated, so only the top of the travel shows the last frame), a pointer strip over it
// while the knob is macro-driven and coronas are shown (or while a macro drop flashes), the
// cyan corona for the macros' total amount, and the value with its unit in the tooltip.
// The knob is bound to one parameter by identifier and can be re-bound; it follows the four
// macros' mapping trees so its coronas always match the assignments.
//
// Without its strips (no skin archive) the knob draws a plain vector knob with its value
// arc and rings the macro-driven ones, so the panel stays usable.
//
// The frame and the corona are drawn at fixed design positions (corona centre 33 pixels
// below the top): knobs are laid out at the size the strips were rendered for.

#include "gui/product/MacroListener.h"
#include "gui/slider/Slider.h"
#include "gui/tooltips/TooltipClient.h"

#include <array>
#include <memory>

class Zen_SliderAttachment;

// The knob is a client of the front panel's value tips (TooltipHandler.h), which show its
// value while it is held and whenever its parameter moves.
class Zen_Knob : public tessel::gui::Slider,
                 public tessel::gui::TooltipClient
{
public:
    Zen_Knob (const juce::String& parameterID, juce::AudioProcessorValueTreeState& parameters);
    ~Zen_Knob() override;

    // Binds the knob to another parameter (no undo manager from then on); the coronas
    // follow the new parameter. The current identifier changes nothing.
    void setParameterID (const juce::String& parameterID);
    virtual void initialiseMacroListener (int macroIndex, const juce::ValueTree& mappingTree);
    // Another knob strip of 127 frames (the table editor's knobs).
    void setKnobImage (const juce::Image& strip);

    // The value's text (at most 10 characters), a blank, the unit.
    juce::String getTooltipText() override;

    juce::RangedAudioParameter* getParameter() const noexcept { return parameter; }
    using tessel::gui::Slider::Listener;
    Zen_SliderAttachment* getAttachment() const noexcept { return attachment.get(); }

    // The frame drawn for the current value.
    int getCurrentFrame();

    class LF : public juce::LookAndFeel_V4
    {
    public:
        LF();
        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float proportion, float startAngle,
                               float endAngle, juce::Slider&) override;

        float stripInset = 0.0f;
        int arcInset = 6;
        juce::Image knobStrip, pointerStrip;
        int frameCount = 127;
        int frameWidth = 0, frameHeight = 0;
    };

    LF& getKnobLookAndFeel() noexcept { return lookAndFeel; }

private:
    std::unique_ptr<Zen_SliderAttachment> attachment;
    std::array<tessel::MacroListener, 4> macroListeners;
    LF lookAndFeel;
};
