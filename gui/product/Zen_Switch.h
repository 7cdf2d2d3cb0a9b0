#pragma once

// A multi-position switch: one frame of a strip (a single column of equal frames, frame 0
// at the top) per position; dragging or clicking moves between positions. The first form
// is bound to a parameter, whose positions are its range's whole numbers; the second is a
// plain switch of a given number of positions (0 .. positions - 1).
//
// Without a strip the switch draws its positions side by side as labelled columns, the
// current one lit, so it stays readable without the skin; a switch too small for every
// caption at a readable size shows the current one alone.

#include "gui/attachments/ParameterAttachments.h"
#include "gui/midilearn/MidiMappable_GUI_Base.h"

class Zen_Switch : public juce::Slider,
                   public tessel::gui::MidiMappable_GUI_Base
{
public:
    Zen_Switch (const juce::Image& strip, const juce::String& parameterID, juce::AudioProcessorValueTreeState& parameters);
    Zen_Switch (const juce::Image& strip, int positions);
    ~Zen_Switch() override;

    void paint (juce::Graphics&) override;

    // The frame drawn for the current value.
    int getCurrentFrame() const;
    int getNumPositions() const noexcept { return positions; }

    // Texts of the positions for the drawing without a strip (the parameter's own texts
    // when the switch is bound and nothing else was given).
    juce::StringArray itemNames;

protected:
    std::unique_ptr<tessel::gui::SliderAttachment> attachment;
    int positions = 2;
    juce::NormalisableRange<float> range;
    juce::Image strip;
    int frameWidth = 0, frameHeight = 0;

private:
    void setUpStrip (const juce::Image&);
    void paintWithoutStrip (juce::Graphics&);

    static constexpr float minimumCaptionHeight = 7.0f;   // pixels
};

// A switch no MIDI controller can be mapped to.
class Zen_Switch_Non_CC : public Zen_Switch
{
public:
    using Zen_Switch::Zen_Switch;
    void setMidiCCManager (tessel::MidiCCManager*) override {}
};
