#pragma once

// The host side of the four macro controls: plain framework float parameters 0..1 in
// steps of 0.001, shown as percentages. Each macro also owns a tree of mappings to its
// target parameters; this class is the home of that tree and of its editing operations.

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace tessel
{
class MacroProcessorParameter : public juce::AudioParameterFloat
{
public:
    MacroProcessorParameter (const juce::String& identifier, const juce::String& name,
                             juce::NormalisableRange<float> range, float defaultValue,
                             juce::UndoManager* undoManager, const juce::String& label,
                             std::function<juce::String (float, int)> textFromValue,
                             std::function<float (const juce::String&)> valueFromText);

    // A macro moves other parameters, so hosts must not treat it as an ordinary control.
    bool isMetaParameter() const override { return true; }

    // The parameter tree's undo manager, through which mapping edits go; may be null.
    juce::UndoManager* getUndoManager() const noexcept { return undoManager; }

private:
    juce::UndoManager* const undoManager;
};
}

class Zen_MacroProcessorParameter : public tessel::MacroProcessorParameter
{
public:
    using tessel::MacroProcessorParameter::MacroProcessorParameter;

    // A macro as the instrument builds it: range 0..1, interval 0.001, skew 1, default 0,
    // no unit, percentage texts.
    static std::unique_ptr<Zen_MacroProcessorParameter> create (const juce::String& identifier,
                                                                const juce::String& name,
                                                                juce::UndoManager* undoManager);

    // 0.5 gives "50 %", 0.1234 "12.34 %": the value rounded to 1/10000, as a percentage in
    // the shortest form with at most six significant digits.
    static juce::String valueToText (float value, int maximumLength);
    // The number at the start of the text, divided by 100.
    static float textToValue (const juce::String& text);
};
