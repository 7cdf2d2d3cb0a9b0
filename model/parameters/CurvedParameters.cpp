/*
 * Turns normalised positions into shown numbers and engine values for two kinds of parameter. The
 * spline kind evaluates its curve on each request and finds the position of a typed number by
 * searching. The modal kind builds one display record per mode at construction; afterwards a mode
 * change swaps an atomic index, and the texts read the record it selects. Telling listeners is a
 * separate step: setMode raises a flag, which applyDisplayChange takes down before it announces.
 */
#include "model/parameters/CurvedParameters.h"

#include "model/parameters/ParameterAnnouncements.h"
#include "model/parameters/ParameterCurves.h"

#include <algorithm>
#include <cmath>

using namespace tessel::ParameterText;

// The tolerance is computed from the parsed format, so format must stay declared before it in the
// class. A quantum of 0.1 gives a tolerance of 0.0005.
PolyFloatParameter::PolyFloatParameter (int indexToUse, const NameInfo& names, bool isBipolar, const char* unit,
                                        const float* splinePoints, int count, const char* formatCode)
    : ZentrovaParameter (indexToUse, names, juce::NormalisableRange<float> (splinePoints[0], splinePoints[count - 1]),
                         0.5f, isBipolar, false),
      format (FormatCode::parse (formatCode)),
      tolerance (0.005f * format.quantum),
      points (splinePoints),
      pointCount (count)
{
    // A Catmull-Rom segment needs a neighbour beyond each end: with four points the curve runs
    // from points[1] to points[2], and the outer two only shape it.
    jassert (count >= 4);
    setLabel (unit);
    formatC (widestText, sizeof widestText, format.textFormat,
             (double) std::max (std::abs (points[1]), points[count - 2]));
}

float PolyFloatParameter::spline (float x) const noexcept
{
    return tessel::ParameterCurves::innerSpline (points, pointCount, clamp01 (x));
}

float PolyFloatParameter::convertToPlain (float) const
{
    return roundToDecimals (spline (getModulatedValue()), format.scale, format.quantum);
}

ParameterValue PolyFloatParameter::getPlainValue() const
{
    return ParameterValue (convertToPlain (0.0f));
}

void PolyFloatParameter::writeText (float normalised, char* buffer, std::size_t size) const
{
    // Unlike convertToPlain, this starts from the position passed in, so a text can be made for a
    // value other than the live one.
    const float plain = roundToDecimals (spline (modulatedAt (normalised)), format.scale, format.quantum);
    formatC (buffer, size, format.textFormat, (double) plain);
}

float PolyFloatParameter::getValueForTextString (const std::string& text) const
{
    return tessel::ParameterCurves::searchSpline ([this] (float x) { return spline (x); }, points[0], points[pointCount - 1],
                                          parseNumber (text.c_str()), tolerance);
}

//==============================================================================
namespace
{
// A template because ModeDisplay is a protected type that a free function cannot name; the
// constructor, which can, passes it in.
template <typename Display>
std::unique_ptr<const Display[]> buildDisplays (const ModalFloatParameter::Mode* modes, int count)
{
    auto displays = std::make_unique<Display[]> ((std::size_t) count);
    for (int i = 0; i < count; ++i)
    {
        const auto& mode = modes[i];
        auto& d = displays[(std::size_t) i];
        // Interval 0 and skew 1 make the range linear without snapping, so 0.5 is the exact
        // middle: 0 for -100..100.
        d.range = juce::NormalisableRange<float> (mode.minimum, mode.maximum, 0.0f, 1.0f);
        d.minimum = mode.minimum;
        d.span = mode.maximum - mode.minimum;
        d.format = FormatCode::parse (mode.formatCode);
        copyText (d.label, sizeof d.label, mode.unit, sizeof d.label - 1);
        formatC (d.widestText, sizeof d.widestText, d.format.textFormat,
                 (double) std::max (std::abs (mode.minimum), mode.maximum));
    }
    return displays;
}
}

ModalFloatParameter::ModalFloatParameter (int indexToUse, const NameInfo& names, bool isBipolar,
                                          const Mode* modeTable, int count)
    : ZentrovaParameter (indexToUse, names, juce::NormalisableRange<float> (modeTable[0].minimum, modeTable[0].maximum),
                         0.5f, isBipolar, false),
      modes (modeTable),
      modeCount (count),
      displays (buildDisplays<ModeDisplay> (modeTable, count))
{
    defaultValue = getNormalisableRange().convertFrom0to1 (0.5f);
    if (! locked.load())
        value = 0.5f;
    // The index already starts at 0, so setMode returns at its equality test: the default set
    // above stands and nothing is announced during construction.
    setMode (0);
}

ModalFloatParameter::~ModalFloatParameter() = default;

void ModalFloatParameter::setMode (int mode)
{
    jassert (mode >= 0 && mode < modeCount);
    // An index outside the table lands on the nearest record (7 of 5 modes becomes 4), so the
    // stored index can be used on the records unchecked.
    const int chosen = juce::jlimit (0, modeCount - 1, mode);
    // The same mode again changes nothing a listener could see (a patch load sets every
    // amount's mode), so nobody is told.
    if (modeIndex.exchange (chosen, std::memory_order_acq_rel) == chosen)
        return;
    defaultValue = displays[(std::size_t) chosen].range.convertFrom0to1 (0.5f);

    // Texts, unit and range follow at once on every thread; listeners hear of it on the
    // message thread (at once when the change is made there), since telling them takes
    // the framework's listener locks.
    modeChanged.store (true);
    // The flag has to be up before this call: applyDisplayChange may run at once, and returns
    // without telling anyone while the flag is down.
    refreshDisplay();
}

const ModalFloatParameter::ModeDisplay& ModalFloatParameter::currentDisplay() const noexcept
{
    return displays[(std::size_t) modeIndex.load (std::memory_order_acquire)];
}

const juce::NormalisableRange<float>* ModalFloatParameter::fixedRange() const noexcept
{
    // There is no record to point at until the constructor has built them. After that the pointer
    // stays valid for the parameter's lifetime, but a later setMode selects a different record.
    return displays != nullptr ? &currentDisplay().range : nullptr;
}

void ModalFloatParameter::applyDisplayChange()
{
    // Taking the flag down as it is read folds several mode changes made before this runs into one
    // announcement.
    if (! modeChanged.exchange (false))
        return;

    // The value stays; the host and the value displays re-read its text, the attached
    // controls its range, unit and format.
    tessel::ParameterAnnouncements::announce (*this);
    sendChangeMessage();
}

float ModalFloatParameter::plainIn (const ModeDisplay& display, float normalised) noexcept
{
    // For a range of -100..100 the span is 200, so 0.75 gives 150 - 100 = 50.
    return roundToDecimals (normalised * display.span + display.minimum, display.format.scale, display.format.quantum);
}

float ModalFloatParameter::convertToPlain (float normalised) const
{
    return plainIn (currentDisplay(), normalised);
}

ParameterValue ModalFloatParameter::getPlainValue() const
{
    return ParameterValue ((getModulatedValue() - 0.5f) * 2.0f);
}

void ModalFloatParameter::writeText (float normalised, char* buffer, std::size_t size) const
{
    // One reference serves both the format and the value; fetching the record twice could mix two
    // modes if setMode ran in between.
    const auto& display = currentDisplay();
    formatC (buffer, size, display.format.textFormat, (double) plainIn (display, normalised));
}

void ModalFloatParameter::getLabelText (char* buffer, std::size_t size) const
{
    const auto& display = currentDisplay();
    copyText (buffer, size, display.label, sizeof display.label - 1);
}

void ModalFloatParameter::getWidestText (char* buffer, std::size_t size) const
{
    const auto& display = currentDisplay();
    copyText (buffer, size, display.widestText, sizeof display.widestText - 1);
}

std::string ModalFloatParameter::getValueString() const
{
    char buffer[32] {};
    formatC (buffer, sizeof buffer, "%.6f", (double) ((value.load() - 0.5f) * 2.0f));
    return buffer;
}

float ModalFloatParameter::getValueForTextString (const std::string& text) const
{
    // Percentages beyond ±100 are clamped first, so 250 counts as 100 and gives 1.0, and -100
    // gives 0.0.
    const float amount = juce::jlimit (-1.0f, 1.0f, parseNumber (text.c_str()) / 100.0f);
    return (amount + 1.0f) * 0.5f;
}

float ModalFloatParameter::getValueForText (const juce::String& text) const
{
    const auto& display = currentDisplay();
    // A range without width has no position to compute and would divide by zero, so the centre, an
    // amount of zero, is returned.
    if (display.span <= 0.0f)
        return 0.5f;
    return juce::jlimit (0.0f, 1.0f, (parseNumber (text.toRawUTF8()) - display.minimum) / display.span);
}
