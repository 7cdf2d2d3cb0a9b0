/*
 * Maps a normalised 0..1 position to whole numbers and back, as position × span + minimum. Texts
 * and getIntValue go through the virtual intValueAt, so a subclass changes its steps there, while
 * the engine's value is computed separately with modulation applied. The subclasses mostly vary
 * the text: a complementary pair, a word in place of the minimum, or a list of descriptions.
 */
#include "model/parameters/IntParameters.h"

#include <algorithm>
#include <cmath>

using namespace tessel::ParameterText;

//==============================================================================
juce::NormalisableRange<float> IntParameter::integerRange (float start, float end)
{
    // For bounds 1 to 5, position 0.5 converts to 0.5 × 4 + 1 = 3, and 3 converts back to 0.5. The
    // second conversion divides by the width, so the bounds must differ.
    juce::NormalisableRange<float> range { start, end,
        [] (float s, float e, float v) { return juce::jlimit (s, e, v * (e - s) + s); },
        [] (float s, float e, float v) { return juce::jlimit (0.0f, 1.0f, (v - s) / (e - s)); },
        [] (float s, float e, float v) { return (float) juce::roundToInt (juce::jlimit (s, e, v)); } };
    range.interval = 1.0f;
    return range;
}

IntParameter::IntParameter (int indexToUse, const NameInfo& names, bool isBipolar, const char* unit,
                            int minimumValue, int maximumValue, bool sendsNormalisedValue)
    : ZentrovaParameter (indexToUse, names, juce::NormalisableRange<float> ((float) minimumValue, (float) maximumValue),
                         (float) minimumValue, isBipolar, sendsNormalisedValue),
      minimum ((float) minimumValue),
      span ((float) maximumValue - (float) minimumValue)
{
    setLabel (unit);
    setRange (integerRange ((float) minimumValue, (float) maximumValue));
    // The placeholder must fit the bound with the larger magnitude: for -64 to 63 that is 64, not
    // 63.
    digitPlaceholders (std::max (std::abs (minimumValue), maximumValue), widestText, sizeof widestText);
}

juce::StringArray IntParameter::getAllValueStrings() const
{
    juce::StringArray strings;
    const int first = (int) minimum, last = (int) (minimum + span);
    // The list is made from the numbers themselves, not through writeText, so a subclass's special
    // texts do not appear in it unless it overrides this method.
    for (int n = first; n <= last; ++n)
        strings.add (juce::String ((float) n));
    return strings;
}

float IntParameter::getSteppedValue() const
{
    // Adding 0.5 before truncating picks the nearest step: with a span of 4, 0.6 gives 2.4 + 0.5 =
    // 2.9, then 2, and returns 0.5.
    return truncate (span * value.load() + 0.5f) / span;
}

float IntParameter::getValueForTextString (const std::string& text) const
{
    const double lowest = minimum, highest = (double) minimum + span;
    // Out-of-range numbers land on the nearer bound: with bounds 1 to 5, "9" becomes 5 and returns
    // 1.0.
    const double n = std::clamp ((double) readInteger (text.c_str()), lowest, highest);
    return (float) ((n - minimum) / span);
}

float IntParameter::getModulatedValue() const
{
    // The result is already a plain number, not a normalised one, so getPlainValue only has to
    // cast it. It does not pass through intValueAt.
    return roundHalfAwayFromZero (modulatedAt (value.load()) * span + minimum);
}

ParameterValue IntParameter::getPlainValue() const
{
    return ParameterValue ((int) getModulatedValue());
}

int IntParameter::getIntValue() const
{
    return intValueAt (value.load());
}

int IntParameter::intValueAt (float normalised) const
{
    return (int) roundHalfAwayFromZero (normalised * span + minimum);
}

void IntParameter::writeText (float normalised, char* buffer, std::size_t size) const
{
    intToText (intValueAt (normalised), buffer, size);
}

//==============================================================================
MixParameter::MixParameter (int indexToUse, const NameInfo& names, bool isBipolar, const char* unit)
    : IntParameter (indexToUse, names, isBipolar, unit, 0, 100, false)
{
    copyText (widestText, sizeof widestText, "100/100", 7);
}

void MixParameter::writeText (float normalised, char* buffer, std::size_t size) const
{
    const int v = intValueAt (normalised);
    // Both fields are padded to three places, so the text keeps its width: 30 gives " 70/ 30".
    formatC (buffer, size, "%3d/%3d", 100 - v, v);
}

std::string MixParameter::getValueString() const
{
    char buffer[textSize] {};
    // Only the second number goes into this string, without a slash, so it reads back as a plain
    // integer.
    intToText (getIntValue(), buffer, sizeof buffer);
    return buffer;
}

float MixParameter::getValueForText (const juce::String& text) const
{
    // For " 70/ 30" the part after the slash is trimmed to "30", which gives 0.3.
    const int slash = text.indexOfChar ('/');
    return getValueForTextString ((slash >= 0 ? text.substring (slash + 1).trimStart() : text).toStdString());
}

//==============================================================================
LfoMixParameter::LfoMixParameter (int indexToUse, const NameInfo& names, const char* unit)
    : MixParameter (indexToUse, names, true, unit)
{
}

int LfoMixParameter::intValueAt (float normalised) const
{
    // Rounds to a quarter first: 0.4 × 4 = 1.6 becomes 2, hence 50. A tie moves up, so 0.125
    // already gives 25.
    return (int) roundHalfAwayFromZero (normalised * 4.0f) * 25;
}

//==============================================================================
IntSwitchParameter::IntSwitchParameter (int indexToUse, const NameInfo& names, bool isBipolar, const char* unit,
                                        int minimumValue, int maximumValue, const char* text)
    : IntParameter (indexToUse, names, isBipolar, unit, minimumValue, maximumValue, false)
{
    copyText (switchText, sizeof switchText, text, sizeof switchText - 1);
}

void IntSwitchParameter::writeText (float normalised, char* buffer, std::size_t size) const
{
    const int v = intValueAt (normalised);
    // The float comparison is exact here because minimum was itself made from an int.
    if ((float) v == minimum)
        copyText (buffer, size, switchText, 18);
    else
        intToText (v, buffer, size);
}

float IntSwitchParameter::getValueForTextString (const std::string& text) const
{
    // The word stands for the minimum, whose normalised position is 0 whatever the minimum's plain
    // value. The match is exact, including case.
    if (text == switchText)
        return 0.0f;

    return IntParameter::getValueForTextString (text);
}

//==============================================================================
PanModeParameter::PanModeParameter (int indexToUse, const NameInfo& names)
    : IntParameter (indexToUse, names, false, "", 1, 5, false),
      labels ({ "1 - Left to Right", "2 - Random", "3 - Alternate", "4 - Pseudo-Random", "5 - Dynamic" })
{
}

juce::StringArray PanModeParameter::getAllValueStrings() const
{
    // The labels stand in value order, the first for mode 1. Only this list uses them: the
    // parameter's own text stays the number.
    return labels;
}
