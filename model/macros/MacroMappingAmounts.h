#pragma once

// Finding the macro that moves a parameter, and setting its amount from a wanted change.
// Message thread (the mapping trees are the message thread's).

#include <juce_core/juce_core.h>

namespace tessel
{
class MacroManager;
class MacroProcessorParameter;

// The first macro (in the manager's identifier order) whose mappings name the parameter,
// or null.
MacroProcessorParameter* findMacroFor (const MacroManager&, const juce::String& parameterIdentifier);

// Sets that macro's amount for the parameter so that, with the macro at full, the
// parameter lands `difference` further along its normalised range (the unit of a
// mapping's amount). Nothing happens when no macro maps the parameter.
void setMappingAmountFor (MacroManager&, const juce::String& parameterIdentifier, float difference);
}
