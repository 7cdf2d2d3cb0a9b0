#pragma once

// The curves of the parameters whose shown value does not follow their range linearly,
// and the search that turns a typed number back into a position on such a curve. The
// current parameter classes and the legacy import's rebuilt old parameters both use
// them, so an old patch's text lands where today's parameter would put it.
//
// Plain single-precision arithmetic throughout: stored texts and golden tests rely on
// every result to the last bit. Nothing here allocates.

#include <cmath>

namespace tessel::ParameterCurves
{
// 10^(x × logSpan + logMin) over minimum..maximum (both above 0), optionally blended
// with the linear value by a skew in 0..1 (0: purely logarithmic).
struct LogCurve
{
    LogCurve() noexcept = default;
    LogCurve (float minimum, float maximum, float skewValue) noexcept;

    // The curve at position x, blended with `linear` (the linear value at x, rounded as
    // the caller shows it; not used when the skew is 0).
    float blend (float x, float linear) const noexcept;

    float logMin = 0.0f;
    float logSpan = 1.0f;
    float skew = 0.0f;
};

// Catmull-Rom through points[0..count - 1] (count >= 4) over the inner points: x = 0
// gives points[1], x = 1 gives points[count - 2]; outside 0..1 the end segments go on.
float innerSpline (const float* points, int count, float x) noexcept;

// Where a halving search starts, with its first step and the error there.
struct SearchStart
{
    float position;
    float step;
    float error;
};

// Starts at `estimate` (a first guess in 0..1) unless an end of the range lies nearer
// the target than the curve there: then at that end, stepping halfway towards the
// estimate. From the estimate the first step goes halfway to 0 when `headDown`, else
// halfway to 1.
SearchStart startFrom (float estimate, float errorAtEstimate, float errorAtMinimum, float errorAtMaximum,
                       bool headDown) noexcept;

// Moves the position by the step while that brings curve(position) no farther from the
// target; a move that would go farther only halves the step, an accepted one halves it
// and turns it towards the target. At most 31 rounds; stops once within the tolerance.
template <typename Curve>
float refineByHalving (const Curve& curve, float target, SearchStart start, float tolerance)
{
    float position = start.position, step = start.step, error = start.error;

    for (int round = 0; round < 31 && error > tolerance; ++round)
    {
        const float candidate = position + step;
        const float plain = curve (candidate);
        const float e = std::abs (target - plain);

        if (e > error)
        {
            step *= 0.5f;
        }
        else
        {
            position = candidate;
            error = e;
            step = std::abs (step) * 0.5f;
            if (! (target > plain))
                step = -step;
        }
    }

    return position;
}

// The position on a spline (curve(x) over points low..high) whose value lies nearest
// `number`, searched from the centre: the spline has no closed inverse.
template <typename Curve>
float searchSpline (const Curve& curve, float low, float high, float number, float tolerance)
{
    const float target = number < low ? low : (high < number ? high : number);
    const float errorLow = std::abs (target - low);
    const float errorCentre = std::abs (target - curve (0.5f));
    const float errorHigh = std::abs (target - high);

    return refineByHalving (curve, target, startFrom (0.5f, errorCentre, errorLow, errorHigh, errorHigh > errorLow),
                            tolerance);
}
}
