#pragma once

// The patch library of one library file, once per process: the instances in a process
// (a DAW's tracks) share it, each through its own MDL_Manager, so a full library is read,
// decoded and held once, and a second instance costs next to nothing. What is per
// instance stays with the MDL_Manager: its selection (with its undo), its listeners, its
// folders and its export. What changes the entries, every instance hears (entryAdded,
// libraryChanged).
//
// Between processes only acts travel (LibraryActs.h). Every change this process makes to
// the entries (a save, an edit, a delete, a rename, a check that found a file gone) is an
// act, committed to the database as it is made; the others' acts are taken in, in the
// order they were made, after the last one this library has seen. Nothing here guesses
// what another instance did from two copies of the entries: an entry this library has not
// taken in is never removed by it, and one it holds leaves only by an act.
//
// The library at `seen`: the tree holds the library file's entries at its number with
// every act up to `seen` laid over them (a commit takes in the acts made since the last
// one under the same lock, so `seen` moves on without a gap). That is what a write of the
// library file stores, under the number `seen`, so a start that reads it takes in the acts
// after it and nothing twice. A rescan replaces the whole library at once (a snapshot);
// another process's rescan is read again from the file before this library writes. This
// library's own rescan is taken in with the acts committed after its number laid over it
// (a save made as it ended), before anyone hears of it; until then the library is not read
// again on its account.
//
// Threads. The tree belongs to the message thread (a host may build an instance on a
// thread of its own under the message manager's lock), and so do its commits: a save's
// act is committed before the save returns. What reads or writes the library file, or asks
// the file system about many files, runs on threads of the store's own, each with its own
// connection to the database, and hands its result to the message thread:
//   - the load of a stored library (the thread that builds the instrument never waits
//     for it; the first patch is found in the file without decoding the rest), which also
//     takes in the records an earlier release kept beside the library;
//   - the check of the entries' files after a load, which drops those whose file is gone;
//   - the rebuild when the library file is missing or out of date (LibraryRebuildAtStart);
//   - every write of the library file, and every reading of the others' acts
//     (LibraryWriter.cpp): the message thread hands the writer a copy.
// Each is asked to stop and is waited for before the store goes. Work posted to the
// message thread finds the store through a token that the destructor clears.
//
// A close writes nothing but what is not committed yet (nothing, as a rule): the library
// file is written by the next write of any instance, or at the next start, and a rebuild
// the close stops keeps what it found.

#include "patches/library/EntryPathIndex.h"
#include "patches/library/LibraryActs.h"
#include "patches/library/ScanProgress.h"

#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace tessel::upb
{
class MDL_Manager;

class LibraryStore : private juce::ValueTree::Listener
{
public:
    using LegacyTest = std::function<bool (const juce::String& fullPath)>;
    struct ScanResult;

    // The store of the file in this process, made when there is none. A library without
    // a file (benchmarks, pictures) gets a store of its own. Message thread.
    static std::shared_ptr<LibraryStore> forFile (const juce::File& file, const TreeLimits& limits);
    ~LibraryStore() override;

    juce::ValueTree& getTree() { return tree; }
    const juce::File& getFile() const { return file; }
    const TreeLimits& getLimits() const { return limits; }

    // The instances that show this library.
    void addView (MDL_Manager* view);
    void removeView (MDL_Manager* view);
    int getNumViews() const { return static_cast<int> (views.size()); }
    template <typename Visit>
    void forEachView (Visit&& visit)
    {
        // A copy: a view may go while it hears (an editor closed by what it hears).
        const auto current = views;
        for (auto* view : current)
            if (std::find (views.begin(), views.end(), view) != views.end())
                visit (*view);
    }

    juce::String filePattern;
    juce::File watchedFolder, defaultUserFolder;

    // True while the store itself changes entries (a load, a rebuild taken in, the others'
    // acts taken in): nobody's edit here, so neither an act nor a selection.
    bool isMaintaining() const noexcept { return maintaining; }

    // The results of the last rebuild (see MDL_Manager).
    std::vector<juce::String> invalidFiles, legacyFiles, duplicateFiles, unreadableFiles, leftOutFiles;

    juce::ValueTree findEntryByPath (const juce::String& path) const { return pathIndex.find (path); }
    std::vector<juce::ValueTree> findAllByPath (const juce::String& path) const { return pathIndex.findAll (path); }

    //==============================================================================
    // The start, once per store: a stored library is read in the background (and rebuilt
    // afterwards in the background when its watched folder changed); without one, the
    // first patch folder's entries come in at once and the rest is rebuilt in the
    // background. Later instances find the store started. Message thread.
    void startOnce (const LegacyTest& isLegacy, const juce::File& firstPatchFolder, const juce::Array<juce::File>& folders);
    // True while the stored library is being read. Any thread.
    bool isLoading() const { return loadPending.load(); }
    // The path of the first entry whose "alpha" is 1: the library's while it is there,
    // else the stored file's, read without decoding the rest. Empty when there is none.
    juce::String firstPatchPath();

    //==============================================================================
    // Acts. Commits what this process changed in the entries and has not committed yet,
    // with `extra` acts of the caller's, in one transaction, and takes in the others' acts
    // made since the last. Returns the reason when it failed (empty when all is kept); the
    // changes then stay to commit with the next. Message thread.
    juce::String commitActs (const std::vector<LibraryAct>& extra = {});
    // The same for every library of this process: a program that quits calls it before its
    // teardown may be cut short.
    static void commitActsOfAll();
    // Forgets what the tree noted of a path whose act the caller committed itself.
    void forgetChange (const juce::String& path) { changedPaths.erase (path); }
    // Takes in the others' acts made since the last: read on the writer's thread and taken
    // in on the message thread, or at once.
    void takeInOthersActs();
    void takeInOthersActsNow();
    // The number of the last act this library has taken in. Message thread.
    juce::int64 lastActSeen() const noexcept { return seen; }

    // Saves: the acts first, then the library file now, on the calling thread (false when
    // the write failed), or in the background (the newest copy winning). Message thread.
    // The reason the acts could not be committed, when they could not, comes back through
    // `actFailure`.
    bool saveNow (juce::String* actFailure = nullptr);
    void saveInBackground (juce::String* actFailure = nullptr);
    // Counts up with every change of the entries (or the folder summary). Message thread.
    juce::int64 getVersion() const noexcept { return libraryVersion.load(); }
    // True while a background save waits or is being written, or a read of the others'
    // acts is on its way. Any thread.
    bool isWriting() const;

    //==============================================================================
    // Rebuilds and loads.
    bool rebuild (ScanProgress* progress, const juce::Array<juce::File>& folders, juce::Array<juce::File>& files,
                  const LegacyTest& isLegacy);
    void startRebuildInBackground (const LegacyTest& isLegacy, const juce::File& firstPatchFolder,
                                   const juce::Array<juce::File>& folders);
    bool isRebuildingInBackground() const { return rebuildPending.load(); }
    // Stops the load, the check and the rebuild, and waits for them. Any thread.
    void stopBackgroundWork();

    // Replaces the entries with the file's and the acts after it, at once; drops those
    // without a file path and keeps one per file. Returns how many were dropped.
    int loadStoredEntries();
    // Drops the entries whose file is gone (acts of this library): asked now, or on a
    // thread of its own (then committed, the library saved once, and the views hear
    // libraryChanged when any went).
    int dropEntriesOfMissingFilesNow();
    void checkFilesInBackground (int removedBefore = 0);
    bool isCheckingFiles() const { return fileCheckPending.load() || loadPending.load(); }

    // Whether the watched folder differs from the summary the library holds.
    bool watchedFolderChanged() const;

    // What every view hears.
    void notifyEntryAdded (const juce::ValueTree& entry);
    void notifyLibraryChanged (const juce::ValueTree& entry);

    // Whether the library file holds an entry for the path, as far as the library knows
    // (what it last read or wrote). Any thread.
    bool fileHolds (const juce::String& path);

    // Whether the library file, written as a save writes it, would hold the entry (which
    // replaces those at its path).
    bool fileHasRoomFor (const juce::ValueTree& entry) const;

    ScanResult scan (ScanProgress* progress, const juce::Array<juce::File>& folders, const juce::String& pattern,
                     juce::Array<juce::File>& files, const LegacyTest& isLegacy, bool stopWithinListings = false,
                     const std::unordered_set<juce::String>* listedBefore = nullptr,
                     const std::vector<juce::String>& firstInLine = {}) const;
    // The entry a scan makes for a patch file of this instrument that passes its checks;
    // invalid for any other file, and for one the library file cannot hold (named).
    juce::ValueTree readEntryFromFile (const juce::File& file) const;
    // Whether an entry may join the library; names the file when not.
    bool entryFitsLibrary (const juce::ValueTree& entry) const;
    void removeEntriesByPath (const juce::String& path);

    static juce::Array<juce::File> existingFolders (const juce::Array<juce::File>& folders);

private:
    LibraryStore (const juce::File& file, const TreeLimits& limits);
    // The stores of a library file that live in this process now.
    static std::vector<std::shared_ptr<LibraryStore>> liveStores();

    // The database connection of the message thread, opened when first used.
    LibraryActs& messageActs();
    // Lays acts over the live tree (message thread), as the store's own work; returns how
    // many entries changed. Acts at or below `after` are passed over, as are `skipPaths`.
    int applyActs (const std::vector<LibraryAct>& acts, juce::int64 after,
                   const std::unordered_set<juce::String>& skipPaths = {});
    void applyActsRead (const LibraryActs::Read& read);
    // The act as it is laid over a library: a pending save takes its entry from its file
    // (none when the file gives none). Any thread.
    LibraryAct resolved (const LibraryAct& act) const;
    // After the others' acts were taken in: the views hear it from the message loop.
    void noteTakenIn (int changed, const LibraryActs::Counters& counters);
    void postChangedNotice();

    // What the load's thread hands over: the stored tree, its number, the acts after it
    // (and the older saves still waiting), and the paths the file lists twice.
    struct Loaded
    {
        juce::ValueTree stored;
        juce::int64 storedSequence = 0;
        LibraryActs::Read acts;
        std::vector<juce::String> pathsHeldTwice;
        bool rebuild = false;   // the database was set aside: make the library again
    };
    struct Installed
    {
        int removed = 0;   // entries of the file dropped (no file path, listed twice)
        int laid = 0;      // entries the acts after the file's number changed
        std::vector<LibraryAct> repairs;   // paths the file listed twice, read again
    };
    // The first patch folder's entries, at once, when the library at hand lacks the first
    // patch (a start that must rebuild, or one over a library a close left incomplete).
    void takeFirstPatchFolderAtOnce (const LegacyTest& isLegacy, const juce::File& firstPatchFolder,
                                     const juce::Array<juce::File>& folders);
    void startLoad (bool replacing);
    Installed installEntries (Loaded& loaded, bool replacing);
    void installLoaded (Loaded& loaded, bool replacing);
    void install (ScanResult& result, juce::int64 number);
    void applyBackgroundRebuild (int generation, ScanResult& result, juce::int64 number);
    void finishFileCheck (int generation, int removedBefore, const std::vector<juce::String>& missing);
    std::vector<juce::String> pathsOfEntries() const;
    static std::vector<juce::String> missingFiles (const std::vector<juce::String>& paths, ScanProgress* progress);
    int dropEntriesOfMissingFiles (const std::vector<juce::String>& candidates);
    void stopLoad();
    void stopFileCheck();
    static void markIncomplete (juce::ValueTree& root);
    bool runOnMessageThread (std::function<void (LibraryStore&)> job, ScanProgress* progress);

    // A rescan's result, with this process's acts committed since the rescan began and the
    // acts made since `since` laid over it in that order, put in place as the library file
    // (LibraryActs::placeSnapshot); the number it became, or -1.
    juce::int64 placeRescan (LibraryActs& acts, ScanResult& result, juce::int64 since,
                             const std::vector<LibraryAct>& ownActs, LibraryActs::SnapshotKind kind,
                             const std::function<bool()>& shouldStop = {});
    // The acts this process committed since its rescan began: a copy, taken by the rescan's
    // thread once it has read the number it begins at. Any thread.
    std::vector<LibraryAct> actsCommittedDuringRescan();
    void forgetActsOfRescan();
    void takeScanLists (ScanResult& result);
    void notePathsInFile (const juce::ValueTree& written);

    // The library file's content for a copy of the entries at `sequence`.
    juce::MemoryBlock encodeForFile (const juce::ValueTree& entries, const juce::ValueTree& root, juce::int64 sequence,
                                     const std::function<bool()>& shouldStop, juce::ValueTree* written = nullptr) const;
    bool writeFile (LibraryActs& acts, const juce::ValueTree& entries, const juce::ValueTree& root, juce::int64 sequence,
                    juce::int64 builtFrom, const std::function<bool()>& shouldStop);
    juce::ValueTree rootForWriting() const;

    void startWriter();
    void writerLoop (juce::Thread& thread);
    void stopWriter();

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;
    void noteChange (const juce::String& path);

    const juce::File file;
    const TreeLimits limits;
    juce::ValueTree tree;
    EntryPathIndex pathIndex { tree };
    std::vector<MDL_Manager*> views;
    bool started = false, maintaining = false;

    // The acts: the message thread's connection, the last act laid over the tree, the
    // snapshot the tree was built from, and the paths this process changed and has not
    // committed yet (message thread).
    std::unique_ptr<LibraryActs> acts;
    juce::int64 seen = 0, builtFrom = 0;
    std::unordered_set<juce::String> changedPaths;
    bool changeNoticePosted = false;

    // The load of the stored library (its thread guarded by loadLock).
    std::mutex loadLock;
    std::unique_ptr<juce::Thread> loadThread;
    std::atomic<bool> loadPending { false };
    std::atomic<int> loadGeneration { 0 };
    bool saveWhenLoaded = false;
    LegacyTest rebuildWhenLoaded;   // set when a changed watched folder is to be rebuilt after the load
    bool rebuildAfterLoad = false;
    juce::File rebuildFirstPatchFolder;
    juce::Array<juce::File> rebuildFolders;
    juce::String storedFirstPatchPath;
    bool storedFirstPatchRead = false;

    // The background rebuild (see LibraryRebuildAtStart.cpp).
    std::mutex rebuildLock;
    std::unique_ptr<juce::Thread> rebuildThread;
    std::atomic<int> rebuildGeneration { 0 };
    std::atomic<bool> rebuildPending { false };
    LegacyTest backgroundLegacyTest;
    juce::Array<juce::File> backgroundFolders;

    // Refreshes (rebuild) whose library the message thread has not taken in yet.
    std::atomic<int> refreshesUnderWay { 0 };
    // Whether a rescan of this library is under way: the start's rebuild or a Refresh. Its
    // library is put in place before the message thread takes it in, and is taken in with
    // every act after its number, so a newer library met meanwhile (that one, or another
    // process's, which it supersedes) is not read from the file. Message thread.
    bool ownRescanUnderWay() const { return rebuildPending.load() || refreshesUnderWay.load() > 0; }
    // What this process committed (or was about to) while a rescan of its own was under
    // way, oldest first, as copies. Its thread reads the number it begins at some time
    // after it started: an act committed before that is among these, since each is noted
    // before its commit. Guarded by rescanActsLock.
    std::mutex rescanActsLock;
    std::vector<LibraryAct> actsDuringRescan;

    // The check of the entries' files.
    std::mutex fileCheckLock;
    std::unique_ptr<juce::Thread> fileCheckThread;
    std::atomic<int> fileCheckGeneration { 0 };
    std::atomic<bool> fileCheckPending { false };

    // The writer's thread and its one waiting job: the newest copy to write (with its
    // number and snapshot), and whether the others' acts are to be read.
    std::unique_ptr<juce::Thread> writerThread;
    mutable std::mutex writerLock;
    std::condition_variable writerWake;
    juce::ValueTree pendingCopy, pendingRoot;
    juce::int64 pendingSequence = -1, pendingBuiltFrom = 0, pendingReadAfter = -1;
    bool writerBusy = false, writerStopping = false;

    // Every change of the entries counts up the library's version (message thread).
    std::atomic<juce::int64> libraryVersion { 0 };

    // The paths the library file held when this library last read or wrote it.
    mutable std::mutex pathsInFileLock;
    std::unordered_set<juce::String> pathsInFile;

    // Set when the store goes: work under way ends at its next step.
    std::atomic<bool> closing { false };

    std::shared_ptr<LibraryStore*> self;

    JUCE_DECLARE_NON_COPYABLE (LibraryStore)
};
}
