/*
 * Layers the browser's settings: a default tree, then the saved children that have a counterpart
 * in it. The folder list takes its own route: the default has no such child, so the merge drops a
 * saved one, readPatchFolderList reads it separately and updateGlobalDirectoryList puts it into
 * the state.
 */
#include "patches/patchfile/BrowserState.h"
#include "patches/patchfile/PatchIds.h"
#include "patches/patchfile/PatchTree.h"

namespace tessel::upb
{
namespace
{
    constexpr int numProgramChangeSlots = 128;

    juce::ValueTree withState (const juce::Identifier& type, const juce::Identifier& key, const juce::var& value)
    {
        return juce::ValueTree (type).setProperty (key, value, nullptr);
    }
}

juce::ValueTree createDefaultBrowserStateTree (const juce::File& userPatchFolder)
{
    juce::ValueTree slots (ids::progChangeSlots);
    for (int n = 1; n <= numProgramChangeSlots; ++n)
        slots.appendChild (juce::ValueTree (numberedId (ids::slotPrefix, n))
                               .setProperty (ids::assignedPatch, "Empty", nullptr)
                               .setProperty (ids::path, juce::String(), nullptr),
                           nullptr);

    juce::ValueTree state (ids::browserState);
    state.appendChild (slots, nullptr);
    state.appendChild (juce::ValueTree (ids::andOrStates)
                           .setProperty (ids::typeAndFilterState, "or", nullptr)
                           .setProperty (ids::timbreAndFilterState, "or", nullptr),
                       nullptr);
    state.appendChild (withState (ids::qsConfirmationState, ids::state, true), nullptr);
    state.appendChild (withState (ids::progChangeOverwriteState, ids::state, true), nullptr);
    state.appendChild (withState (ids::patchSortState, ids::id, 4), nullptr);
    state.appendChild (withState (ids::searchBarState, ids::id, 1), nullptr);
    state.appendChild (withState (ids::lastDirectorySaved, ids::state, userPatchFolder.getFullPathName()), nullptr);
    return state;
}

juce::Array<juce::File> readPatchFolderList (const juce::ValueTree& userSettings,
                                             const juce::File& factoryPatchFolder,
                                             const juce::File& userPatchFolder)
{
    if (! userSettings.isValid())
        return { factoryPatchFolder, userPatchFolder };

    juce::Array<juce::File> folders;
    // A lookup in an invalid tree gives another invalid tree, so a missing level ends as zero
    // properties and an empty list.
    const auto list = userSettings.getChildWithName (ids::browserState).getChildWithName (ids::globalDirectoryList);
    for (int i = 0; i < list.getNumProperties(); ++i)
    {
        // Entries are found by number, not position: with Dir0 and Dir2 stored, the two rounds ask
        // for Dir0 and Dir1, giving one folder and one empty path.
        folders.add (fileFromPath (list[numberedId (ids::directoryPrefix, i)].toString()));
    }
    return folders;
}

void mergeSavedBrowserState (juce::ValueTree& state, const juce::ValueTree& savedState)
{
    for (int i = 0; i < savedState.getNumChildren(); ++i)
    {
        const auto saved = savedState.getChild (i);
        const auto existing = state.getChildWithName (saved.getType());
        if (! existing.isValid())
            continue;

        // The whole child is swapped, so slots or properties the saved one lacks are not filled in
        // from the default. The copy leaves the saved tree intact while the loop indexes it; an
        // index past the end appends.
        state.removeChild (existing, nullptr);
        state.addChild (saved.createCopy(), i, nullptr);
    }
}

juce::ValueTree readBrowserState (const juce::ValueTree& userSettings, const juce::ValueTree& defaultState)
{
    // Tree handles share their data, so merging without this copy would change the caller's
    // default.
    auto state = defaultState.createCopy();
    const auto saved = userSettings.getChildWithName (ids::browserState);
    if (saved.isValid())
        mergeSavedBrowserState (state, saved);
    return state;
}

void updateGlobalDirectoryList (juce::ValueTree& state, const juce::Array<juce::File>& folders)
{
    juce::ValueTree list (ids::globalDirectoryList);
    for (int i = 0; i < folders.size(); ++i)
        list.setProperty (numberedId (ids::directoryPrefix, i), folders.getReference (i).getFullPathName(), nullptr);

    // Removing an invalid child does nothing, so a state that has no list yet needs no special
    // case.
    state.removeChild (state.getChildWithName (ids::globalDirectoryList), nullptr);
    state.appendChild (list, nullptr);
}
}
