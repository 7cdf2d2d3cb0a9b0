#pragma once

// The maker's generic patch manager: owner of the current patch, the metadata library,
// the browser state, audition and program change. Its listeners (synth, editor parts,
// browser, table editor) hear before and after a patch changes.
//
// The synth listens to this manager through the small listener header alone; the
// manager never names the synth.
//
// Every interactive load goes through the library: a selection there (the browser's
// click, a program change, loadFirstAlphaPatch, the read-back after a save) reaches
// patchSelectionChanged, which loads the file.
//
// Threads: everything runs on the message thread, except
//  - the block path's audition keyboard pass and programChange.processMidi (audio thread);
//  - applyPatch from a host's state restore on another thread: patchAboutToChange is then
//    delivered on that thread and patchChanged later on the message thread;
//  - refreshLibrary and importLegacyPatches, which run on the progress alert's worker
//    (the library hands its results to the message thread itself);
//  - the library's rebuild at construction (when there is no library file, or the
//    factory patches changed), which runs on a thread of the library's own while the
//    instrument already plays its first patch; the destructor stops it and waits.
//
// Files: every patch file is written atomically. A save, rename or move whose write
// fails changes nothing and tells the listeners through showWarning; a file that is
// replaced goes to the trash only once the new one is on disk.

#include "patches/library/MDL_Manager.h"
#include "patches/manager/AuditionProcessor.h"
#include "patches/manager/PatchManagerListener.h"
#include "patches/manager/ProgramChangeProcessor.h"
#include "patches/patchfile/PatchTree.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace tessel { class MacroManager; }

namespace tessel::upb
{
class PatchManager : public juce::AsyncUpdater,
                     public MDL_Manager::Listener
{
public:
    // PatchManagerListener.h
    using Listener = PatchManagerListener;

    // Reads the folder list and the browser state from the user settings file, then loads
    // the metadata library, or starts its rebuild in the background when it is missing or
    // out of date (the factory bank's entries, with the first patch, come in at once).
    PatchManager (juce::AudioProcessorValueTreeState& parameterTree, const juce::File& userSettingsFile);
protected:
    // For a product's manager: its file pattern (empty keeps the library's) and its legacy
    // test are in place before the first library is built, so that build lists its files.
    // The library file holds what its kind's limits allow (a test may give smaller ones).
    PatchManager (juce::AudioProcessorValueTreeState& parameterTree, const juce::File& userSettingsFile,
                  const juce::String& filePattern, MDL_Manager::LegacyTest legacyTest,
                  const TreeLimits& libraryLimits = treeLimits::library);
public:
    ~PatchManager() override;

    //==============================================================================
    // patchChanged to every listener.
    void handleAsyncUpdate() override;

    // A thread that holds the message thread or has its turn there (a host's save or
    // activation): a patch change not told yet is told now.
    void tellPendingChangeNow()
    {
        if (isUpdatePending())
        {
            cancelPendingUpdate();
            handleAsyncUpdate();
        }
    }

    // While the listeners hear patchChanged: whether the change came from a program change
    // whose tick already cleared the effects. The mark goes with the change until it is
    // told, at once on the message thread or later through the update, as when a host's
    // save or activation loads a waiting program change on its own thread; a change that
    // begins meanwhile takes its own.
    bool isChangeWithEffectsCleared() const noexcept { return tellingChangeWithEffectsCleared; }

    // Fills the patch being saved with what is not parameter data: "macro_data" from the
    // macros, the macro labels from the save form's "macro_label1".."macro_label4"
    // (removed from the patch's metadata), which the live macros then show.
    virtual void addStateToPatch (juce::ValueTree& patch, juce::ValueTree& inputMetadata);

    // A deep copy of the parameter tree's state, taken under its lock.
    virtual juce::ValueTree copyParameterState();

    // Appends the current patch's "metadata" with "path" (when there is a current patch),
    // then copyParameterState: the patch part of the host state.
    virtual void getCurrentMetadata (juce::ValueTree& state);

    virtual void applyMacroData (const juce::ValueTree& patch);
    virtual void applyParameterData (juce::ValueTree parameterData);
    virtual void applyPatch (juce::ValueTree patch);
    // Loads a patch file; a missing, unreadable or malformed file changes nothing, and is a
    // failure the musician hears of (loadFailed).
    virtual void loadPatch (const juce::File& file);
    // Selects the library entry whose "alpha" is 1, which loads it.
    virtual void loadFirstAlphaPatch();

    virtual juce::File getFactoryPatchFolder();     // <common data>/Tessel/Zentrova3/Patches
    virtual juce::File getUserPatchFolder();        // <documents>/Tessel/Zentrova3/User Patches
    virtual juce::String getInitPatchFile();        // the factory folder's "Init.xml"
    // The default user patch folder is the instrument's own: it is made when missing, at
    // start and again whenever a save is about to write there. Any other folder is the
    // user's choice (a drive that is not mounted, say) and is never made here. Fails, with
    // a message naming the folder, only when the default folder could not be made.
    juce::Result createUserPatchFolderIfMissing (const juce::File& folder);
    // Collection names in their display order; none here.
    virtual juce::StringArray getCollectionOrder();

    // The browser state's defaults, which the stored "UPB_Props" is laid over. The base
    // builds the state at construction, when only its own version can answer; a subclass's
    // version takes over at the first getBrowserState, before the browser or a settings
    // save sees the tree.
    virtual std::shared_ptr<juce::ValueTree> createDefaultBrowserState();
    // Refreshes "GlobalDirectoryList" from `directories` and returns the shared tree.
    virtual std::shared_ptr<juce::ValueTree>& getBrowserState();

    // Converts the legacy files of the last scan into the destination folder (worker
    // thread). Nothing here.
    virtual void importLegacyPatches (ScanProgress* progress, const juce::String& destinationFolder);

    // Saves the current sound as the patch the save form describes, into the folder, and
    // loads it back through the library. Returns false (after a warning) when nothing was
    // written; nothing has changed then. A patch written that the library cannot take in (a
    // full library) is the current patch all the same, and a warning says it is not listed.
    virtual bool savePatch (juce::ValueTree metadata, const juce::String& folderPath, bool overwrite);

    // Sets a parameter as a patch would (not for locked parameters, nor for those that do
    // not take values from patches); an unchanged value still notifies its listeners.
    virtual void setParameterValue (const juce::String& parameterID, float value);

    //==============================================================================
    void notifyPatchAboutToChange();
    void notifyWarning (const juce::String& text);
    // From a worker: the warning reaches the listeners on the message thread (or not at
    // all when this manager is gone by then).
    void notifyWarningOnMessageThread (const juce::String& text);

    void patchSelectionChanged (juce::ValueTree entry) override;
    void entryAdded (juce::ValueTree entry) override;
    void libraryChanged (juce::ValueTree entry) override;
    void changeNotRecorded (juce::String reason) override;
    // What the browser tells of a change of the library that could not be recorded.
    static juce::String changeNotRecordedWarning (const juce::String& reason);
    void selectInLibrary (const juce::String& path);

    // Applies the patch's parameters and macros, makes it current, and records the path.
    void applyPatchData (const juce::ValueTree& patch, const juce::String& path);
    // What loadPatch does with a patch file that loaded (applyPatchData here).
    virtual void applyLoadedPatch (const juce::ValueTree& patch, const juce::String& path);
    // The current patch takes the patch's content; patchChanged follows (at once on the
    // message thread, through the asynchronous update elsewhere).
    void setCurrentPatch (const juce::ValueTree& patch);

    // Writes the patch file under the metadata's new "name" and deletes the old file once
    // the new one is written. A file already at the new name that is not the patch's own
    // is another patch: the rename is refused (fileInTheWayWarning) and nothing changes.
    // Returns false (after a warning) when the write failed or was refused; the patch then
    // stays where it was. The library and listeners are left to the caller.
    static juce::String fileInTheWayWarning (const juce::File& target);
    bool renamePatch (const juce::ValueTree& metadata, const juce::String& folderPath, const juce::String& oldFilePath);
    // Writes a copy of the entry's file with the entry's "collection" into the folder; the
    // old file stays. Returns false (after a warning) when the write failed.
    bool movePatchToCollection (const juce::ValueTree& entry, const juce::String& folderPath);

    // The patch-tree helpers, under the names the browser and the legacy import use.
    static juce::ValueTree createDefaultMetadata() { return tessel::upb::createDefaultMetadata(); }
    static juce::ValueTree createEmptyPatch() { return tessel::upb::createEmptyPatch(); }
    static void parseUserInputtedMetadata (juce::ValueTree& patch, juce::ValueTree input)
    {
        tessel::upb::parseUserInputtedMetadata (patch, std::move (input));
    }

    //==============================================================================
    // A patch that could not be loaded: its name (the library's, else its file's), its
    // file, and why.
    struct LoadFailure
    {
        juce::String name, path, reason;
        bool fileGone = false;   // no file at the path any more (the reason then is empty)
    };
    // The failed loads no listener has shown yet, oldest first; taking them clears them.
    // While no editor is open they wait for the next one (the newest few of them);
    // `notKept`, when given, receives how many older ones were not kept.
    std::vector<LoadFailure> takeLoadFailures (int* notKept = nullptr);
    bool hasLoadFailures() const noexcept { return ! unshownLoadFailures.empty(); }

    // While one lives, failed loads are collected, and the listeners hear patchLoadFailed
    // once, when the outermost ends: a step that tries several patches says so once.
    class LoadFailureBatch
    {
    public:
        explicit LoadFailureBatch (PatchManager& managerToUse) : manager (managerToUse) { ++manager.loadFailureBatchDepth; }
        ~LoadFailureBatch();

    private:
        PatchManager& manager;
        JUCE_DECLARE_NON_COPYABLE (LoadFailureBatch)
    };

    juce::String getCurrentPatchName() const;
    const juce::String& getCurrentPatchPath() const noexcept { return currentPatchPath; }
    // The current patch's tree (shared, not a copy); invalid before the first patch.
    juce::ValueTree getCurrentPatch() const { return currentPatch; }
    // The instrument's parameters (the save dialog shows a field per macro that exists).
    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameterTree; }
    // Rebuilds the library from `directories` (a worker passes its progress).
    void refreshLibrary (ScanProgress* progress);

    //==============================================================================
    // The members, in order of construction. The owner and the browser reach the public
    // ones directly.
protected:
    juce::File userSettingsFile;
public:
    // The folders the library scans; the browser's folder menu edits them.
    juce::Array<juce::File> directories;
protected:
    // The library scan's working list.
    juce::Array<juce::File> scanFiles;
    // Until the first getBrowserState: the user settings as read at construction, and the
    // defaults the browser state was built on then.
    juce::ValueTree settingsAtConstruction, constructionDefaults;
public:
    // "UPB_Props", shared with the program-change processor and the browser.
    std::shared_ptr<juce::ValueTree> browserState;
protected:
    juce::UndoManager* undoManager = nullptr;
public:
    std::unique_ptr<MDL_Manager> library;
    // The browser's GUI state, created by the first browser and kept for every later one.
    std::shared_ptr<juce::ValueTree> guiState;
    AuditionProcessor audition;
    ProgramChangeProcessor programChange;
    juce::ListenerList<Listener> listeners;
protected:
    juce::AudioProcessorValueTreeState& parameterTree;
    // Invalid until the first patch is applied.
    juce::ValueTree currentPatch;
    // Full path of the current patch's file; empty when there is none.
    juce::String currentPatchPath;
    // The mark of the change waiting to be told, and of the one being told.
    bool changeWithEffectsCleared = false;
    bool tellingChangeWithEffectsCleared = false;
    // The library's root (the same shared tree).
    juce::ValueTree libraryTree;
    // Which scanned files are legacy patches; none here.
    MDL_Manager::LegacyTest isLegacy;
public:
    // Set by the owner after construction.
    MacroManager* macroManager = nullptr;

protected:
    // Every change of the current patch's path goes through here: the program-change slots
    // that load depend on it. Only a load that happens, or a patch applied whole, sets it.
    void setCurrentPatchPath (const juce::String& path);
    // A load of the file failed (it does not parse): the current patch stays, and a program
    // change to the file no longer counts as one that loads (so it clears no effects),
    // until a load of that file succeeds or the file changes (another size or time of its
    // last change). A program change still tries it.
    void noteLoadFailed (const juce::String& path);
    // The file is there but did not load (why, when the reader said): noteLoadFailed, one
    // line on the standard error stream, and the listeners hear patchLoadFailed (at the end
    // of a LoadFailureBatch).
    // fileGone: there is no file at the path any more (a listed patch deleted since the
    // library last looked, or a program-change slot's patch deleted before the library
    // looked), told as a file that does not load is.
    void loadFailed (const juce::File& file, const juce::String& reason, bool fileGone = false);
    // Which of the paths a program change would load (see ProgramChangeProcessor::loadTest).
    std::vector<bool> pathsThatLoad (const juce::StringArray& paths) const;
    bool isUndoingOrRedoing() const;
    // At start: the user position of the folder list, when it is the default folder.
    void createDefaultUserPatchFolder();
    // Tells every listener, most recently added first, after cancelling a pending update.
    template <typename Callback>
    void notifyListeners (Callback&& callback)
    {
        cancelPendingUpdate();
        listeners.call (std::forward<Callback> (callback));
    }

private:
    bool writeSavedPatch (const juce::ValueTree& patch, const juce::File& target, bool inPlace);

    // Work posted to the message thread finds the manager through this; the destructor
    // clears it.
    std::shared_ptr<PatchManager*> self { std::make_shared<PatchManager*> (this) };

    // Files whose last load failed, each with what the file was then (see noteLoadFailed).
    // A read of the library, at the start or from another instance, says nothing about
    // whether a file loads now; a changed file does.
    struct FileStamp
    {
        juce::int64 size = -1, modified = 0;
        bool operator== (const FileStamp& other) const noexcept { return size == other.size && modified == other.modified; }
    };
    static FileStamp stampOf (const juce::String& path);
    std::map<juce::String, FileStamp> failedLoads;

    // Failed loads not shown yet (see takeLoadFailures), at most this many.
    static constexpr size_t maxUnshownLoadFailures = 8;
    std::vector<LoadFailure> unshownLoadFailures;
    int unshownLoadFailuresNotKept = 0;
    int loadFailureBatchDepth = 0;
    bool failedDuringBatch = false;

    JUCE_DECLARE_NON_COPYABLE (PatchManager)
};
}
