#pragma once

// The patch metadata library: one tree "MD_LIB" with a "Patch" entry per patch file found
// in the patch folders (the patch's metadata, its "path", the tags split into "types0"...
// and "timbres0"..., the macro labels, and at run time "selected"). The browser lists,
// filters and edits patches through this tree; a selection loads the patch.
//
// Threads: everything runs on the message thread except rebuildLibrary and
// importCollectionFile, which run on the progress alert's worker when they are given its
// ScanProgress (and on the calling thread, like everything else, when they are not).
// On the worker neither touches the live tree: the rebuild fills a fresh tree and hands
// it to the message thread, where it replaces the entries and the listeners hear one
// libraryChanged; the import compares against a copy of the entries' names taken there.
// Listeners therefore never run on the worker, and the tree needs no lock. While a
// worker waits for the message thread, that thread's loop must run (the progress alert's
// does); a stop request ends the wait.
//
// At start the stored library is listed at once (loadLibraryAtStart), and whether its
// entries' files are still there is asked on a thread of its own: a full library lists
// some 120,000 files, and the thread that constructs the instrument waits for none of
// them. Entries whose file has gone are dropped when that check has ended.
//
// When the stored library is missing or out of date it is made whole on a thread of its
// own (startRebuildInBackground), so a folder of many files never holds up the
// instrument: the library serves as it was loaded meanwhile, and the fresh one replaces
// it on the message thread when the scan has ended, unless the library changed in the
// meantime (a save, a delete, an edit), which starts the scan again. Only a result the
// message thread took is written to the library file (by the scan's thread, once it has
// been told so), so a file that claims to be whole always is; a file written while the
// scan runs is marked incomplete, and the next start scans again. Any other rebuild, and
// the destructor, stop that thread and wait for it; a stopped scan writes nothing.
//
// Files: the library file is a compressed tree file without "selected", read with the
// library kind's limits; no writer puts in it what that reader refuses (see LibraryFile.h):
// an entry holds only the metadata the browser uses, and one that still cannot go in is
// left out and named on the standard error stream. Other instances (in this process or
// another) write the same file, so every write is merged with what the file holds then
// (LibrarySync.h): what another instance saved, edited or deleted meanwhile is kept as it
// left it, and this library takes those changes in too. A browser that opens takes in
// what others wrote since (adoptChangesFromFile). Writes of the library file are made
// one at a time, the newest library winning. Patch files are XML text. Every write is
// atomic and reports failure. Deleting moves files to the trash; an entry whose file
// could not be trashed stays, and the operation returns false. A collection file holds
// what could be read and stored of the collection; what it leaves out is told to the
// caller, and a collection file with no patch is never written.
//
// Look-ups by path go through an index (EntryPathIndex.h) that follows every change of
// the entries, so they cost the same in a library of any size.

#include "patches/library/EntryPathIndex.h"
#include "patches/library/LibrarySync.h"
#include "patches/library/ScanProgress.h"
#include "model/CompressedTreeFile.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tessel::upb
{
    class MDL_Manager : public juce::ValueTree::Listener
    {
    public:
        class Listener
        {
        public:
            virtual ~Listener() = default;
            // A property of an entry became true (other than "favourite"): a selection.
            virtual void patchSelectionChanged (juce::ValueTree entry) {}
            // An entry was appended by addPatchFile or addEntry.
            virtual void entryAdded (juce::ValueTree entry) {}
            // Entries were removed, or a rebuild replaced them (then the entry is invalid).
            virtual void libraryChanged (juce::ValueTree entry) {}
        };

        // Tells the scan which files are legacy patches (full path in, true for legacy).
        using LegacyTest = std::function<bool (const juce::String& fullPath)>;

        // Results of importCollectionFile.
        enum ImportStatus
        {
            importDone = 0,
            importOtherInstrument = 1,
            importUnreadable = 2,
            importNoUserFolder = 3,
            importCollectionExists = 4,
            importWriteFailed = 6,    // some patches could not be written
            importFolderNotCreated = 7   // the default user folder was missing and could not be made
        };

        // The limits are those of the library file's kind; a test may give smaller ones.
        MDL_Manager (const juce::File& libraryFile, juce::UndoManager* undoManager,
                     const TreeLimits& fileLimits = treeLimits::library);
        ~MDL_Manager() override;

        void addListener (Listener* listener);
        void removeListener (Listener* listener);

        // The library's root tree, shared with whoever holds it.
        juce::ValueTree& getLibraryTree() { return libraryTree; }
        const juce::File& getLibraryFile() const { return libraryFile; }

        // The patch manager's folder list; the library only reads it.
        void setScanFolders (const juce::Array<juce::File>* folders) { scanFolders = folders; }
        const juce::Array<juce::File>* getScanFolders() const { return scanFolders; }

        // A folder whose contents others change (the installed factory patches): a rebuild
        // records a summary of its files in the library, and watchedFolderChanged tells,
        // after loadLibrary, whether the folder differs from that summary now.
        void setWatchedFolder (const juce::File& folder) { watchedFolder = folder; }
        bool watchedFolderChanged() const;

        // The instrument's own user patch folder: an import into it makes it when it is
        // missing (any other destination must exist).
        void setDefaultUserFolder (const juce::File& folder) { defaultUserFolder = folder; }

        // Patterns separated by ";" ("*.xml" unless the owner widens it).
        void setFilePattern (const juce::String& pattern) { filePattern = pattern; }
        const juce::String& getFilePattern() const { return filePattern; }

        // Results of the last rebuild, in scan order (full paths). Unreadable files match
        // the pattern but could not be read as XML (no permission, damaged, too large,
        // hostile, or a folder named like a patch); the scan skips them.
        const std::vector<juce::String>& getInvalidFiles() const { return invalidFiles; }
        const std::vector<juce::String>& getLegacyFiles() const { return legacyFiles; }
        const std::vector<juce::String>& getDuplicateFiles() const { return duplicateFiles; }
        const std::vector<juce::String>& getUnreadableFiles() const { return unreadableFiles; }
        // "N patch file(s) could not be read..." for a scan that skipped files; empty when
        // it skipped none.
        static juce::String describeUnreadableFiles (size_t count);

        // At start, when the library must be rebuilt: first, when the library at hand has
        // no entry with "alpha" 1, the entries of `firstPatchFolder` (the factory bank,
        // where the first patch lies) are added at once; then the whole library is
        // rebuilt in the background (see the note at the top). Message thread.
        void startRebuildInBackground (const LegacyTest& isLegacy, const juce::File& firstPatchFolder = {});
        // True from the start of a background rebuild until its result has replaced the
        // library and the library file (or it was stopped). Any thread.
        bool isRebuildingInBackground() const { return rebuildPending.load() || rebuildWriting.load(); }
        // Asks the background work of the start (the rebuild, the check of the entries'
        // files) to stop and waits for its threads. Any thread.
        void stopRebuildInBackground();

        // Writes the library file (entries without "selected"), merged with what other
        // instances wrote to it meanwhile; false when it failed.
        virtual bool saveLibrary();

        // Takes in what other instances wrote to the library file since this library last
        // read or wrote it (their new, changed and removed entries); the listeners hear
        // libraryChanged when anything changed. Nothing is read when the file is as this
        // library left it. Message thread.
        void adoptChangesFromFile();

        // Replaces the entries with the library file's, drops entries whose file is gone,
        // keeps one entry per file (read again from the file when the stored library
        // listed it twice) and, when anything was dropped, saves once.
        virtual void loadLibrary();

        // The same for a start: the entries are listed at once, and their files are checked
        // on a thread of its own; those whose file is gone are dropped on the message thread
        // when the check has ended (the library is then saved once and the listeners hear
        // libraryChanged). Message thread.
        void loadLibraryAtStart();
        // True from loadLibraryAtStart until its check of the files has ended or was
        // superseded (by a load or a rebuild). Any thread.
        bool isCheckingFiles() const { return fileCheckPending.load(); }

        // Rebuilds the library from every file of the scan folders that matches the file
        // pattern, then saves it. `files` is the caller's working list (it ends holding
        // the last folder's listing). With progress, a stop request ends the scan early;
        // what was found is kept and saved. Returns whether the library file was written.
        virtual bool rebuildLibrary (ScanProgress* progress, juce::Array<juce::File>& files, const LegacyTest& isLegacy);

        // Adds the entry of one patch file and selects it (so the owner loads it).
        // Returns false when the file is not a readable patch with metadata, or when its
        // entry cannot go in the library file (it is named on the standard error stream):
        // then the library is as it was. `libraryIsFull`, when given, tells whether the
        // entry was refused only because the library file holds no more entries.
        virtual bool addPatchFile (const juce::String& path, bool* libraryIsFull = nullptr);

        // Marks the entry with the path "selected" (one undo transaction); with notify the
        // library's listeners hear patchSelectionChanged. An unknown path changes nothing.
        virtual void setSelected (const juce::String& path, bool notify);

        // Removes the entries of the paths whose files exist, moving the files to the trash
        // when asked. Returns false when a file could not be trashed (its entry stays).
        virtual bool removePatches (const juce::StringArray& paths, bool notify, bool moveToTrash);
        bool removePatchEntry (const juce::String& path, bool notify, bool moveToTrash);
        bool removeCollection (const juce::String& collectionName);

        // Writes the valid, new patches of a collection file into the second scan folder
        // (made first when it is the default user folder). The counts are incremented; the
        // result is an ImportStatus. A refusal for what the file says gives, when asked,
        // the instrument it names (importOtherInstrument) or its collection's name
        // (importCollectionExists).
        virtual int importCollectionFile (ScanProgress* progress, const juce::File& collectionFile,
                                          int& imported, int& invalid, int& duplicates,
                                          juce::String* refusedFor = nullptr);

        // What writeCollectionFile did: the patches the file holds, those it left out (in
        // export order) and whether the file was written. A collection with no patch to
        // hold is never written, so a file already at the destination stays as it was;
        // `written` is false then, as it is when the write failed.
        struct CollectionExport
        {
            enum class Reason
            {
                unreadable,   // the file could not be read as a patch
                refused,      // the patch is more than any collection file may hold
                full          // the collection file held no more
            };
            struct LeftOut
            {
                juce::String name;   // the patch's name in the library, else its file's name
                juce::String path;
                Reason reason;
                juce::String problem;   // why it was refused, as the error stream says it
            };

            int exported = 0;
            std::vector<LeftOut> leftOut;
            bool written = false;
        };

        // Export: gather the saved entries of a collection, then write the collection file.
        void collectCollectionFiles (const juce::String& collectionName);
        const std::vector<juce::String>& getExportFiles() const { return exportFiles; }
        virtual CollectionExport writeCollectionFile (const juce::File& destination);

        // First entry whose "name" and "collection" equal the metadata's, or invalid.
        juce::ValueTree findEntry (const juce::ValueTree& metadata) const;
        // First entry whose "path" is the path (an empty path matches nothing).
        juce::ValueTree findEntryByPath (const juce::String& path) const;

        // Appends an entry; one that cannot go in the library file is refused (named on the
        // standard error stream) and false returned.
        bool addEntry (juce::ValueTree entry);

        // Moves every file of the invalid list to the trash when answer > 0; the list stays.
        // Returns false when a file could not be trashed.
        bool trashInvalidPatches (int answer);

        // Patch files.
        bool writePatchFile (const juce::ValueTree& patch, const juce::File& file) const;
        std::unique_ptr<juce::XmlElement> readPatchFile (const juce::File& file) const;
        // The file a patch name is stored under in a folder (empty file for an unsafe name).
        static juce::File getPatchFileFor (const juce::File& folder, const juce::String& name);

        // False for a name holding \ / : * ? " < > |, for "." and "..", and for a name that
        // starts with "~"; the empty name is valid.
        static bool isValidFileName (const juce::String& text);
        static bool isOwnInstrument (const juce::ValueTree& metadata);

        // A library entry built from a patch tree and the path of its file: the metadata
        // properties a patch file defines (others, and child trees, stay in the file), the
        // path, the tags and the macro labels.
        static juce::ValueTree readMetadataFromPatch (const juce::ValueTree& patch, const juce::String& path);
        // Tags after this many positions of one list stay in the patch file only.
        static constexpr int maxTagsPerList = 64;
        // Replaces a comma list by "name0", "name1"... (at most maxTagsPerList positions)
        // and removes "name".
        static void splitTagList (juce::ValueTree& entry, const juce::String& text, const juce::Identifier& name);
        // True when the patch lacks a required child or metadata property, has an empty
        // "collection", or (for a non-empty file) the file is not there.
        static bool isPatchInvalid (const juce::ValueTree& patch, const juce::File& file);

        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
        void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
        void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
        void valueTreeRedirected (juce::ValueTree& tree) override;

    private:
        struct ScanResult;
        juce::Array<juce::File> existingScanFolders() const;
        ScanResult scan (ScanProgress* progress, const juce::Array<juce::File>& folders, const juce::String& pattern,
                         juce::Array<juce::File>& files, const LegacyTest& isLegacy,
                         bool stopWithinListings = false) const;
        struct PatchListing
        {
            juce::Array<juce::File> files, namedLikePatches;   // namedLikePatches: folders
        };
        static PatchListing listPatchFiles (const juce::File& folder, const juce::String& pattern, ScanProgress* progress);
        // The entry a scan makes for a patch file of this instrument that passes its
        // checks; the invalid tree for any other file, and for one the library file
        // cannot hold (named on the standard error stream).
        juce::ValueTree readEntryFromFile (const juce::File& file) const;
        // Whether an entry may join the live library; names the file when not.
        bool entryFitsLibrary (const juce::ValueTree& entry) const;
        // Writes the entries of `ours` (and the properties of `oursRoot`) merged with the
        // file as it is now, at a version of the library (see libraryVersion); an older
        // version than one already written is not written. What the file held that the
        // library lacks comes back, for applyForeignChanges. Any thread.
        struct WriteOutcome
        {
            bool written = false;
            std::vector<ForeignChange> foreign;
            juce::ValueTree foreignRoot;   // the file's own properties, when they are to be taken
        };
        WriteOutcome writeMerged (const juce::ValueTree& ours, const juce::ValueTree& oursRoot, juce::int64 version,
                                  const std::function<bool()>& shouldStop = {});
        // Takes what another instance wrote into the live tree, where the library still
        // holds what it agreed on with the file. Message thread.
        void applyForeignChanges (const WriteOutcome& outcome, bool notify);
        // Removes every entry whose file is at the path.
        void removeEntriesByPath (const juce::String& path);
        // Replaces the entries with the library file's, without asking about their files:
        // only entries without an absolute path are dropped, and one file listed twice
        // keeps one entry (read again from the file). Returns how many were dropped.
        int loadStoredEntries();
        // The check of the entries' files (LibraryFileCheck.cpp).
        std::vector<juce::String> pathsOfEntries() const;
        static std::vector<juce::String> missingFiles (const std::vector<juce::String>& paths, ScanProgress* progress);
        int dropEntriesOfMissingFiles (const std::vector<juce::String>& candidates);
        void finishFileCheck (int generation, int removedBefore, const std::vector<juce::String>& missing);
        void stopFileCheck();
        void install (ScanResult& result);
        // Makes the library file written from the tree count as not up to date.
        static void markIncomplete (juce::ValueTree& tree);
        // Takes the start's scan result when it is still current; returns the library's
        // version it then stands for, or -1 when it was not taken.
        juce::int64 applyBackgroundRebuild (int generation, ScanResult& result);
        void noteChangeDuringRebuild();
        bool runOnMessageThread (std::function<void (MDL_Manager&)> job, ScanProgress* progress);

        juce::UndoManager* undoManager;
        const TreeLimits fileLimits;
        const juce::Array<juce::File>* scanFolders = nullptr;
        juce::String filePattern;
        juce::File watchedFolder;
        juce::File defaultUserFolder;
        juce::ValueTree libraryTree;
        EntryPathIndex pathIndex { libraryTree };
        juce::ListenerList<Listener> listeners;
        juce::File libraryFile;
        std::vector<juce::String> invalidFiles, legacyFiles, duplicateFiles, unreadableFiles;
        std::vector<juce::String> exportFiles;

        // The background rebuild: its thread (guarded by the lock), the number of the
        // latest one (a result of an older one is dropped), whether one is under way (its
        // result not taken yet), whether its thread still writes the file of a result
        // taken, and whether the library changed since it started (message thread).
        std::mutex rebuildLock;
        std::unique_ptr<juce::Thread> rebuildThread;
        std::atomic<int> rebuildGeneration { 0 };
        std::atomic<bool> rebuildPending { false }, rebuildWriting { false };
        bool rebuildStale = false;
        LegacyTest backgroundLegacyTest;

        // The start's check of the entries' files: its thread (guarded by the lock), the
        // number of the latest (an older one's result is dropped), and whether it runs.
        std::mutex fileCheckLock;
        std::unique_ptr<juce::Thread> fileCheckThread;
        std::atomic<int> fileCheckGeneration { 0 };
        std::atomic<bool> fileCheckPending { false };

        // Every change of the entries (a selection aside) counts up the library's version,
        // on the message thread. Writes of the library file take the lock in turn, and one
        // standing for an older version than the last written is dropped.
        std::atomic<juce::int64> libraryVersion { 0 };
        std::mutex fileWriteLock;
        juce::int64 writtenVersion = -1;
        // What the library and its file last agreed on (guarded by fileWriteLock).
        LibraryBase base;

        // Work posted from a worker finds the library through this; it is cleared when the
        // library goes away, so late work does nothing.
        std::shared_ptr<MDL_Manager*> self;

        JUCE_DECLARE_NON_COPYABLE (MDL_Manager)
    };
}
