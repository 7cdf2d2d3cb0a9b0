/*
 * Keeps a choice as a normalised position and turns it back into an index whenever a text, a step
 * or an engine value is asked for. Those conversions go through choiceAt, which rounds to the
 * nearest choice, so a position between two steps still names one. The on/off variant only
 * supplies its own two texts and a default.
 */
#include "model/parameters/ChoiceParameters.h"

#include "model/parameters/IntParameters.h"

#include <cstring>

using namespace tessel::ParameterText;

StringParameter::StringParameter (int indexToUse, const NameInfo& names, bool isBipolar, const char* unit,
                                  const char* const* choiceTexts, int count)
    : ZentrovaParameter (indexToUse, names, juce::NormalisableRange<float> (0.0f, (float) (count - 1)),
                         0.0f, isBipolar, false),
      choices (choiceTexts),
      maxIndex (count - 1)
{
    jassert (count >= 2);
    setLabel (unit);

    const char* widest = choices[0];
    for (int i = 0; i <= maxIndex; ++i)
        if (choices[i][0] != 0)
        {
            widest = choices[i];
            break;
        }
    copyText (widestText, sizeof widestText, widest, widestTextSize - 1);

    setRange (IntParameter::integerRange (0.0f, (float) maxIndex));
}

juce::StringArray StringParameter::getAllValueStrings() const
{
    juce::StringArray strings;
    for (int i = 0; i <= maxIndex; ++i)
        strings.add (choices[i]);
    return strings;
}

float StringParameter::getSteppedValue() const
{
    return (float) choiceAt (value.load()) / (float) maxIndex;
}

float StringParameter::getValueForTextString (const std::string& text) const
{
    // Case counts, and the first match wins, so of two equal texts the later one is never
    // returned.
    for (int i = 0; i <= maxIndex; ++i)
        if (text.size() == std::strlen (choices[i]) && text == choices[i])
            return (float) i / (float) maxIndex;

    return 0.0f;
}

ParameterValue StringParameter::getPlainValue() const
{
    return ParameterValue (choiceAt (getModulatedValue()));
}

void StringParameter::writeText (float normalised, char* buffer, std::size_t size) const
{
    copyText (buffer, size, choices[choiceAt (normalised)], size);
}

//==============================================================================
const char* const BoolParameter::offOn[2] = { "Off", "On" };

BoolParameter::BoolParameter (int indexToUse, const NameInfo& names, int defaultChoice)
    : StringParameter (indexToUse, names, false, "", offOn, 2)
{
    // With two choices the index 0 or 1 is already the normalised position.
    setDefault ((float) defaultChoice);
}
