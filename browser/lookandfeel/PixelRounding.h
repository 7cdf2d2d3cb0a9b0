#pragma once

// Pixel positions in the browser's layouts are computed in doubles and rounded once.

#include <juce_core/juce_core.h>

namespace tessel::upb
{
inline int r (double x) { return juce::roundToInt (x); }
}
