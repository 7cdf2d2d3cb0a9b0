/*
 * Keeps one value tree per macro, whose type is the macro's identifier. That type is the key both
 * ways: saved copies carry it into "macro_data", and a restore finds its child by it.
 */
#include "processor/plugin/standins/MacroManagerStandIn.h"

#include "processor/model/parameterset/ParameterSet.h"

namespace zen::standin
{
MacroManager::MacroManager (juce::AudioProcessorValueTreeState&)
{
    for (size_t i = 0; i < macros.size(); ++i)
    {
        macros[i] = juce::ValueTree (ParameterSet::macroIdentifiers[i]);
        macros[i].setProperty ("name", ParameterSet::macroNames[i], nullptr);
    }
}

juce::ValueTree MacroManager::createMacroDataTree() const
{
    juce::ValueTree data ("macro_data");
    // A ValueTree has at most one parent, so copies are appended.
    for (const auto& macro : macros)
        data.appendChild (macro.createCopy(), nullptr);
    return data;
}

void MacroManager::applyMacroData (const juce::ValueTree& macroData, const juce::String& macroIdentifier)
{
    const auto child = macroData.getChildWithName (macroIdentifier);
    if (! child.isValid())
        return;

    // Replaces everything, "name" included.
    for (auto& macro : macros)
        if (macro.hasType (macroIdentifier))
            macro.copyPropertiesAndChildrenFrom (child, nullptr);
}
}
