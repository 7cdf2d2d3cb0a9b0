/*
 * Two parameters that turn a normalised position into a displayed number: one through a spline
 * over a point table, the other linearly over a range picked from a table of modes. Both round
 * with the scale and quantum of a parsed format code, which also shapes their text. A mode change
 * is split in two: setMode records it, and applyDisplayChange later moves range, unit, format and
 * widest text together.
 */
#include "processor/model/parameters/CurvedParameters.h"

#include "processor/model/parameters/ParameterCurves.h"

#include <algorithm>
#include <cmath>

using namespace ParameterText;

PolyFloatParameter::PolyFloatParameter (int indexToUse, const NameInfo& names, bool isBipolar, const char* unit,
                                        const float* splinePoints, int count, const char* formatCode)
    : ZentrovaParameter (indexToUse, names, juce::NormalisableRange<float> (splinePoints[0], splinePoints[count - 1]),
                         0.5f, isBipolar, false),
      format (FormatCode::parse (formatCode)),
      tolerance (0.005f * format.quantum),
      points (splinePoints),
      pointCount (count)
{
    jassert (count >= 4);
    setLabel (unit);
    // The widest text is built from the second and second-last points, the lower one by magnitude:
    // -120 and 20 give the text for 120, without a sign.
    formatC (widestText, sizeof widestText, format.textFormat,
             (double) std::max (std::abs (points[1]), points[count - 2]));
}

float PolyFloatParameter::spline (float x) const noexcept
{
    return ParameterCurves::innerSpline (points, pointCount, clamp01 (x));
}

float PolyFloatParameter::convertToPlain (float) const
{
    // The argument is ignored; the current modulated value is used, which is why getPlainValue can
    // pass 0.
    return roundToDecimals (spline (getModulatedValue()), format.scale, format.quantum);
}

ParameterValue PolyFloatParameter::getPlainValue() const
{
    return ParameterValue (convertToPlain (0.0f));
}

void PolyFloatParameter::writeText (float normalised, char* buffer, std::size_t size) const
{
    // Unlike convertToPlain, this starts from the position it is given, with modulation added to
    // that.
    const float plain = roundToDecimals (spline (modulatedAt (normalised)), format.scale, format.quantum);
    formatC (buffer, size, format.textFormat, (double) plain);
}

float PolyFloatParameter::getValueForTextString (const std::string& text) const
{
    // The typed number is turned back into a position by searching the spline itself, to within
    // the tolerance.
    return ParameterCurves::searchSpline ([this] (float x) { return spline (x); }, points[0], points[pointCount - 1],
                                          parseNumber (text.c_str()), tolerance);
}

//==============================================================================
ModalFloatParameter::ModalFloatParameter (int indexToUse, const NameInfo& names, bool isBipolar,
                                          const Mode* modeTable, int count)
    : ZentrovaParameter (indexToUse, names, juce::NormalisableRange<float> (modeTable[0].minimum, modeTable[0].maximum),
                         0.5f, isBipolar, false),
      modes (modeTable),
      modeCount (count)
{
    defaultValue = getNormalisableRange().convertFrom0to1 (0.5f);
    // A locked parameter keeps the value it already has.
    if (! locked.load())
        value = 0.5f;
    setMode (0);
}

void ModalFloatParameter::setMode (int mode)
{
    jassert (mode >= 0 && mode < modeCount);
    // The index is stored before the flag, so whoever takes the flag finds the new mode.
    modeIndex.store (juce::jlimit (0, modeCount - 1, mode));
    modeChanged.store (true);
    refreshDisplay();
}

void ModalFloatParameter::applyDisplayChange()
{
    // Taking the flag also clears it, so several mode changes before one call are applied once,
    // with the latest mode.
    if (! modeChanged.exchange (false))
        return;

    const Mode& mode = modes[modeIndex.load()];
    minimum = mode.minimum;
    span = mode.maximum - mode.minimum;
    setRange (juce::NormalisableRange<float> (mode.minimum, mode.maximum, 0.0f, 1.0f));
    // Must follow setRange, as the default is the middle of the new range: -24..24 gives 0.
    defaultValue = getNormalisableRange().convertFrom0to1 (0.5f);
    setLabel (mode.unit);
    format = FormatCode::parse (mode.formatCode);
    formatC (widestText, sizeof widestText, format.textFormat,
             (double) std::max (std::abs (mode.minimum), mode.maximum));

    // The normalised value has not moved, but the number it stands for has, so listeners are told.
    sendValueChangedMessageToListeners (getValueForHost());
    sendChangeMessage();
}

float ModalFloatParameter::convertToPlain (float normalised) const
{
    // With a range of -24..24, 0.75 gives 0.75 * 48 - 24 = 12.
    return roundToDecimals (normalised * span + minimum, format.scale, format.quantum);
}

ParameterValue ModalFloatParameter::getPlainValue() const
{
    // The same in every mode: 0..1 becomes -1..1, so 0.75 gives 0.5.
    return ParameterValue ((getModulatedValue() - 0.5f) * 2.0f);
}

void ModalFloatParameter::writeText (float normalised, char* buffer, std::size_t size) const
{
    formatC (buffer, size, format.textFormat, (double) convertToPlain (normalised));
}

std::string ModalFloatParameter::getValueString() const
{
    char buffer[32] {};
    formatC (buffer, sizeof buffer, "%.6f", (double) ((value.load() - 0.5f) * 2.0f));
    return buffer;
}

float ModalFloatParameter::getValueForTextString (const std::string& text) const
{
    // The text is read as a percentage, whatever the mode: "50" gives 0.5 and then 0.75; beyond
    // 100 either way it is limited.
    const float amount = juce::jlimit (-1.0f, 1.0f, parseNumber (text.c_str()) / 100.0f);
    return (amount + 1.0f) * 0.5f;
}

float ModalFloatParameter::getValueForText (const juce::String& text) const
{
    // An empty range would divide by zero below, so the centre is returned.
    if (span <= 0.0f)
        return 0.5f;
    return juce::jlimit (0.0f, 1.0f, (parseNumber (text.toRawUTF8()) - minimum) / span);
}
