#pragma once

// The number the parameter tree and patch files store for a value given in a parameter's
// own units (seconds, Hz, %, a choice's position, dB for the volume): its framework value.
//
// For most classes the two are the same number. The logarithmic and spline classes keep a
// framework range that is linear over their bounds while their own curve is not, so a
// value in their units has to be placed on the curve first; writing it as it stands would
// make 0.3 s of attack play as under 2 ms.
//
// Message thread; for tools and tests that write patches from chosen values.

#include <juce_audio_processors/juce_audio_processors.h>

namespace tessel::ParameterSet
{
double storedValueFor (const juce::RangedAudioParameter& parameter, double valueInOwnUnits);
}
