// The patch manager's construction, notifications, loading and applying of patches.
// Saving, renaming and moving files are in PatchManagerFiles.cpp.

#include "patches/manager/PatchManager.h"
#include "patches/patchfile/BrowserState.h"
#include "patches/patchfile/PatchFile.h"
#include "patches/patchfile/PatchIds.h"
#include "patches/patchfile/PatchTree.h"
#include "platform/FileOperations.h"
#include "platform/Folders.h"
#include "platform/UnfinishedWrites.h"
#include "model/CompressedTreeFile.h"
#include "model/macros/MacroManager.h"
#include "model/parameters/ZentrovaParameter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace tessel::upb
{
namespace
{
    juce::File libraryFileLocation()
    {
        return platform::productUserDataFolder().getChildFile ("Data").getChildFile ("UPB_md_lib.tessel");
    }
}

PatchManager::PatchManager (juce::AudioProcessorValueTreeState& tree, const juce::File& settingsFile)
    : PatchManager (tree, settingsFile, {}, {})
{
}

PatchManager::PatchManager (juce::AudioProcessorValueTreeState& tree, const juce::File& settingsFile,
                            const juce::String& filePattern, MDL_Manager::LegacyTest legacyTest,
                            const TreeLimits& libraryLimits)
    : userSettingsFile (settingsFile),
      directories (readPatchFolderList (loadGzippedValueTree (settingsFile, treeLimits::settings), getFactoryPatchFolder(), getUserPatchFolder())),
      settingsAtConstruction (loadGzippedValueTree (settingsFile, treeLimits::settings)),
      constructionDefaults (*createDefaultBrowserState()),
      browserState (std::make_shared<juce::ValueTree> (readBrowserState (settingsAtConstruction, constructionDefaults))),
      undoManager (tree.undoManager),
      library (std::make_unique<MDL_Manager> (libraryFileLocation(), tree.undoManager, libraryLimits)),
      programChange (browserState),
      parameterTree (tree),
      isLegacy (std::move (legacyTest))
{
    if (filePattern.isNotEmpty())
        library->setFilePattern (filePattern);

    programChange.loadCallback = [this] (const juce::String& path)
    {
        if (path.isEmpty() || path == currentPatchPath)
            return;

        // A slot's file that went before the library last looked (before this start, say)
        // has no entry left to select: it is told as any patch whose file went.
        if (const auto file = fileFromPath (path); file != juce::File() && ! file.existsAsFile())
        {
            loadFailed (file, {}, true);
            return;
        }
        selectInLibrary (path);
    };
    programChange.loadTest = [this] (const juce::StringArray& paths) { return pathsThatLoad (paths); };

    library->setScanFolders (&directories);
    library->setWatchedFolder (getFactoryPatchFolder());
    library->setDefaultUserFolder (getUserPatchFolder());

    // A crash in the middle of a write leaves its temporary sibling behind; the writes
    // recorded them, so no folder is searched for them.
    platform::removeTemporariesOfEndedWrites();

    // A new user saves and imports at once: the default user folder is made now, so the
    // folder manager and the save dialog show it as there.
    createDefaultUserPatchFolder();

    // The library of this process: the first instance reads the stored one, or rebuilds
    // it when it is missing or the factory patches changed since it was built (a library
    // written before they were installed would otherwise stay empty), all in the
    // background: it may hold any number of patches, and a host waits for this
    // constructor. The first patch is there at once all the same. A later instance finds
    // the library there.
    library->startAtStart (isLegacy, getFactoryPatchFolder());

    library->addListener (this);
    libraryTree = library->getLibraryTree();
    programChange.refreshLoadingSlots();
}

PatchManager::~PatchManager()
{
    *self = nullptr;
    programChange.loadTest = nullptr;   // it reads members that go before the processor
    library->stopRebuildInBackground();   // waits for a scan still running from the start
    library->removeListener (this);
    listeners.clear();
    cancelPendingUpdate();
}

bool PatchManager::isUndoingOrRedoing() const
{
    return undoManager != nullptr && undoManager->isPerformingUndoRedo();
}

//==============================================================================
void PatchManager::handleAsyncUpdate()
{
    const juce::ScopedValueSetter<bool> telling (tellingChangeWithEffectsCleared, std::exchange (changeWithEffectsCleared, false));
    notifyListeners ([this] (Listener& l) { l.patchChanged (*this); });
}

void PatchManager::notifyPatchAboutToChange()
{
    changeWithEffectsCleared = false;
    notifyListeners ([this] (Listener& l) { l.patchAboutToChange (*this); });
}

void PatchManager::notifyWarning (const juce::String& text)
{
    notifyListeners ([&text] (Listener& l) { l.showWarning (text); });
}

void PatchManager::notifyWarningOnMessageThread (const juce::String& text)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        notifyWarning (text);
        return;
    }

    juce::MessageManager::callAsync ([token = self, text]
    {
        if (auto* manager = *token)
            manager->notifyWarning (text);
    });
}

void PatchManager::setCurrentPatch (const juce::ValueTree& patch)
{
    if (! currentPatch.isValid())
        currentPatch = createEmptyPatch();
    // A patch that an undo or a redo of a selection brings back records nothing: the undo
    // manager holds the steps already.
    currentPatch.copyPropertiesAndChildrenFrom (patch, library->isReplayingSelection() ? nullptr : undoManager);
    changeWithEffectsCleared = programChange.isLoadingWithEffectsCleared();

    if (juce::MessageManager::existsAndIsCurrentThread())
        handleAsyncUpdate();
    else
        triggerAsyncUpdate();
}

void PatchManager::setCurrentPatchPath (const juce::String& path)
{
    const bool loadedAgain = failedLoads.erase (path) > 0;
    if (path == currentPatchPath && ! loadedAgain)
        return;
    currentPatchPath = path;
    programChange.refreshLoadingSlots();
}

PatchManager::FileStamp PatchManager::stampOf (const juce::String& path)
{
    const auto file = fileFromPath (path);
    if (! file.existsAsFile())
        return {};
    return { file.getSize(), file.getLastModificationTime().toMilliseconds() };
}

void PatchManager::noteLoadFailed (const juce::String& path)
{
    const auto stamp = stampOf (path);
    const auto [at, added] = failedLoads.try_emplace (path, stamp);
    if (added || ! (at->second == stamp))
    {
        at->second = stamp;
        programChange.refreshLoadingSlots();
    }
}

void PatchManager::loadFailed (const juce::File& file, const juce::String& reason, bool fileGone)
{
    const auto path = file.getFullPathName();
    noteLoadFailed (path);

    auto name = library->findEntryByPath (path)[ids::name].toString();
    if (name.isEmpty())
        name = file.getFileNameWithoutExtension();
    std::fprintf (stderr, "Zentrova3: could not load the patch %s: %s.\n", path.toRawUTF8(),
                  fileGone ? "the file is no longer there" : reason.isNotEmpty() ? reason.toRawUTF8() : "it could not be read");

    // The same file failing again is one failure, told with its latest reason.
    unshownLoadFailures.erase (std::remove_if (unshownLoadFailures.begin(), unshownLoadFailures.end(),
                                               [&path] (const LoadFailure& f) { return f.path == path; }),
                               unshownLoadFailures.end());
    unshownLoadFailures.push_back ({ name, path, reason, fileGone });
    if (unshownLoadFailures.size() > maxUnshownLoadFailures)
    {
        unshownLoadFailures.erase (unshownLoadFailures.begin());
        ++unshownLoadFailuresNotKept;
    }

    if (loadFailureBatchDepth > 0)
        failedDuringBatch = true;
    else
        listeners.call ([this] (Listener& l) { l.patchLoadFailed (*this); });
}

std::vector<PatchManager::LoadFailure> PatchManager::takeLoadFailures (int* notKept)
{
    if (notKept != nullptr)
        *notKept = unshownLoadFailuresNotKept;
    unshownLoadFailuresNotKept = 0;
    return std::exchange (unshownLoadFailures, {});
}

PatchManager::LoadFailureBatch::~LoadFailureBatch()
{
    if (--manager.loadFailureBatchDepth > 0 || ! std::exchange (manager.failedDuringBatch, false))
        return;
    manager.listeners.call ([this] (Listener& l) { l.patchLoadFailed (manager); });
}

// What the program-change callback and the load it starts go by: a path that is not the
// current patch's, a file that is there (and did not fail to load last time), and an
// entry in the library to select. Every load asks again, so each path is looked up in
// the library's path index: the answer costs the same in a library of any size.
std::vector<bool> PatchManager::pathsThatLoad (const juce::StringArray& paths) const
{
    // While the stored library is read, a file that is there counts as listed.
    const bool listingKnown = ! library->isLoading();

    std::vector<bool> loads (static_cast<size_t> (paths.size()), false);
    for (int i = 0; i < paths.size(); ++i)
    {
        const auto& path = paths[i];
        const auto failed = failedLoads.find (path);
        loads[static_cast<size_t> (i)] = path.isNotEmpty() && path != currentPatchPath
                                         && fileFromPath (path).existsAsFile()
                                         && (failed == failedLoads.end() || ! (failed->second == stampOf (path)))
                                         && (! listingKnown || library->findEntryByPath (path).isValid());
    }
    return loads;
}

// A program change to a slot whose patch left the library, or came into it, loads
// differently now.
void PatchManager::entryAdded (juce::ValueTree)
{
    programChange.refreshLoadingSlots();
}

void PatchManager::libraryChanged (juce::ValueTree)
{
    programChange.refreshLoadingSlots();
}

void PatchManager::changeNotRecorded (juce::String reason)
{
    notifyWarning (changeNotRecordedWarning (reason));
}

juce::String PatchManager::changeNotRecordedWarning (const juce::String& reason)
{
    return "The patch library could not record this change (" + reason + ").\nThe patch files are changed, but "
           "after the instrument closes the library will not list them as they are now: press Refresh Patches "
           "once the library can be written again.";
}

juce::String PatchManager::getCurrentPatchName() const
{
    return currentPatch.getChildWithName (ids::metadata)[ids::name].toString();
}

//==============================================================================
juce::ValueTree PatchManager::copyParameterState()
{
    return parameterTree.copyState();
}

void PatchManager::getCurrentMetadata (juce::ValueTree& state)
{
    if (const auto metadata = currentPatch.getChildWithName (ids::metadata); metadata.isValid())
    {
        auto copy = metadata.createCopy();
        copy.setProperty (ids::path, currentPatchPath, nullptr);
        state.appendChild (copy, nullptr);
    }
    state.appendChild (copyParameterState(), nullptr);
}

void PatchManager::addStateToPatch (juce::ValueTree& patch, juce::ValueTree& inputMetadata)
{
    auto macroData = patch.getChildWithName (ids::macroData);
    if (macroManager != nullptr)
    {
        const auto live = macroManager->createMacroDataTree();
        if (macroData.isValid() && macroData != live)
            macroData.copyPropertiesAndChildrenFrom (live, nullptr);
    }

    auto metadata = patch.getChildWithName (ids::metadata);
    for (int n = 1; n <= 4; ++n)
    {
        const auto label = numberedId (ids::macroLabelPrefix, n);
        auto macro = macroData.getChildWithName (numberedId (ids::macroPrefix, n));
        if (macro.isValid())
            macro.setProperty (ids::name, inputMetadata[label].toString(), nullptr);
        metadata.removeProperty (label, nullptr);
    }

    if (macroManager != nullptr)
        macroManager->copyMacroProperties (macroData);
}

void PatchManager::applyMacroData (const juce::ValueTree& patch)
{
    if (macroManager == nullptr)
        return;

    const auto macroData = patch.getChildWithName (ids::macroData);
    for (const auto& identifier : macroManager->getMacroIdentifiers())
        macroManager->applyMacroData (macroData, identifier);
}

void PatchManager::applyParameterData (juce::ValueTree parameterData)
{
    if (isUndoingOrRedoing())
        return;

    for (const auto& child : parameterData)
        setParameterValue (child[ids::id].toString(), static_cast<float> (child[ids::value]));
}

void PatchManager::setParameterValue (const juce::String& parameterID, float value)
{
    auto* parameter = parameterTree.getParameter (parameterID);
    if (parameter == nullptr)
        return;

    // A damaged or hand-edited patch's "nan" or "inf" gives the parameter its default.
    if (! std::isfinite (value))
        value = parameter->convertFrom0to1 (parameter->getDefaultValue());

    auto stored = parameterTree.getParameterAsValue (parameterID);
    if (static_cast<double> (stored.getValue()) == static_cast<double> (value))
    {
        // Nothing to change, but whoever shows the parameter hears it again.
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
        return;
    }

    if (const auto* own = dynamic_cast<const ZentrovaParameter*> (parameter))
        if (! own->loadsFromPatch || own->locked.load())
            return;

    // The parameter tree hears its own property change, sets the parameter and tells
    // the host.
    stored = static_cast<double> (value);
}

//==============================================================================
void PatchManager::applyPatchData (const juce::ValueTree& patch, const juce::String& path)
{
    notifyPatchAboutToChange();

    if (! isUndoingOrRedoing())
    {
        applyParameterData (patch.getChildWithName (ids::parameterData));
        applyMacroData (patch);
        setCurrentPatch (patch);
    }

    setCurrentPatchPath (fileFromPath (path).getFullPathName());
}

void PatchManager::applyPatch (juce::ValueTree patch)
{
    auto path = patch.getChildWithName (ids::metadata)[ids::path].toString();
    if (fileFromPath (path).existsAsFile())
        library->setSelected (path, false);
    else
        path = {};

    applyPatchData (patch, path);
}

void PatchManager::loadPatch (const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return;
    if (! file.existsAsFile())
    {
        // A listed patch whose file went since the library last looked.
        loadFailed (file, {}, true);
        return;
    }

    juce::String reason;
    const auto xml = readPatchXml (file, &reason);
    if (xml == nullptr)
    {
        loadFailed (file, reason);
        return;
    }

    // The file's own path, whatever path its content names.
    applyLoadedPatch (juce::ValueTree::fromXml (*xml), file.getFullPathName());

    if (audition.active.load())
        audition.startAudition();
}

void PatchManager::applyLoadedPatch (const juce::ValueTree& patch, const juce::String& path)
{
    applyPatchData (patch, path);
}

void PatchManager::patchSelectionChanged (juce::ValueTree entry)
{
    loadPatch (fileFromPath (entry[ids::path].toString()));
}

void PatchManager::selectInLibrary (const juce::String& path)
{
    library->setSelected (path, true);
}

void PatchManager::loadFirstAlphaPatch()
{
    // Also while the stored library is read: the file tells which entry it is.
    selectInLibrary (library->firstPatchPath());
}

void PatchManager::refreshLibrary (ScanProgress* progress)
{
    library->rebuildLibrary (progress, scanFiles, isLegacy);
}

void PatchManager::importLegacyPatches (ScanProgress*, const juce::String&) {}

//==============================================================================
juce::File PatchManager::getFactoryPatchFolder()
{
    return platform::productCommonDataFolder().getChildFile ("Patches");
}

juce::File PatchManager::getUserPatchFolder()
{
    return platform::productDocumentsFolder().getChildFile ("User Patches");
}

juce::Result PatchManager::createUserPatchFolderIfMissing (const juce::File& folder)
{
    if (folder == juce::File() || folder != getUserPatchFolder())
        return juce::Result::ok();
    return platform::createFolderIfMissing (folder);
}

void PatchManager::createDefaultUserPatchFolder()
{
    if (directories.size() < 2)
        return;
    if (const auto made = createUserPatchFolderIfMissing (directories[1]); made.failed())
        std::fprintf (stderr, "Zentrova3: %s\n", made.getErrorMessage().toRawUTF8());
}

juce::String PatchManager::getInitPatchFile()
{
    return getFactoryPatchFolder().getFullPathName() + "/Init.xml";
}

juce::StringArray PatchManager::getCollectionOrder()
{
    return {};
}

std::shared_ptr<juce::ValueTree> PatchManager::createDefaultBrowserState()
{
    return std::make_shared<juce::ValueTree> (createDefaultBrowserStateTree (getUserPatchFolder()));
}

std::shared_ptr<juce::ValueTree>& PatchManager::getBrowserState()
{
    // The construction could only ask this class for the defaults. A subclass that gives
    // others has them laid under the stored state now; the shared tree takes the result,
    // and its listeners (the program changes) hear of it.
    if (constructionDefaults.isValid())
    {
        const auto defaults = createDefaultBrowserState();
        if (defaults != nullptr && ! defaults->isEquivalentTo (constructionDefaults))
            *browserState = readBrowserState (settingsAtConstruction, *defaults);
        constructionDefaults = {};
        settingsAtConstruction = {};
    }

    updateGlobalDirectoryList (*browserState, directories);
    return browserState;
}
}
