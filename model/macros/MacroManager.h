#pragma once

// The processor's keeper of the four macros: it knows their identifiers, gives each macro
// parameter the parameter tree, and converts between the macros' mapping trees and the
// "macro_data" tree that host state and patches carry. Message thread only.

#include "model/engineparams/EngineParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <vector>

namespace tessel
{
class MacroProcessorParameter;

class MacroManager
{
public:
    // Engine-side parameters by host identifier; consulted only by the base engine-side
    // macro's setTarget, which the instrument does not use.
    using ParameterRegistry = std::map<juce::String, std::vector<Parameter*>>;

    explicit MacroManager (juce::AudioProcessorValueTreeState& parameterTree);

    // "macro_data": a deep copy of each macro's mapping tree, in macro order.
    juce::ValueTree createMacroDataTree() const;

    // When the tree has a child typed by the identifier, that macro's mappings are replaced
    // by the child's properties and children (undoable); otherwise the macro is left alone.
    // An amount that is not a finite number becomes 0.
    void applyMacroData (const juce::ValueTree& macroData, const juce::String& macroIdentifier);

    // Macro i takes the properties of the tree's child i (all removed when there is no such
    // child); mappings are not touched.
    void copyMacroProperties (const juce::ValueTree& tree);

    // "macro1".."macro4".
    const juce::StringArray& getMacroIdentifiers() const noexcept { return macroIdentifiers; }
    // The macro parameter with that identifier, or null when the tree does not hold it.
    MacroProcessorParameter* getMacroParameter (const juce::String& identifier) const;

    juce::AudioProcessorValueTreeState& getParameterTree() const noexcept { return parameterTree; }
    ParameterRegistry& getParameterRegistry() noexcept { return registry; }
    const ParameterRegistry& getParameterRegistry() const noexcept { return registry; }

private:
    juce::AudioProcessorValueTreeState& parameterTree;
    ParameterRegistry registry;
    juce::StringArray macroIdentifiers;

    JUCE_DECLARE_NON_COPYABLE (MacroManager)
};
}
