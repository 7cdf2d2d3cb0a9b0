#pragma once

// What the engine and the effects may ask of the host parameters, and nothing more: the
// engine value of a parameter by identifier, and setting a parameter in its own units as
// a host change. The processor's parameter tree answers it (TreeParameterAccess); the
// engine never names the tree, the framework's parameter classes or their GUI-bound
// module.
//
// Threads: getEngineValue wherever the caller may read parameters (rate changes, the
// host's prepare call); setValueNotifyingHost on the message thread. Neither is for the
// audio thread's block path.

#include "model/ParameterValue.h"

#include <juce_core/juce_core.h>

namespace tessel
{
class ParameterAccess
{
public:
    virtual ~ParameterAccess() = default;

    // The parameter's engine value; false (and `value` untouched) for an identifier the
    // instrument does not have.
    virtual bool getEngineValue (const juce::String& identifier, ParameterValue& value) const = 0;

    // Sets the parameter to `value` in its own units, snapped to its range, and tells the
    // host; an identifier the instrument does not have is ignored.
    virtual void setValueNotifyingHost (const juce::String& identifier, float value) = 0;
};
}
