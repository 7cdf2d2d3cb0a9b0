/*
 * Converts between stored texts, positions 0..1 and plain values for one parameter, with a switch
 * on the record's class choosing the arithmetic in each direction. The constructor derives the
 * bounds, rounding factors and curve from the record, and selecting a mode replaces the bounds and
 * rounding of a modal parameter. Linear, integer and choice texts are inverted directly, while
 * blended logarithmic curves and splines are searched numerically. Reading a text changes no
 * state, so the caller stores the position and sets the mode or sync switch itself.
 */
#include "legacy/version2/OldParameter.h"

#include "legacy/LegacyNumbers.h"
#include "model/parameters/ParameterCurves.h"

#include <algorithm>
#include <cmath>

namespace tessel::legacy::Version2
{
    namespace
    {
        bool isIntegerClass (ParameterClass kind) noexcept
        {
            // Choices belong here because their value is the index into the list.
            return kind == ParameterClass::string || kind == ParameterClass::integer || kind == ParameterClass::mix
                || kind == ParameterClass::lfoMix || kind == ParameterClass::intSwitch;
        }

        // The framework's integer-parameter range: linear conversions clamped to the bounds,
        // snapping to the nearest integer (ties to even).
        juce::NormalisableRange<float> integerRange (float start, float end)
        {
            // Ties to even matter at half steps: on -2..3 the position 0.5 converts to 0.5, which
            // snaps to 0, not 1.
            juce::NormalisableRange<float> range (
                start, end,
                [] (float s, float e, float v) { return juce::jlimit (s, e, v * (e - s) + s); },
                [] (float s, float e, float v) { return juce::jlimit (0.0f, 1.0f, (v - s) / (e - s)); },
                [] (float s, float e, float v) { return float (std::nearbyint (juce::jlimit (s, e, v))); });
            // Snapping is done by the function above; the interval has to be set by hand because
            // this constructor does not take one.
            range.interval = 1.0f;
            return range;
        }

        // Every text conversion ends inside 0..1; a value that is not a number reads as 0.
        float toPosition (float x) noexcept
        {
            // A NaN fails both comparisons and so ends at 0; jlimit would pass it through.
            return x > 1.0f ? 1.0f : (x >= 0.0f ? x : 0.0f);
        }
    }

    // The range reads record, not the moved-from argument, which works because record is declared
    // before range in the class.
    OldParameter::OldParameter (ParameterRecord recordToUse)
        : record (std::move (recordToUse)),
          range (isIntegerClass (record.kind) ? integerRange (record.minimum, record.maximum)
                                            : juce::NormalisableRange<float> (record.minimum, record.maximum))
    {
        minimum = record.minimum;
        span = record.maximum - record.minimum;
        setDecimals (record.decimals);

        if (record.kind == ParameterClass::logFloat || record.kind == ParameterClass::floatInt)
        {
            // The curve is clamped before the LogCurve is built from it.
            record.curve = juce::jlimit (0.0f, 1.0f, record.curve);
            logarithmic = ParameterCurves::LogCurve (record.minimum, record.maximum, record.curve);
        }

        if (record.kind == ParameterClass::modalFloat)
            setMode (0);
    }

    // With 2 decimals the scale is 100, the quantum 0.01 and the search tolerance 0.00005.
    void OldParameter::setDecimals (int decimals)
    {
        scale = float (std::pow (10.0, decimals));
        quantum = float (std::pow (10.0, -decimals));
        tolerance = 0.005f * quantum;
    }

    std::string OldParameter::getUnit() const
    {
        if (record.kind == ParameterClass::modalFloat)
            return record.modes[modeIndex].unit;
        if (record.kind == ParameterClass::floatInt && synced)
            return record.syncUnit;
        return record.unit;
    }

    void OldParameter::setMode (int newMode)
    {
        if (record.kind != ParameterClass::modalFloat)
            return;

        // The clamp needs at least one row in the table. As the position is kept, the plain value
        // changes with the mode: 0.75 is 3.5 on -7..7 but 25 on -50..50.
        modeIndex = juce::jlimit (0, record.numModes - 1, newMode);
        const auto& mode = record.modes[modeIndex];
        minimum = mode.minimum;
        span = mode.maximum - mode.minimum;
        range = juce::NormalisableRange<float> (mode.minimum, mode.maximum);
        setDecimals (mode.decimals);
    }

    int OldParameter::getSyncValue() const noexcept
    {
        // For 0.5 on 1..64 this is 1 + trunc(31.5 + 0.5) = 33. The synced flag is not consulted.
        return record.syncMinimum + int (std::trunc (value * float (record.syncMaximum - record.syncMinimum) + 0.5f));
    }

    float OldParameter::rangeValueAt (float position) const
    {
        const float p = toPosition (position);
        return range.snapToLegalValue (range.convertFrom0to1 (p));
    }

    // Rounds halves away from zero: with 2 decimals 1.234 gives 1.23 and -1.236 gives -1.24.
    float OldParameter::roundToDecimals (float x) const noexcept
    {
        const float y = x * scale;
        return std::trunc (x > 0.0f ? y + 0.5f : y - 0.5f) * quantum;
    }

    float OldParameter::logCurve (float position) const
    {
        // The linear part is rounded before blending and the blend is rounded again; dropping
        // either step can shift the last decimal.
        const float linear = logarithmic.skew > 0.0f ? roundToDecimals (position * span + minimum) : 0.0f;
        return roundToDecimals (logarithmic.blend (position, linear));
    }

    // Unlike the current spline parameter, positions outside 0..1 are not clamped first.
    float OldParameter::spline (float x) const noexcept
    {
        return ParameterCurves::innerSpline (record.points, record.numPoints, x);
    }

    // The float classes do not clamp: 1.1 on 0..100 gives 110, whereas the integer and choice
    // classes stop at their maximum. A synced parameter still gets its logarithmic value here; its
    // count comes from getSyncValue.
    float OldParameter::convertToPlain (float position) const
    {
        switch (record.kind)
        {
            case ParameterClass::floating:
            case ParameterClass::volume:
            case ParameterClass::modalFloat: return roundToDecimals (position * span + minimum);
            case ParameterClass::logFloat:
            case ParameterClass::floatInt: return logCurve (position);
            case ParameterClass::polyFloat: return roundToDecimals (spline (position));
            case ParameterClass::string:
            case ParameterClass::integer:
            case ParameterClass::mix:
            case ParameterClass::lfoMix:
            case ParameterClass::intSwitch: break;
        }
        return rangeValueAt (position);
    }

    float OldParameter::readInteger (std::string_view text) const
    {
        // On -2..3 the text "1" gives 3 / 5 = 0.6, and "9" is clamped to 3 and gives 1.
        const int n = juce::jlimit (int (record.minimum), int (record.maximum), parseLeadingInt (text));
        return (float (n) - minimum) / span;
    }

    float OldParameter::readLogarithmic (std::string_view text) const
    {
        // Clamping to the bounds also keeps the argument of log10 above zero, as long as the
        // minimum is.
        const float target = juce::jlimit (minimum, minimum + span, parseParameterNumber (text));
        const float estimate = (float (std::log10 (double (target))) - logarithmic.logMin) / logarithmic.logSpan;
        if (logarithmic.skew <= 0.0f)
            return estimate;

        // The blended curve has no closed inverse: refine the estimate by halving steps. The
        // old reader turned its first step from the estimate away from the nearer end, not
        // towards the target; kept, so an old patch loads the values the old version read.
        const float minimumError = std::abs (target - minimum);
        // The flag passed below is true when the target lies nearer the minimum: for 1 on
        // 0.001..15 the distances are 0.999 and 14.
        const float maximumError = std::abs (target - (minimum + span));
        const auto start = ParameterCurves::startFrom (estimate, std::abs (target - logCurve (estimate)), minimumError,
                                                       maximumError, maximumError > minimumError);
        // The search runs over the same rounded curve that convertToPlain uses for these classes.
        return ParameterCurves::refineByHalving ([this] (float x) { return logCurve (x); }, target, start, tolerance);
    }

    float OldParameter::readSpline (std::string_view text) const
    {
        // The search runs over the unrounded spline, with its first and last points given as the
        // ends.
        return ParameterCurves::searchSpline ([this] (float x) { return spline (x); }, record.points[0],
                                              record.points[record.numPoints - 1], parseParameterNumber (text), tolerance);
    }

    float OldParameter::getValueForTextString (std::string_view text) const
    {
        switch (record.kind)
        {
            case ParameterClass::string:
            {
                const auto found = std::find (record.choices.begin(), record.choices.end(), text);
                // The match is exact, including case. Unknown text reads like the first choice,
                // and the size test avoids dividing by zero for a list of one.
                if (found == record.choices.end() || record.choices.size() < 2)
                    return 0.0f;
                return float (found - record.choices.begin()) / float (record.choices.size() - 1);
            }

            case ParameterClass::intSwitch:
                // The switch text shares position 0 with the minimum: on 31..192 both "Midi" and
                // "31" give 0.
                if (text == record.switchText)
                    return 0.0f;
                return toPosition (readInteger (text));

            case ParameterClass::integer:
            case ParameterClass::mix:
            case ParameterClass::lfoMix: return toPosition (readInteger (text));

            case ParameterClass::floating:
            case ParameterClass::volume:
            {
                // On -24..24 the text "12" gives 36 / 48 = 0.75.
                const float v = parseParameterNumber (text);
                if (v < minimum)
                    return 0.0f;
                return toPosition ((std::min (v, minimum + span) - minimum) / span);
            }

            case ParameterClass::logFloat: return toPosition (readLogarithmic (text));

            case ParameterClass::floatInt:
            {
                // The last character tells which scale the text uses: "f" for the logarithmic
                // value, "i" for the sync count, anything else gives 0. "33i" on 1..64 gives 32 /
                // 63, which getSyncValue turns back into 33. The empty test must come first, since
                // back() needs a character.
                if (text.empty())
                    return 0.0f;
                const auto rest = text.substr (0, text.size() - 1);
                if (text.back() == 'f')
                    return toPosition (readLogarithmic (rest));
                if (text.back() == 'i')
                {
                    const int n = juce::jlimit (record.syncMinimum, record.syncMaximum, parseLeadingInt (rest));
                    return toPosition (float (n - record.syncMinimum) / float (record.syncMaximum - record.syncMinimum));
                }
                return 0.0f;
            }

            case ParameterClass::modalFloat:
            {
                // The text is a percentage of the full swing whatever the mode: "50" gives 0.75
                // and "-25" gives 0.375.
                const float v = juce::jlimit (-1.0f, 1.0f, parseParameterNumber (text) / 100.0f);
                return toPosition ((v + 1.0f) * 0.5f);
            }

            case ParameterClass::polyFloat: return toPosition (readSpline (text));
        }
        return 0.0f;
    }
}
