/*
 * Builds the macro controls a host sees and converts their values to and from percentage text. The
 * create function hands the two text converters to the constructor, which passes them to the
 * framework's float parameter; from then on the framework calls them whenever it needs text or
 * reads it.
 */
#include "processor/model/parameters/MacroProcessorParameter.h"

#include "processor/model/parameters/ParameterText.h"

namespace tessel
{
MacroProcessorParameter::MacroProcessorParameter (const juce::String& identifier, const juce::String& name,
                                                  juce::NormalisableRange<float> range, float defaultValue,
                                                  juce::UndoManager* undoManagerToUse, const juce::String& label,
                                                  std::function<juce::String (float, int)> textFromValue,
                                                  std::function<float (const juce::String&)> valueFromText)
    : juce::AudioParameterFloat (juce::ParameterID { identifier, 1 }, name, range, defaultValue,
                                 juce::AudioParameterFloatAttributes()
                                     .withLabel (label)
                                     .withStringFromValueFunction (std::move (textFromValue))
                                     .withValueFromStringFunction (std::move (valueFromText))),
      undoManager (undoManagerToUse)
{
}
}

std::unique_ptr<Zen_MacroProcessorParameter> Zen_MacroProcessorParameter::create (const juce::String& identifier,
                                                                                   const juce::String& name,
                                                                                   juce::UndoManager* undoManager)
{
    return std::make_unique<Zen_MacroProcessorParameter> (identifier, name,
                                                          juce::NormalisableRange<float> (0.0f, 1.0f, 0.001f, 1.0f),
                                                          0.0f, undoManager, juce::String(),
                                                          &Zen_MacroProcessorParameter::valueToText,
                                                          &Zen_MacroProcessorParameter::textToValue);
}

juce::String Zen_MacroProcessorParameter::valueToText (float value, int maximumLength)
{
    // Rounding comes before the scaling to percent, which leaves two decimals: 0.33333 becomes
    // 3333, then 33.33.
    const float percent = ParameterText::roundHalfAwayFromZero (value * 10000.0f) / 10000.0f * 100.0f;

    char buffer[32] {};
    // The %g form drops trailing zeros, and %% prints a single percent sign.
    ParameterText::formatC (buffer, sizeof buffer, "%g %%", (double) percent);

    juce::String text (buffer);
    // A length of zero or less means no limit; a limit of 4 cuts "12.34 %" to "12.3".
    return maximumLength > 0 ? text.substring (0, maximumLength) : text;
}

float Zen_MacroProcessorParameter::textToValue (const juce::String& text)
{
    // Text without a leading number gives 0, and nothing is limited here: "150" gives 1.5.
    return text.getFloatValue() / 100.0f;
}
