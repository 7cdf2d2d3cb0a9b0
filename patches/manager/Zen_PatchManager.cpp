#include "patches/manager/Zen_PatchManager.h"

#include "engine/tables/TableSet.h"
#include "legacy/LegacyPatchConverter.h"
#include "patches/patchfile/PatchFile.h"
#include "patches/patchfile/PatchIds.h"
#include "patches/patchfile/PatchTree.h"
#include "model/parameters/ParameterAnnouncements.h"
#include "model/settings/Settings.h"
#include "model/StoredNumbers.h"
#include "model/tree/Zen_ValueTreeState.h"
#include "platform/Folders.h"


namespace
{
namespace ids = tessel::upb::ids;

// These two change the ranges and modes of others, so their values go in first.
const char* const parametersSetFirst[] = { "AuxModDestination", "FilterType" };

// A patch's value, snapped to the parameter's range, goes through the parameter's own
// setter (which a locked group ignores). A value that is not a finite number (a damaged
// or hand-edited file: "nan", "inf", "abc", "") gives the parameter its default.
void setFromPatch (juce::RangedAudioParameter& parameter, const juce::var& value)
{
    const auto number = tessel::storedFiniteNumber (value);
    if (! number.has_value())
    {
        parameter.setValue (parameter.getDefaultValue());
        return;
    }

    const auto& range = parameter.getNormalisableRange();
    parameter.setValue (range.convertTo0to1 (range.snapToLegalValue (static_cast<float> (*number))));
}
}

Zen_PatchManager::Zen_PatchManager (Zen_ValueTreeState& parameterTree, const tessel::TreeLimits& libraryLimits)
    : tessel::upb::PatchManager (parameterTree, juce::File (tessel::settings::getUserSettingsFile()),
                                 "*.xml;*.aupreset;*.fxp", [] (const juce::String& path) { return isLegacyPatchFile (path); },
                                 libraryLimits),
      valueTreeState (&parameterTree)
{
}

Zen_PatchManager::~Zen_PatchManager() = default;

bool Zen_PatchManager::isLegacyPatchFile (const juce::String& path)
{
    return path.endsWithIgnoreCase (".fxp") || path.endsWithIgnoreCase (".aupreset");
}

void Zen_PatchManager::addStateToPatch (juce::ValueTree& patch, juce::ValueTree& inputMetadata)
{
    // A copy of the chord: the live tree stays with the chord memory.
    if (auto* chordMemory = valueTreeState->getParameter ("ChordMemory"); chordMemory != nullptr && chordMemory->getValue() > 0.5f)
        patch.addChild (valueTreeState->getChords().createCopy(), 2, nullptr);

    if (tables != nullptr)
        patch.appendChild (tables->createWavetableData(), nullptr);

    tessel::upb::PatchManager::addStateToPatch (patch, inputMetadata);
}

void Zen_PatchManager::applyMacroData (const juce::ValueTree& patch)
{
    tessel::upb::PatchManager::applyMacroData (patch);

    if (const auto chords = patch.getChildWithName (ids::chords); chords.isValid())
        valueTreeState->loadChords (chords);
}

void Zen_PatchManager::tellSynth (const juce::AudioProcessorParameter& parameter)
{
    if (synth != nullptr)
        synth->parameterValueChanged (parameter.getParameterIndex(), parameter.getValue());
}

void Zen_PatchManager::announceEveryParameter()
{
    for (const auto& child : valueTreeState->state)
        if (auto* parameter = valueTreeState->getParameter (child[ids::id].toString()))
            tessel::ParameterAnnouncements::announceOutcome (*parameter);
}

void Zen_PatchManager::applyParameterData (juce::ValueTree parameterData)
{
    if (isUndoingOrRedoing())
        return;

    // The synth follows every step; everyone else hears the outcome, the host too.
    const tessel::ParameterAnnouncements::Hold hold;
    const tessel::HostLink::Loading loading (valueTreeState->hostLink);
    const tessel::WriteOrder::Load load (valueTreeState->writeOrder, programChange.loadingChangeStamp());
    auto& order = valueTreeState->writeOrder;

    // A value set after what asked for this load stands: the load leaves it alone (both its
    // default and the patch's value), and puts back one that lands while the load sets it.
    const auto setUnlessSetSince = [&] (juce::AudioProcessorParameter& parameter, auto&& set)
    {
        const int index = parameter.getParameterIndex();
        if (order.keepsWrite (index))
            return;
        set();
        order.standLaterWrite (index);
        tellSynth (parameter);
    };

    // Every parameter of the instrument back to its default (the macros keep theirs).
    for (const auto& child : valueTreeState->state)
        if (auto* parameter = dynamic_cast<ZentrovaParameter*> (valueTreeState->getParameter (child[ids::id].toString())))
            setUnlessSetSince (*parameter, [parameter] { parameter->setValue (parameter->getDefaultValue()); });

    for (const char* identifier : parametersSetFirst)
    {
        if (auto* parameter = valueTreeState->getParameter (identifier))
        {
            const auto value = parameterData.getChildWithProperty (ids::id, identifier).getProperty (ids::value, 0);
            setUnlessSetSince (*parameter, [parameter, &value] { setFromPatch (*parameter, value); });
        }
    }

    for (const auto& child : parameterData)
    {
        auto* parameter = valueTreeState->getParameter (child[ids::id].toString());
        if (parameter == nullptr)
            continue;
        if (const auto* own = dynamic_cast<const ZentrovaParameter*> (parameter); own != nullptr && ! own->loadsFromPatch)
            continue;
        const auto& value = child[ids::value];
        setUnlessSetSince (*parameter, [parameter, &value] { setFromPatch (*parameter, value); });
    }

    if (hold.isOutermost())
        announceEveryParameter();
}

void Zen_PatchManager::applyPatch (juce::ValueTree patch)
{
    // What the patch says it came from, kept as it is: a project reopened where that file
    // is missing still names it when saved again, and the patch that was current before
    // is no longer taken for the one playing. A path that is not absolute names nothing.
    const auto path = patch.getChildWithName (ids::metadata)[ids::path].toString();
    applyPatchFrom (patch, tessel::upb::fileFromPath (path) != juce::File() ? path : juce::String());
}

void Zen_PatchManager::applyPatchFrom (const juce::ValueTree& patch, const juce::String& path)
{
    notifyPatchAboutToChange();

    if (patch.isValid() && ! isUndoingOrRedoing())
    {
        const tessel::ParameterAnnouncements::Hold hold;
        const tessel::HostLink::Loading loading (valueTreeState->hostLink);
        const tessel::WriteOrder::Load load (valueTreeState->writeOrder, programChange.loadingChangeStamp());

        valueTreeState->clearChordMemory();
        applyMacroData (patch);
        applyParameterData (patch.getChildWithName (ids::parameterData));

        if (const auto tableData = patch.getChildWithName (ids::wavetableData); tableData.isValid() && tables != nullptr)
            for (int i = 0; i < juce::jmin (tableData.getNumChildren(), tessel::TableSet::numTables); ++i)
                tables->getTable (i)->setState (tableData.getChild (i).createCopy());

        if (hold.isOutermost())
            announceEveryParameter();
    }

    setCurrentPatchPath (path);

    // While the undo manager undoes or redoes, the current patch is its to restore (and
    // anything recorded now would be refused); the listeners hear of it once it is done.
    if (isUndoingOrRedoing())
        triggerAsyncUpdate();
    else
        setCurrentPatch (patch);
}

void Zen_PatchManager::applyLoadedPatch (const juce::ValueTree& patch, const juce::String& path)
{
    applyPatchFrom (patch, path);
}

void Zen_PatchManager::importLegacyPatches (tessel::upb::ScanProgress* progress, const juce::String& destinationFolder)
{
    juce::StringArray notWritten;
    {
        LegacyPatchConverter converter (*this, *valueTreeState, tables);
        const auto destination = tessel::upb::fileFromPath (destinationFolder);

        for (const auto& path : library->getLegacyFiles())
        {
            const auto converted = converter.convert (path);
            if (! converted.isValid() || destination == juce::File())
                continue;

            // The legacy file's own name, without its last extension ("a.b.fxp" gives "a.b").
            const auto name = juce::File (path).getFileNameWithoutExtension();
            if (name.isEmpty() || ! tessel::upb::isSafeFileName (name))
                continue;

            const auto target = destination.getChildFile (name + ".xml");
            if (tessel::platform::createFolderIfMissing (target.getParentDirectory()).failed()
                || ! tessel::upb::writePatchXmlKeepingOldInTrash (converted, target))
                notWritten.add (target.getFullPathName());
        }
    }

    library->rebuildLibrary (progress, scanFiles, isLegacy);

    if (! notWritten.isEmpty())
        notifyWarningOnMessageThread ("Could not write these converted patches:\n" + notWritten.joinIntoString ("\n"));
}
