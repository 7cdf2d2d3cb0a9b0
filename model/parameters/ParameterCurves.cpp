/*
 * Turns positions into curve values and picks where the search for the reverse direction begins.
 * The functions keep no state; a LogCurve carries its precomputed logarithms, so blend needs one
 * power per call.
 */
#include "model/parameters/ParameterCurves.h"

namespace tessel::ParameterCurves
{
// A range of 10..1000 gives logMin 1 and logSpan 2, so position 0.5 has exponent 2 and the value
// 100.
LogCurve::LogCurve (float minimum, float maximum, float skewValue) noexcept
    : logMin ((float) std::log10 ((double) minimum)),
      logSpan ((float) std::log10 ((double) maximum) - logMin),
      skew (skewValue < 0.0f ? 0.0f : (1.0f < skewValue ? 1.0f : skewValue))
{
}

float LogCurve::blend (float x, float linear) const noexcept
{
    const float exponent = x * logSpan + logMin;
    const float curve = (float) std::pow (10.0, (double) exponent);

    if (skew > 0.0f)
        return linear * skew + (1.0f - skew) * curve;

    return curve;
}

float innerSpline (const float* points, int count, float x) noexcept
{
    const int segments = count - 3;
    const float position = (float) segments * x;
    const int truncated = (int) position;
    const int b = truncated < 0 ? 0 : (truncated > segments ? segments : truncated);
    const float* p = points + b;
    const float t = position - (float) b;

    const float p0 = p[0], p1 = p[1], p2 = p[2];
    // At x = 1 the segment index equals segments and p[3] would lie past the array; t is 0 there,
    // so the substitute has no effect.
    const float p3 = b < segments ? p[3] : 0.0f;

    const float m = (p2 - p0) * 0.5f;
    const float c = (p1 - p2) * 1.5f + (p3 - p0) * 0.5f;
    const float bCoefficient = m - c + (p0 - p1);
    return ((bCoefficient + c * t) * t + m) * t + p1;
}

SearchStart startFrom (float estimate, float errorAtEstimate, float errorAtMinimum, float errorAtMaximum,
                       bool headDown) noexcept
{
    // A strict comparison: on a tie the search stays at the estimate.
    if (errorAtEstimate > errorAtMinimum)
        return { 0.0f, estimate * 0.5f, errorAtMinimum };

    if (errorAtEstimate > errorAtMaximum)
        return { 1.0f, (estimate - 1.0f) * 0.5f, errorAtMaximum };

    return { estimate, headDown ? -estimate * 0.5f : (1.0f - estimate) * 0.5f, errorAtEstimate };
}
}
