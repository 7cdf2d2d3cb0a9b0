/*
 * Places plain values on a logarithmic curve and finds the position that belongs to a typed or
 * stored text. Reading a text clamps the number, inverts the pure curve and, where a linear share
 * is blended in, refines that estimate by search. The two rate classes add a sync mode, held in an
 * atomic that selects the engine value, the text, the unit and the widest text. Their stored
 * strings carry a closing letter for the mode, so a string is read by its own letter and not by
 * the parameter's current mode.
 */
#include "model/parameters/LogParameters.h"

#include "model/parameters/ParameterCurves.h"

#include <algorithm>
#include <cmath>

using namespace tessel::ParameterText;

namespace
{
    // A stored rate text ends in its mode letter: "f" a free value, read by readFree; "i" a
    // sync count, clamped to syncLow..syncHigh and turned into a position by syncPosition.
    // Any other ending, and the empty text, read as 0.
    template <typename ReadFree, typename SyncPosition>
    float readTaggedText (const std::string& text, const ReadFree& readFree, long syncLow, long syncHigh,
                          const SyncPosition& syncPosition)
    {
        // Must come first: back() and the size() - 1 below are not valid on an empty string.
        if (text.empty())
            return 0.0f;

        const std::string body = text.substr (0, text.size() - 1);
        switch (text.back())
        {
            case 'f': return readFree (body.c_str());
            case 'i': return syncPosition (std::clamp (readInteger (body.c_str()), syncLow, syncHigh));
            default: return 0.0f;
        }
    }
}

//==============================================================================
LogFloatParameter::LogFloatParameter (int indexToUse, const NameInfo& names, bool isBipolar, const char* unit,
                                      float minimumValue, float maximumValue, const char* formatCode,
                                      float skewValue, bool sendsNormalisedValue)
    : FloatParameter (indexToUse, names, isBipolar, unit, minimumValue, maximumValue, formatCode, sendsNormalisedValue),
      curve (minimumValue, maximumValue, skewValue),
      tolerance (0.005f * format.quantum)
{
}

float LogFloatParameter::convertToPlain (float normalised) const
{
    // With skew 0 the curve is purely logarithmic and needs no linear share.
    const float linear = curve.skew > 0.0f ? linearPlain (normalised, bounds.load()) : 0.0f;
    return roundToDecimals (curve.blend (normalised, linear), format.scale, format.quantum);
}

float LogFloatParameter::curveValue (float normalised) const noexcept
{
    // One load supplies both the span and the minimum, so the two belong to the same set of
    // bounds.
    const auto b = bounds.load();
    return curve.blend (normalised, normalised * b.span + b.minimum);
}

float LogFloatParameter::readFreeText (const char* text) const
{
    const float lowest = bounds.load().minimum;
    // Clamping comes before the logarithm, so with a positive minimum log10 never gets zero or a
    // negative number. With bounds 0.03 to 30 the logarithmic span is 3: "3" gives (0.477 + 1.523)
    // / 3 = 0.667, and "100" is taken as 30 and gives 1.
    const float target = juce::jlimit (lowest, maximum, parseNumber (text));
    const float estimate = (float) ((std::log10 ((double) target) - curve.logMin) / curve.logSpan);

    if (curve.skew == 0.0f)
        return estimate;

    // The blend has no closed inverse: start from the pure curve's answer (or the nearer
    // end) and halve the step while the shown value comes no closer. From the estimate the
    // first step heads towards the target. (Choosing it by which end lies nearer sent every
    // search above mid-range the wrong way: the step only shrank, nothing was accepted, and
    // typing 15 s into the glide time gave 15.43 s.)
    const float plainAtEstimate = convertToPlain (estimate);
    const auto start = tessel::ParameterCurves::startFrom (estimate, std::abs (target - plainAtEstimate),
                                                   std::abs (target - lowest), std::abs (target - maximum),
                                                   target < plainAtEstimate);
    // The search compares rounded values, as convertToPlain returns them, so it aims at what the
    // user would see. Its tolerance is 0.005 of the format's quantum: 0.00005 for a quantum of
    // 0.01.
    return tessel::ParameterCurves::refineByHalving ([this] (float x) { return convertToPlain (x); }, target, start, tolerance);
}

float LogFloatParameter::getValueForTextString (const std::string& text) const
{
    return readFreeText (text.c_str());
}

std::string LogFloatParameter::taggedValueString (bool synced) const
{
    if (synced)
    {
        char buffer[textSize] {};
        getTextForValue (buffer, sizeof buffer);
        return std::string (buffer) + "i";
    }

    // The class name in the call is essential: the rate classes override getValueString to call
    // this method, so a virtual call would recurse without end.
    return LogFloatParameter::getValueString() + "f";
}

//==============================================================================
FloatIntParameter::FloatIntParameter (int indexToUse, const NameInfo& names, bool isBipolar, const char* unit,
                                      float minimumValue, float maximumValue, const char* formatCode, float skewValue,
                                      bool sendsNormalisedValue, const char* syncUnitText, int syncMinimumValue,
                                      int syncMaximumValue)
    : LogFloatParameter (indexToUse, names, isBipolar, unit, minimumValue, maximumValue, formatCode, skewValue,
                         sendsNormalisedValue),
      syncMinimum (syncMinimumValue),
      syncSpan (syncMaximumValue - syncMinimumValue)
{
    copyText (syncUnit, sizeof syncUnit, syncUnitText, sizeof syncUnit - 1);
    // At this point widestText still holds the free mode's placeholder from the base constructor.
    // It is saved because applyDisplayChange overwrites widestText on each mode change and needs
    // this copy to return to free mode.
    copyText (freeWidestText, sizeof freeWidestText, widestText, widestTextSize - 1);
    digitPlaceholders (std::max (std::abs (syncMinimumValue), syncMaximumValue), syncWidestText, sizeof syncWidestText);
}

int FloatIntParameter::syncValueAt (float modulated) const noexcept
{
    // Rounds to the nearest count above the minimum. With bounds 1 to 16 the span is 15, so 0.5
    // gives 7.5 + 0.5 = 8 and the count is 9.
    return syncMinimum + (int) (modulated * (float) syncSpan + 0.5f);
}

int FloatIntParameter::getSyncValue() const
{
    return syncValueAt (getModulatedValue());
}

float FloatIntParameter::getCurrentPlainValue() const
{
    return convertToPlain (value.load());
}

ParameterValue FloatIntParameter::getPlainValue() const
{
    // The kind of value follows the mode: an integer count when synced, a float when free.
    if (syncMode.load() != 0)
        return ParameterValue (getSyncValue());

    return ParameterValue (convertToPlain (getModulatedValue()));
}

void FloatIntParameter::writeText (float normalised, char* buffer, std::size_t size) const
{
    if (syncMode.load() != 0)
        intToText (syncValueAt (modulatedAt (normalised)), buffer, size);
    else
        LogFloatParameter::writeText (normalised, buffer, size);
}

void FloatIntParameter::getLabelText (char* buffer, std::size_t size) const
{
    if (syncMode.load() != 0)
        copyText (buffer, size, syncUnit, sizeof syncUnit - 1);
    else
        LogFloatParameter::getLabelText (buffer, size);
}

std::string FloatIntParameter::getValueString() const
{
    return taggedValueString (syncMode.load() != 0);
}

float FloatIntParameter::getValueForTextString (const std::string& text) const
{
    // The inverse of syncValueAt: with bounds 1 to 16, "9i" gives (9 - 1) / 15 = 0.533, which
    // converts back to 8 + 1 = 9. Counts outside the bounds are clamped first.
    return readTaggedText (text, [this] (const char* body) { return readFreeText (body); }, (long) syncMinimum,
                           (long) (syncMinimum + syncSpan),
                           [this] (long n) { return (float) (n - syncMinimum) / (float) syncSpan; });
}

float FloatIntParameter::getValueForText (const juce::String& text) const
{
    // Typed text carries no mode letter, so the current mode supplies it: "12" is read as "12i"
    // when synced and as "12f" when free.
    return getValueForTextString (text.toStdString() + (syncMode.load() != 0 ? "i" : "f"));
}

void FloatIntParameter::setSyncMode (int mode)
{
    // The mode is stored before the refresh, so whatever the refresh reads is already in the new
    // mode.
    syncMode.store (mode);
    refreshDisplay();
}

void FloatIntParameter::setSyncUnit (const char* unit)
{
    copyText (syncUnit, sizeof syncUnit, unit, sizeof syncUnit - 1);
}

void FloatIntParameter::applyDisplayChange()
{
    LogFloatParameter::applyDisplayChange();
    const char* widest = syncMode.load() != 0 ? syncWidestText : freeWidestText;
    // Copied after the base class has made its own change, so the placeholder for the current mode
    // is the one that remains.
    copyText (widestText, sizeof widestText, widest, widestTextSize - 1);
}

//==============================================================================
Zen_LfoRateParameter::Zen_LfoRateParameter (int indexToUse, const NameInfo& names)
    : LogFloatParameter (indexToUse, names, false, "Hz", 0.03f, 30.0f, "d3", 0.0f, false)
{
    // The unit's eight characters and the terminator fill the nine-byte buffer exactly.
    copyText (syncUnit, sizeof syncUnit, "Cycles/B", sizeof syncUnit - 1);
    copyText (freeWidestText, sizeof freeWidestText, widestText, widestTextSize - 1);
    copyText (syncWidestText, sizeof syncWidestText, "##", 2);
}

float Zen_LfoRateParameter::getSyncedRate (float modulated) const noexcept
{
    // Rounding to hundredths removes float error before the truncation below: a rate of 3 that
    // arrives as 2.9999998 stays 3 and does not drop to 2.
    const float r = std::round ((modulated * syncSpan + syncMinimum) * 100.0f) / 100.0f;

    // From one cycle up the fraction is cut, not rounded: 3.99 gives 3.
    if (r >= 1.0f)
        return truncate (r);

    if (r <= fractions.front())
        return fractions.front();

    // No step lies between 2/3 and 1, so 0.99 still gives 2/3.
    if (r >= fractions.back())
        return fractions.back();

    // The two exits above leave r strictly between the first and last fraction. The search
    // therefore stops neither at the start nor past the end, and both *upper and *(upper - 1)
    // exist.
    const auto upper = std::lower_bound (fractions.begin(), fractions.end(), r);
    if (*upper == r)
        return r;

    const float lower = *(upper - 1);
    // The nearer neighbour wins, and a tie goes to the higher one: 0.29 gives 0.25, while 0.30
    // gives 1/3.
    return (r - lower) >= (*upper - r) ? *upper : lower;
}

float Zen_LfoRateParameter::getCurrentPlainValue() const
{
    return convertToPlain (value.load());
}

ParameterValue Zen_LfoRateParameter::getPlainValue() const
{
    // Synced rates stay floats, since those below one cycle are fractions.
    if (syncMode.load())
        return ParameterValue (getSyncedRate (getModulatedValue()));

    return ParameterValue (convertToPlain (getModulatedValue()));
}

void Zen_LfoRateParameter::writeText (float normalised, char* buffer, std::size_t size) const
{
    if (syncMode.load())
    {
        char full[48] {};
        formatC (full, sizeof full, "%f", (double) getSyncedRate (modulatedAt (normalised)));
        // Keeps the first five characters of the six-decimal text, cutting without rounding: 16
        // shows as "16.00", 1/3 as "0.333" and 2/3 as "0.666".
        copyText (buffer, size, full, 5);
    }
    else
    {
        LogFloatParameter::writeText (normalised, buffer, size);
    }
}

void Zen_LfoRateParameter::getLabelText (char* buffer, std::size_t size) const
{
    if (syncMode.load())
        copyText (buffer, size, syncUnit, sizeof syncUnit - 1);
    else
        LogFloatParameter::getLabelText (buffer, size);
}

std::string Zen_LfoRateParameter::getValueString() const
{
    return taggedValueString (syncMode.load());
}

float Zen_LfoRateParameter::getValueForTextString (const std::string& text) const
{
    return readTaggedText (text, [this] (const char* body) { return readFreeText (body); }, (long) syncMinimum,
                           (long) (syncMinimum + syncSpan),
                           [this] (long n) { return ((float) n - syncMinimum) / syncSpan; });
}

float Zen_LfoRateParameter::getValueForText (const juce::String& text) const
{
    return getValueForTextString (text.toStdString() + (syncMode.load() ? "i" : "f"));
}

void Zen_LfoRateParameter::setSyncMode (bool sync)
{
    syncMode.store (sync);
    refreshDisplay();
}

void Zen_LfoRateParameter::applyDisplayChange()
{
    // The base class goes first, so its change cannot replace the placeholder chosen for the mode
    // below.
    LogFloatParameter::applyDisplayChange();
    const char* widest = syncMode.load() ? syncWidestText : freeWidestText;
    copyText (widestText, sizeof widestText, widest, widestTextSize - 1);
}
