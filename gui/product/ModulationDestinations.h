#pragma once

// The amount parameter of each choice of the modulation-destination parameters, by
// identifier, in the order of the destination choices. A destination's amount is always
// found through this list, never by offsetting parameter indices: the amount slots and the
// destination choices are not in the same order.

#include <juce_core/juce_core.h>

namespace tessel::gui::destinations
{
extern const juce::StringArray modWheel;     // "ModWheelDest"
extern const juce::StringArray aftertouch;   // "AftertouchDest"
extern const juce::StringArray expression;   // "ExpressionDest"
extern const juce::StringArray velocity;     // "VelocityDest": 13, then the 4 legacy destinations

// The list for a destination parameter's identifier; empty for any other identifier.
const juce::StringArray& forParameter (const juce::String& destinationParameterID);

// Index of the first legacy velocity destination, after which the menu adds its section.
constexpr int firstLegacyVelocityDestination = 13;
}
