#pragma once

// The texts a parameter shows (value, unit, widest value), as strings for comparisons.

#include "model/parameters/ZentrovaParameter.h"

#include <string>

namespace tessel::test
{
inline std::string currentText (const ZentrovaParameter& p)
{
    char buffer[ZentrovaParameter::textSize];
    p.getTextForValue (buffer, sizeof buffer);
    return buffer;
}

inline std::string labelText (const ZentrovaParameter& p)
{
    char buffer[ZentrovaParameter::labelSize];
    p.getLabelText (buffer, sizeof buffer);
    return buffer;
}

inline std::string widestText (const ZentrovaParameter& p)
{
    char buffer[ZentrovaParameter::widestTextSize];
    p.getWidestText (buffer, sizeof buffer);
    return buffer;
}

// Sets the value, then gives its text.
inline std::string textAt (ZentrovaParameter& p, float normalised)
{
    p.setValue (normalised);
    return currentText (p);
}
}
