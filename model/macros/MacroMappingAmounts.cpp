#include "model/macros/MacroMappingAmounts.h"

#include "model/macros/MacroManager.h"
#include "model/parameters/MacroProcessorParameter.h"

namespace tessel
{
MacroProcessorParameter* findMacroFor (const MacroManager& manager, const juce::String& parameterIdentifier)
{
    for (const auto& identifier : manager.getMacroIdentifiers())
        if (auto* macro = manager.getMacroParameter (identifier))
            if (macro->findMapping (parameterIdentifier).isValid())
                return macro;
    return nullptr;
}

void setMappingAmountFor (MacroManager& manager, const juce::String& parameterIdentifier, float difference)
{
    // The difference is in the parameter's normalised units, as a mapping's amount is, so
    // it is the amount itself; converting it once more through the parameter's range would
    // land a skewed or bipolar parameter far from the typed value.
    if (auto* macro = findMacroFor (manager, parameterIdentifier))
        macro->setMappingAmount (parameterIdentifier, difference);
}
}
