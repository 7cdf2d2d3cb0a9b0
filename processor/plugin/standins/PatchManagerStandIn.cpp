/*
 * Applies patches and host states to the parameter tree, macros, chords and tables, and keeps a
 * copy of the last one applied for the next save. applyPatch drives the load: it announces the
 * change, hands the parts to applyMacroData, applyParameterData and the table set, then stores the
 * patch through setCurrentPatch, which announces the end. getCurrentMetadata later reads that
 * stored copy and its path, while parameter values come from the live tree.
 */
#include "processor/plugin/standins/PatchManagerStandIn.h"

#include "patches/patchfile/BrowserState.h"
#include "patches/patchfile/PatchIds.h"
#include "patches/patchfile/PatchTree.h"
#include "platform/Folders.h"
#include "processor/model/CompressedTreeFile.h"
#include "processor/model/parameterset/ParameterSet.h"
#include "processor/model/settings/Settings.h"
#include "processor/model/settings/SettingsIds.h"
#include "processor/model/tree/Zen_ValueTreeState.h"
#include "processor/model/macros/MacroManager.h"
#include "engine/tables/TableSet.h"

namespace zen::standin
{
namespace
{
    namespace ids = tessel::upb::ids;
    namespace settingsIds = tessel::settings::ids;

    juce::File factoryPatchFolder() { return tessel::platform::productCommonDataFolder().getChildFile ("Patches"); }
    juce::File userPatchFolder() { return tessel::platform::productDocumentsFolder().getChildFile ("User Patches"); }
}

Zen_PatchManager::Zen_PatchManager (Zen_ValueTreeState& parameterTree)
    : valueTreeState (parameterTree)
{
    const auto settingsFile = juce::File (tessel::settings::getUserSettingsFile());
    const auto stored = tessel::loadGzippedValueTree (settingsFile);
    directories = tessel::upb::readPatchFolderList (stored, factoryPatchFolder(), userPatchFolder());
    browserState = tessel::upb::readBrowserState (stored, userPatchFolder());
}

Zen_PatchManager::~Zen_PatchManager()
{
    listeners.clear();
}

// The stored number is in the parameter's own units, so it is snapped to the range before being
// normalised: in a linear range of 0 to 10, a stored 12 becomes 10 and is set as 1.0. setValue
// does not notify by itself, hence the separate message.
void Zen_PatchManager::setFromPatch (juce::RangedAudioParameter& parameter, const juce::var& value)
{
    const auto& range = parameter.getNormalisableRange();
    parameter.setValue (parameter.convertTo0to1 (range.snapToLegalValue (static_cast<float> (static_cast<double> (value)))));

    // A locked parameter kept its value; its listeners hear the value it holds.
    parameter.sendValueChangedMessageToListeners (parameter.getValue());
}

// During an undo or redo the call is recorded but sets nothing.
void Zen_PatchManager::applyParameterData (juce::ValueTree parameterData)
{
    calls.add ("applyParameterData");

    if (auto* undo = valueTreeState.undoManager; undo != nullptr && undo->isPerformingUndoRedo())
        return;

    // Defaults come first, so an unlocked parameter reset here that the patch does not name does
    // not keep the previous patch's value.
    for (auto* parameter : valueTreeState.parametersByIndex)
    {
        if (parameter == nullptr)
            continue;
        parameter->setValue (parameter->getDefaultValue());
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
    }

    // These two change the ranges and modes of others, so they go first.
    for (const char* first : { "AuxModDestination", "FilterType" })
        if (auto* parameter = valueTreeState.getParameter (first))
            setFromPatch (*parameter, parameterData.getChildWithProperty (settingsIds::id, first)
                                          .getProperty (settingsIds::value, 0));

    // Children are taken in order, so of two with the same id the later one stands. An unknown id
    // is skipped, and a child without a value counts as 0, snapped to the range.
    for (const auto& child : parameterData)
    {
        auto* parameter = valueTreeState.getParameter (child.getProperty (settingsIds::id).toString());
        if (parameter == nullptr)
            continue;
        if (auto* own = dynamic_cast<ZentrovaParameter*> (parameter); own != nullptr && ! own->loadsFromPatch)
            continue;
        setFromPatch (*parameter, child.getProperty (settingsIds::value));
    }
}

// Chords are loaded here too, even while macroManager is null.
void Zen_PatchManager::applyMacroData (const juce::ValueTree& patch)
{
    if (macroManager != nullptr)
        for (const char* identifier : ParameterSet::macroIdentifiers)
            macroManager->applyMacroData (patch.getChildWithName (ids::macroData), identifier);

    if (const auto chords = patch.getChildWithName (ids::chords); chords.isValid())
        valueTreeState.loadChords (chords);
}

// An invalid patch, or one applied during an undo or redo, changes no sound, yet both listener
// calls are still made and the stored patch is still replaced.
void Zen_PatchManager::applyPatch (juce::ValueTree patch)
{
    calls.add ("applyPatch");

    const auto path = patch.getChildWithName (ids::metadata).getProperty (ids::path).toString();
    listeners.call ([this] (Listener& l) { l.patchAboutToChange (*this); });

    auto* undo = valueTreeState.undoManager;
    if (patch.isValid() && (undo == nullptr || ! undo->isPerformingUndoRedo()))
    {
        // Must precede applyMacroData, which loads the patch's chords; clearing afterwards would
        // wipe them.
        valueTreeState.clearChordMemory();
        applyMacroData (patch);
        applyParameterData (patch.getChildWithName (ids::parameterData));

        if (const auto tableData = patch.getChildWithName (ids::wavetableData); tableData.isValid() && tables != nullptr)
            tables->applyWavetableData (tableData);
    }

    // juce::File expects an absolute path, so that is tested before one is built. If a test fails,
    // the earlier path stays.
    if (path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile())
        currentPatchPath = path;

    setCurrentPatch (patch);
}

void Zen_PatchManager::setCurrentPatch (const juce::ValueTree& patch)
{
    // An invalid ValueTree cannot take properties or children, so the first call gives it a root.
    // Later calls replace the contents but keep that root's type.
    if (! currentPatch.isValid())
        currentPatch = tessel::upb::createEmptyPatch();
    currentPatch.copyPropertiesAndChildrenFrom (patch, nullptr);

    listeners.call ([this] (Listener& l) { l.patchChanged (*this); });
}

void Zen_PatchManager::loadFirstAlphaPatch()
{
    calls.add ("loadFirstAlphaPatch");
}

void Zen_PatchManager::getCurrentMetadata (juce::ValueTree& target)
{
    if (const auto metadata = currentPatch.getChildWithName (ids::metadata); metadata.isValid())
    {
        // The path is written into a copy, leaving the stored patch's own metadata as it was
        // loaded.
        auto copy = metadata.createCopy();
        copy.setProperty (ids::path, currentPatchPath, nullptr);
        target.appendChild (copy, nullptr);
    }
    target.appendChild (copyParameterState(), nullptr);
}

juce::ValueTree Zen_PatchManager::copyParameterState()
{
    return valueTreeState.copyState();
}

juce::ValueTree& Zen_PatchManager::getBrowserState()
{
    tessel::upb::updateGlobalDirectoryList (browserState, directories);
    return browserState;
}
}
