/*
 * Moves macro mappings between the live macro parameters and a tree that can be stored. Each
 * operation looks the parameters up by identifier and skips those not found, so the parameters
 * must be in the tree before the constructor runs to receive it.
 */
#include "model/macros/MacroManager.h"

#include "model/parameters/MacroProcessorParameter.h"
#include "model/parameterset/ParameterSet.h"
#include "model/settings/SettingsIds.h"

#include <cmath>

namespace tessel
{
MacroManager::MacroManager (juce::AudioProcessorValueTreeState& tree)
    : parameterTree (tree)
{
    for (auto* identifier : ParameterSet::macroIdentifiers)
        macroIdentifiers.add (identifier);

    for (const auto& identifier : macroIdentifiers)
        if (auto* macro = getMacroParameter (identifier))
            macro->setParameterTree (&parameterTree);
}

juce::ValueTree MacroManager::createMacroDataTree() const
{
    juce::ValueTree macroData (settings::ids::macroData);
    // Copies are appended because a tree node has one parent, and later edits to the live mappings
    // must not reach the result.
    for (const auto& identifier : macroIdentifiers)
        if (auto* macro = getMacroParameter (identifier))
            macroData.appendChild (macro->getMappings().createCopy(), nullptr);

    return macroData;
}

void MacroManager::applyMacroData (const juce::ValueTree& macroData, const juce::String& macroIdentifier)
{
    const auto source = macroData.getChildWithName (macroIdentifier);
    auto* macro = getMacroParameter (macroIdentifier);
    if (! source.isValid() || macro == nullptr)
        return;

    auto& mappings = macro->getMappings();
    // Compares identity, not content: a separate tree with equal values is still applied.
    if (source == mappings)
        return;

    // An amount that is not a finite number (a damaged patch or host state) is a mapping's
    // default amount, 0.
    auto checked = source.createCopy();
    for (auto mapping : checked)
        if (mapping.hasProperty (MacroProcessorParameter::amountProperty)
            && ! std::isfinite (static_cast<double> (mapping[MacroProcessorParameter::amountProperty])))
            mapping.setProperty (MacroProcessorParameter::amountProperty, 0, nullptr);

    // The live tree is edited in place, so handles to it and listeners on it stay connected.
    mappings.removeAllChildren (macro->getUndoManager());
    mappings.copyPropertiesAndChildrenFrom (checked, macro->getUndoManager());
}

void MacroManager::copyMacroProperties (const juce::ValueTree& tree)
{
    // Matches by position, unlike applyMacroData, so the children must follow the order of
    // macroIdentifiers.
    for (int i = 0; i < macroIdentifiers.size(); ++i)
        if (auto* macro = getMacroParameter (macroIdentifiers[i]))
            macro->getMappings().copyPropertiesFrom (tree.getChild (i), parameterTree.undoManager);
}

MacroProcessorParameter* MacroManager::getMacroParameter (const juce::String& identifier) const
{
    // Also null when the identifier belongs to a parameter of another type.
    return dynamic_cast<MacroProcessorParameter*> (parameterTree.getParameter (identifier));
}
}
