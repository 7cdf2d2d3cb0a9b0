/*
 * Looks up host parameters by identifier, to read their engine values or set them through the
 * host.
 */
#include "model/parameterset/TreeParameterAccess.h"

#include "model/parameters/ZentrovaParameter.h"

namespace tessel
{
bool TreeParameterAccess::getEngineValue (const juce::String& identifier, ParameterValue& value) const
{
    // Null for an unknown identifier and for a parameter of another class; either way the caller's
    // value stays untouched.
    auto* parameter = dynamic_cast<ZentrovaParameter*> (tree.getParameter (identifier));
    if (parameter == nullptr)
        return false;
    value = parameter->getEngineValue();
    return true;
}

void TreeParameterAccess::setValueNotifyingHost (const juce::String& identifier, float value)
{
    auto* parameter = tree.getParameter (identifier);
    if (parameter == nullptr)
        return;
    // The value is in framework range units, which differ from the shown units for curved
    // parameters.
    const auto& range = parameter->getNormalisableRange();
    const float normalised = parameter->convertTo0to1 (range.snapToLegalValue (value));

    parameter->setValueNotifyingHost (normalised);
}
}
