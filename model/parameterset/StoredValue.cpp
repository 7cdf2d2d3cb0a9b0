#include "model/parameterset/StoredValue.h"

#include "model/parameters/CurvedParameters.h"
#include "model/parameters/LogParameters.h"

namespace tessel::ParameterSet
{
double storedValueFor (const juce::RangedAudioParameter& parameter, double valueInOwnUnits)
{
    // A modal amount's range follows its mode and is linear in that mode's units, so it
    // stores its value as it stands, like the linear classes.
    const bool curved = dynamic_cast<const LogFloatParameter*> (&parameter) != nullptr
                        || dynamic_cast<const PolyFloatParameter*> (&parameter) != nullptr;
    if (! curved)
        return valueInOwnUnits;

    // The parameter reads the number as if it were typed in, which is the inverse of the
    // curve it shows and plays.
    const float position = parameter.getValueForText (juce::String (valueInOwnUnits, 9));
    return parameter.getNormalisableRange().convertFrom0to1 (position);
}
}
