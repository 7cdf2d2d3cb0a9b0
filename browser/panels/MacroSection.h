#pragma once

// The strip of four macro knobs of the patch browser, bound to "macro1" to "macro4".
// Each caption shows the macro name stored with the patch selected in the library
// ("Macro n" when the patch names none). Message thread.

#include "browser/widgets/GUI_Base.h"
#include "patches/library/MDL_Manager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <deque>
#include <memory>

namespace tessel::upb
{
class MacroSection : public GUI_Base, public juce::Component, public MDL_Manager::Listener
{
public:
    struct MacroKnob
    {
        // A rotary knob whose tooltip is its parameter's current text.
        class Slider : public juce::Slider
        {
        public:
            Slider() : juce::Slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox) {}

            juce::Label caption;
            juce::RangedAudioParameter* tooltipSource = nullptr;
            std::unique_ptr<juce::SliderParameterAttachment> attachment;

            juce::String getTooltip() override;
        };
    };

    explicit MacroSection (MDL_Manager* library);
    ~MacroSection() override;

    void attachParameters (juce::AudioProcessorValueTreeState& parameters);
    void showMacroNames (const juce::ValueTree& entry);

    void patchSelectionChanged (juce::ValueTree entry) override;
    void updateFonts() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    std::deque<MacroKnob::Slider> knobs;

private:
    MDL_Manager* library;
};
}
