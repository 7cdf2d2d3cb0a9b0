#pragma once

// The patch library of one library file, once per process: the instances in a process
// (a DAW's tracks) share it, each through its own MDL_Manager, so a full library is read,
// decoded and held once, and a second instance costs next to nothing. What is per
// instance stays with the MDL_Manager: its selection (with its undo), its listeners, its
// folders and its export. What changes the entries, every instance hears (entryAdded,
// libraryChanged).
//
// Threads. The tree belongs to the message thread (a host may build an instance on a
// thread of its own under the message manager's lock). What reads or writes the library
// file, or asks the file system about many files, runs on threads of the store's own,
// and hands its result to the message thread:
//   - the load of a stored library (the thread that builds the instrument never waits
//     for it; the first patch is found in the file without decoding the rest);
//   - the check of the entries' files after a load, which drops those whose file is gone;
//   - the rebuild when the library file is missing or out of date (LibraryRebuildAtStart);
//   - every save made in the background, and every reading of what other instances
//     wrote (LibraryWriter.cpp): the message thread hands the writer a copy.
// Each is asked to stop and is waited for before the store goes (the load and the scan
// stop within moments, and a write waiting for another writer gives up). Work posted to
// the message thread finds the store through a token that the destructor clears.
//
// Files: see MDL_Manager.h and LibrarySync.h. Every write is merged with the file as it
// is then. Every change of the entries that an instance makes is first written beside
// the library, small and at once, as a record (LibraryJournal.h): a save has its record
// when it returns. So a close writes no more than the record of what is pending: the
// library file is written by the next write of any instance, or at the next start, which
// fold the records in.

#include "patches/library/EntryPathIndex.h"
#include "patches/library/LibraryJournal.h"
#include "patches/library/LibrarySync.h"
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

    // True while the store itself changes entries (a load, a rebuild taken in, what
    // another instance wrote taken in): nobody's edit, and so nobody's selection.
    bool isMaintaining() const noexcept { return maintaining; }

    // The results of the last rebuild (see MDL_Manager).
    std::vector<juce::String> invalidFiles, legacyFiles, duplicateFiles, unreadableFiles, leftOutFiles;

    // A save the library file had no room for: the next scan takes it before any other
    // file, so room made later goes to the musician's own saves first. Its record keeps
    // it so after a restart too; it is forgotten once listed. Message thread.
    void noteSaveNotListed (const juce::ValueTree& entry);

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
    // Saves: now, on the calling thread (false when the write failed), or in the
    // background (the newest copy winning), after the record of the changes made since
    // the last one. Message thread.
    bool saveNow();
    void saveInBackground();
    // Writes the record of the changes of the entries not recorded yet (LibraryJournal.h);
    // false when it could not be written. Message thread.
    bool recordPendingChanges();
    // The same for every library of this process: a program that quits calls it before
    // its teardown may be cut short.
    static void recordPendingChangesOfAll();
    // Counts up with every change of the entries (or the folder summary). Message thread.
    juce::int64 getVersion() const noexcept { return libraryVersion.load(); }
    // True while a background save waits or is being written. Any thread.
    bool isWriting() const;
    // The records beside the library that it has not taken in or written yet. Any thread.
    std::vector<juce::String> pendingRecordNames() const;
    // Takes in what other instances wrote since this library last read or wrote the file:
    // read on the writer's thread and taken in on the message thread, or at once.
    void adoptChangesFromFile();
    void adoptChangesFromFileNow();

    //==============================================================================
    // Rebuilds and loads.
    bool rebuild (ScanProgress* progress, const juce::Array<juce::File>& folders, juce::Array<juce::File>& files,
                  const LegacyTest& isLegacy);
    void startRebuildInBackground (const LegacyTest& isLegacy, const juce::File& firstPatchFolder,
                                   const juce::Array<juce::File>& folders);
    bool isRebuildingInBackground() const { return rebuildPending.load() || rebuildWriting.load(); }
    // Stops the load, the check and the rebuild, and waits for them. Any thread.
    void stopBackgroundWork();

    // Replaces the entries with the file's, at once; drops those without a file path and
    // keeps one per file. Returns how many were dropped.
    int loadStoredEntries();
    // Drops the entries whose file is gone: asked now, or on a thread of its own (the
    // library is then saved once, and the views hear libraryChanged when any went).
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
                     const std::unordered_set<juce::String>* listedBefore = nullptr) const;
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

    struct WriteOutcome
    {
        bool written = false;
        std::vector<ForeignChange> foreign;
        juce::ValueTree foreignRoot;
    };
    // The records read for a write: what they add to this library's copy, and the paths
    // their removal marks name.
    struct RecordsForWrite
    {
        std::vector<LibraryRecord> records;
        std::unordered_set<juce::String> removedOnPurpose;
        std::vector<ForeignChange> taken;   // entries of records this copy did not hold
    };
    RecordsForWrite foldRecordsInto (std::vector<juce::ValueTree>& ours) const;
    void settleRecords (const RecordsForWrite& read, const juce::ValueTree& written);
    // Takes the records this library has not taken in yet into the live tree (message
    // thread); returns how many entries changed.
    int takeInRecords (const std::vector<LibraryRecord>& records);
    std::vector<LibraryRecord> untakenRecords() const;
    WriteOutcome writeMerged (const juce::ValueTree& ours, const juce::ValueTree& oursRoot, juce::int64 version,
                              const std::function<bool()>& shouldStop = {});
    void applyForeignChanges (const WriteOutcome& outcome, bool notify);
    void postForeignChanges (std::shared_ptr<WriteOutcome> outcome);
    // What was read of the file on the writer's thread, compared with the base then.
    void applyChangesRead (const std::vector<ForeignChange>& changes, const juce::ValueTree& root,
                           const FileIdentity& readFrom, const FileIdentity& identity);
    std::vector<ForeignChange> changesSinceBase (const juce::ValueTree& theirs, juce::ValueTree& rootToTake,
                                                 const std::vector<LibraryRecord>& records) const;
    void takeInRecordsAndSave (const std::vector<LibraryRecord>& records);
    juce::ValueTree rootForWriting() const;

    // What the load's thread hands over: the stored tree, what the library and the file
    // agree on, and the paths the file lists twice.
    struct Loaded
    {
        juce::ValueTree stored;
        FileIdentity identity;
        LibraryBase base;
        std::vector<juce::String> pathsHeldTwice;
        std::vector<LibraryRecord> records;
    };
    void startLoad();
    void installLoaded (Loaded& loaded);
    void install (ScanResult& result);
    juce::int64 applyBackgroundRebuild (int generation, ScanResult& result);
    void finishFileCheck (int generation, int removedBefore, const std::vector<juce::String>& missing);
    std::vector<juce::String> pathsOfEntries() const;
    static std::vector<juce::String> missingFiles (const std::vector<juce::String>& paths, ScanProgress* progress);
    int dropEntriesOfMissingFiles (const std::vector<juce::String>& candidates);
    void stopLoad();
    void stopFileCheck();
    void noteChangeDuringRebuild();
    static void markIncomplete (juce::ValueTree& root);
    bool runOnMessageThread (std::function<void (LibraryStore&)> job, ScanProgress* progress);

    std::vector<juce::String> savesNotListed() const;
    void takeScanLists (ScanResult& result);

    void startWriter();
    void writerLoop (juce::Thread& thread);
    void stopWriter();

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;

    const juce::File file;
    const TreeLimits limits;
    const std::unique_ptr<LibraryJournal> journal;   // none without a file
    juce::ValueTree tree;
    EntryPathIndex pathIndex { tree };
    std::vector<MDL_Manager*> views;
    bool started = false, maintaining = false;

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
    std::atomic<bool> rebuildPending { false }, rebuildWriting { false };
    bool rebuildStale = false;
    LegacyTest backgroundLegacyTest;
    juce::Array<juce::File> backgroundFolders;

    // The check of the entries' files.
    std::mutex fileCheckLock;
    std::unique_ptr<juce::Thread> fileCheckThread;
    std::atomic<int> fileCheckGeneration { 0 };
    std::atomic<bool> fileCheckPending { false };

    // The writer's thread and its one waiting job: the newest copy to write, and whether
    // the file is to be read for what others wrote.
    std::unique_ptr<juce::Thread> writerThread;
    mutable std::mutex writerLock;
    std::condition_variable writerWake;
    juce::ValueTree pendingCopy, pendingRoot;
    juce::int64 pendingVersion = -1;
    bool pendingRead = false, writerBusy = false, writerStopping = false;

    // Every change of the entries counts up the library's version (message thread).
    // Writes take the lock in turn; one standing for an older version than the last
    // written is dropped.
    std::atomic<juce::int64> libraryVersion { 0 };
    std::mutex fileWriteLock;
    juce::int64 writtenVersion = -1;
    LibraryBase base;   // what the library and its file last agreed on (fileWriteLock)

    // Saves not listed for want of room, oldest first (any thread reads them for a scan).
    mutable std::mutex unlistedLock;
    std::vector<juce::String> unlistedSaves;

    // The entries changed since the last record (message thread), and the records this
    // library has taken in or written itself (any thread, under recordsLock).
    std::unordered_set<juce::String> changedSinceRecord;
    mutable std::mutex recordsLock;
    std::unordered_set<juce::String> takenRecords;
    // Set when the store goes: a write waiting for another writer gives up.
    std::atomic<bool> closing { false };

    std::shared_ptr<LibraryStore*> self;

    JUCE_DECLARE_NON_COPYABLE (LibraryStore)
};
}
