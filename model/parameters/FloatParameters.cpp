/*
 * Maps a normalised value linearly onto a range whose minimum can move while the engine is reading
 * it. Plain values, texts and exchange strings share convertToPlain, so they agree on the
 * rounding. A new minimum is stored at once, whereas the framework's range and the change message
 * wait for applyDisplayChange. The volume variant keeps this mapping in dB and converts to gain
 * only for the engine.
 */
#include "model/parameters/FloatParameters.h"

#include <algorithm>
#include <cmath>

using namespace tessel::ParameterText;

FloatParameter::FloatParameter (int indexToUse, const NameInfo& names, bool isBipolar, const char* unit,
                                float minimumValue, float maximumValue, const char* formatCode, bool sendsNormalisedValue)
    : ZentrovaParameter (indexToUse, names, juce::NormalisableRange<float> (minimumValue, maximumValue, 0.0f, 1.0f),
                         minimumValue, isBipolar, sendsNormalisedValue),
      bounds (Bounds { minimumValue, maximumValue - minimumValue }),
      maximum (maximumValue),
      format (FormatCode::parse (formatCode))
{
    // Minimum and span travel as one atomic pair, so a reader never combines a new minimum with
    // the old span.
    static_assert (std::atomic<Bounds>::is_always_lock_free, "the engine reads the bounds lock-free");

    setLabel (unit);
    formatC (widestText, sizeof widestText, format.textFormat, (double) std::max (std::abs (minimumValue), maximumValue));

    // A bipolar parameter rests at its centre instead of the minimum given to the base.
    if (bipolar)
        setDefault (0.5f);
}

float FloatParameter::linearPlain (float normalised, Bounds b) const noexcept
{
    return roundToDecimals (normalised * b.span + b.minimum, format.scale, format.quantum);
}

float FloatParameter::convertToPlain (float normalised) const
{
    return linearPlain (normalised, bounds.load());
}

ParameterValue FloatParameter::getPlainValue() const
{
    return ParameterValue (convertToPlain (getModulatedValue()));
}

void FloatParameter::writeText (float normalised, char* buffer, std::size_t size) const
{
    formatC (buffer, size, format.textFormat, (double) convertToPlain (normalised));
}

std::string FloatParameter::getValueString() const
{
    char buffer[32] {};
    formatC (buffer, sizeof buffer, format.preciseFormat, (double) convertToPlain (value.load()));
    return buffer;
}

float FloatParameter::getValueForTextString (const std::string& text) const
{
    const float v = parseNumber (text.c_str());
    const auto b = bounds.load();

    // Numbers outside the range end at 0 or 1; inside -54..0, -27 gives 27 / 54 = 0.5.
    if (v < b.minimum)
        return 0.0f;

    return (std::min (v, maximum) - b.minimum) / b.span;
}

void FloatParameter::setMinimum (float newMinimum)
{
    // With a maximum of 10, moving the minimum from 0 to 2 shifts a value at 0.5 from 5 to 6.
    bounds.store (Bounds { newMinimum, maximum - newMinimum });
    rangeChanged.store (true);
    refreshDisplay();
}

void FloatParameter::applyDisplayChange()
{
    if (! rangeChanged.exchange (false))
        return;

    // Reads the bounds as they are now, so after several setMinimum calls the latest one counts.
    setRange (juce::NormalisableRange<float> (bounds.load().minimum, maximum, 0.001f, 1.0f));
    sendChangeMessage();
}

//==============================================================================
VolumeParameter::VolumeParameter (int indexToUse, const NameInfo& names, bool isBipolar)
    : FloatParameter (indexToUse, names, isBipolar, "dB", -54.0f, 0.0f, "d1", false)
{
}

ParameterValue VolumeParameter::getPlainValue() const
{
    const float dB = convertToPlain (getModulatedValue());
    // Amplitude gain, 10^(dB / 20): -20 dB gives 0.1 and 0 dB gives 1.
    return ParameterValue (std::pow (10.0f, dB * 0.05f));
}

void VolumeParameter::writeText (float normalised, char* buffer, std::size_t size) const
{
    // Only the exact bottom gets the symbol; any position above it prints as a number.
    if (normalised == 0.0f)
        copyText (buffer, size, "-oo", 3);
    else
        FloatParameter::writeText (normalised, buffer, size);
}
