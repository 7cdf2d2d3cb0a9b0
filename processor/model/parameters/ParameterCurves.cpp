/*
 * Picks where a curve search begins and its first signed step, preferring an end of the range
 * whose error is smaller than the estimate's.
 */
#include "processor/model/parameters/ParameterCurves.h"

namespace ParameterCurves
{
SearchStart startFrom (float estimate, float errorAtEstimate, float errorAtMinimum, float errorAtMaximum,
                       bool headDown) noexcept
{
    if (errorAtEstimate > errorAtMinimum)
        return { 0.0f, estimate * 0.5f, errorAtMinimum };

    if (errorAtEstimate > errorAtMaximum)
        return { 1.0f, (estimate - 1.0f) * 0.5f, errorAtMaximum };

    // The step is half the distance to the end it heads for: from 0.6, -0.3 down or 0.2 up.
    return { estimate, headDown ? -estimate * 0.5f : (1.0f - estimate) * 0.5f, errorAtEstimate };
}
}
