#pragma once

// The patch metadata library: one tree "MD_LIB" with a "Patch" entry per patch file found
// in the patch folders (the patch's metadata, its "path", the tags split into "types0"...
// and "timbres0"..., the macro labels). The browser lists, filters and edits patches
// through this tree; a selection loads the patch.
//
// One library per library file per process (LibraryStore.h): every instance's
// MDL_Manager shows the same entries, and a change of the entries reaches every
// instance's listeners. What is this instance's alone is its selection (the patch it
// loaded, kept as a path and undone through its undo manager), the listeners that hear
// it, its folders to scan and its export. A property of an entry that turns true counts
// as a selection of that entry for the instance that changed it (an edit made within a
// LocalEdit, or any edit when one instance alone shows the library), never for another.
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
// At start (startAtStart) the stored library is read on a thread of its own: a full
// library is some 120,000 entries, and the thread that constructs the instrument waits
// for none of them; the first patch is found in the file at once. Whether the entries'
// files are still there is asked on a thread of its own afterwards, and entries whose file
// has gone are dropped when that check has ended. When the stored library is missing or
// out of date it is made whole on a thread of its own (startRebuildInBackground), so a
// folder of many files never holds up the instrument: the library serves as it was
// meanwhile, and the fresh one replaces it on the message thread when the scan has ended,
// with every act made meanwhile (a save, a delete, an edit) laid over it. The scan's
// result is written to the library file as soon as it has ended, whether or not its
// instance is still there; a scan that a close stops keeps what it found in a file marked
// incomplete (as is a file written while the scan runs), which the next start lists at
// once and scans again.
//
// Files: the library file is a compressed tree file, read with the library kind's
// limits; no writer puts in it what that reader refuses (see LibraryFile.h): an entry
// holds only the metadata the browser uses, and one that still cannot go in is left out
// and named on the standard error stream. Other instances (in this process or another)
// share it through their acts (LibraryActs.h): every save, edit, delete and rename is
// committed as an act before the operation returns, and each instance takes in the
// others' acts, so what another instance did is kept as it left it and never guessed. A
// browser that opens takes in the acts made since (takeInOthersActs). The library file is
// written in the background, by whichever instance writes, never older over newer. Patch
// files are XML text. Every write is atomic and reports failure; an act that cannot be
// committed is told to the listeners (changeNotRecorded).
// Deleting moves files to the trash; an entry whose file could not be trashed stays, and
// the operation returns false. A collection file holds what could be read and stored of
// the collection; what it leaves out is told to the caller, and a collection file with
// no patch is never written.
//
// Look-ups by path go through an index (EntryPathIndex.h) that follows every change of
// the entries, so they cost the same in a library of any size.

#include "patches/library/LibraryStore.h"
#include "patches/patchfile/PatchIds.h"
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
            // A change this instance made could not be recorded for the other instances and
            // the next start (the reason says why: a full disk, a folder that cannot be
            // written). The change shows here until the instrument closes, and no longer.
            virtual void changeNotRecorded (juce::String reason) {}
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

        // The library of the file in this process (see LibraryStore.h). The limits are
        // those of the library file's kind; a test may give smaller ones.
        MDL_Manager (const juce::File& libraryFile, juce::UndoManager* undoManager,
                     const TreeLimits& fileLimits = treeLimits::library);
        ~MDL_Manager() override;

        void addListener (Listener* listener);
        void removeListener (Listener* listener);

        // The library's root tree, shared with every instance of this process.
        juce::ValueTree& getLibraryTree() { return store->getTree(); }
        const juce::File& getLibraryFile() const { return store->getFile(); }

        // The patch manager's folder list; the library only reads it.
        void setScanFolders (const juce::Array<juce::File>* folders) { scanFolders = folders; }
        const juce::Array<juce::File>* getScanFolders() const { return scanFolders; }

        // A folder whose contents others change (the installed factory patches): a rebuild
        // records a summary of its files in the library, and watchedFolderChanged tells,
        // after loadLibrary, whether the folder differs from that summary now.
        void setWatchedFolder (const juce::File& folder) { store->watchedFolder = folder; }
        bool watchedFolderChanged() const { return store->watchedFolderChanged(); }

        // The instrument's own user patch folder: an import into it makes it when it is
        // missing (any other destination must exist).
        void setDefaultUserFolder (const juce::File& folder) { store->defaultUserFolder = folder; }

        // Patterns separated by ";" ("*.xml" unless the owner widens it).
        void setFilePattern (const juce::String& pattern) { store->filePattern = pattern; }
        const juce::String& getFilePattern() const { return store->filePattern; }

        // Results of the last rebuild, in scan order (full paths). Unreadable files match
        // the pattern but could not be read as XML (no permission, damaged, too large,
        // hostile, or a folder named like a patch); the scan skips them.
        const std::vector<juce::String>& getInvalidFiles() const { return store->invalidFiles; }
        const std::vector<juce::String>& getLegacyFiles() const { return store->legacyFiles; }
        const std::vector<juce::String>& getDuplicateFiles() const { return store->duplicateFiles; }
        const std::vector<juce::String>& getUnreadableFiles() const { return store->unreadableFiles; }
        // The files the library file had no room for, in the order the scan took them.
        const std::vector<juce::String>& getLeftOutFiles() const { return store->leftOutFiles; }
        // "N patch file(s) could not be read..." for a scan that skipped files; empty when
        // it skipped none.
        static juce::String describeUnreadableFiles (size_t count);

        // The start of an instance: the first instance of the process reads the stored
        // library in the background, or, without one (or when the watched folder changed),
        // rebuilds it in the background after taking the entries of `firstPatchFolder` (the
        // factory bank, where the first patch lies) at once. Later instances find it
        // started. Message thread.
        void startAtStart (const LegacyTest& isLegacy, const juce::File& firstPatchFolder);
        // True while the stored library is being read. Any thread.
        bool isLoading() const { return store->isLoading(); }
        // The path of the entry whose "alpha" is 1 (the first patch), also while the
        // library is read; empty when there is none.
        juce::String firstPatchPath() { return store->firstPatchPath(); }

        // At start, when the library must be rebuilt: first, when the library at hand has
        // no entry with "alpha" 1, the entries of `firstPatchFolder` (the factory bank,
        // where the first patch lies) are added at once; then the whole library is
        // rebuilt in the background (see the note at the top). Message thread.
        void startRebuildInBackground (const LegacyTest& isLegacy, const juce::File& firstPatchFolder = {});
        // True from the start of a background rebuild until its result has replaced the
        // library and the library file (or it was stopped). Any thread.
        bool isRebuildingInBackground() const { return store->isRebuildingInBackground(); }
        // Asks the background work of the start (the load, the rebuild, the check of the
        // entries' files) to stop and waits for its threads, unless another instance
        // still shows the library. Any thread.
        void stopRebuildInBackground();

        // Commits this instance's changes as acts, then writes the library file; false
        // when the file could not be written. A change that could not be recorded is told
        // to the listeners (changeNotRecorded).
        virtual bool saveLibrary();
        // The same with the file written on the library's writer thread, from a copy taken
        // now: the message thread does not wait for the file. Message thread.
        void saveLibraryInBackground();
        // True while a save in the background waits or is written. Any thread.
        bool isWriting() const { return store->isWriting(); }
        // Counts up with every change of the library's entries, in any instance.
        juce::int64 getVersion() const noexcept { return store->getVersion(); }

        // Takes in the acts other instances made since this library last took any in
        // (their saves, edits, deletes and renames): read on the writer's thread, and the
        // listeners hear libraryChanged when anything changed. Message thread.
        void takeInOthersActs() { store->takeInOthersActs(); }
        // The same at once, on the calling thread.
        void takeInOthersActsNow() { store->takeInOthersActsNow(); }

        // What the library set aside since this was last asked (changes it could not read),
        // as sentences for the musician; each is said once, in one instance. Any thread.
        static juce::StringArray takeNotices() { return LibraryActs::takeNotices(); }

        // Replaces the entries with the library file's, drops entries whose file is gone,
        // keeps one entry per file (read again from the file when the stored library
        // listed it twice) and, when anything was dropped, saves once.
        virtual void loadLibrary();

        // Drops the entries whose file is gone, asked on a thread of its own; the library
        // is then saved once, and the listeners hear libraryChanged when any went.
        void checkFilesInBackground() { store->checkFilesInBackground(); }
        // True while the stored library is read, and until the check of its files has
        // ended or was superseded (by a load or a rebuild). Any thread.
        bool isCheckingFiles() const { return store->isCheckingFiles(); }

        // Rebuilds the library from every file of the scan folders that matches the file
        // pattern, then saves it. `files` is the caller's working list (it ends holding
        // the last folder's listing). With progress, a stop request ends the scan early;
        // what was found is kept and saved. Returns whether the library file was written.
        virtual bool rebuildLibrary (ScanProgress* progress, juce::Array<juce::File>& files, const LegacyTest& isLegacy);

        // Adds the entry of one patch file and selects it (so the owner loads it): its act
        // is committed first, then the entry listed. Returns false when the file is not a
        // readable patch with metadata, when its entry cannot go in the library file (it
        // is named on the standard error stream), or when its act could not be committed:
        // then the library is as it was. `libraryIsFull`, when given, tells whether the
        // entry was left out only because the library file holds no more entries (its act
        // then waits for room); `notRecordedBecause` the reason the act failed.
        virtual bool addPatchFile (const juce::String& path, bool* libraryIsFull = nullptr,
                                   juce::String* notRecordedBecause = nullptr);

        // The two steps of addPatchFile, for a save that must be safe before anything else
        // it does: the act (read from the file, committed before this returns), then the
        // listing and the selection.
        struct RecordedSave
        {
            juce::ValueTree entry;    // invalid when the file gave no entry the library can hold
            bool fits = false;        // false: the library file holds no more; the act waits
            juce::String failure;     // why the act could not be committed; empty when it was
            bool recorded() const { return entry.isValid() && failure.isEmpty(); }
        };
        RecordedSave recordPatchFile (const juce::String& path);
        // Before a save writes its file: commits a pending act of the path, so that a
        // program that ends between the file and its act still lists the file at the next
        // start (the pending act takes its entry from the file). Returns why it could not
        // be committed, or an empty text.
        juce::String beginSave (const juce::String& path, const juce::ValueTree& patch);
        bool listRecordedSave (const RecordedSave& recorded);

        // Selects the entry with the path for this instance (a new undo transaction, whose
        // undo selects the previous entry again and tells so, as its redo tells the
        // selection again, each once the undo manager has finished); with notify this
        // instance's listeners hear patchSelectionChanged. An unknown path changes nothing,
        // except while the stored library is read: then the selection stands for the
        // entry to come.
        virtual void setSelected (const juce::String& path, bool notify);
        // True while a selection that an undo or a redo brought back loads its patch:
        // that load records nothing of its own.
        bool isReplayingSelection() const noexcept { return replaying; }
        // This instance's selection: the path of the entry it selected, or empty.
        const juce::String& getSelectedPath() const noexcept { return selectedPath; }
        bool isSelected (const juce::ValueTree& entry) const;
        // Whether what a listener heard as patchSelectionChanged is this instance's
        // selection (not an edit that reads as one): the selected entry, or an entry
        // handed in marked "selected" (the browser's first view of the current patch).
        static bool isSelection (const MDL_Manager* library, const juce::ValueTree& entry)
        {
            return static_cast<bool> (entry[ids::selected]) || (library != nullptr && library->isSelected (entry));
        }

        // Edits of entries made while one lives are this instance's own (see the top).
        class LocalEdit
        {
        public:
            explicit LocalEdit (MDL_Manager& libraryToUse) : library (libraryToUse) { ++library.localEdits; }
            ~LocalEdit() { --library.localEdits; }

        private:
            MDL_Manager& library;
            JUCE_DECLARE_NON_COPYABLE (LocalEdit)
        };

        // Removes the entries of the paths whose files exist, moving the files to the trash
        // when asked. Returns false when a file could not be trashed (its entry stays).
        // With notify every instance's listeners hear libraryChanged, and the library file
        // is saved in the background.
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
            bool stopped = false;   // asked to stop: nothing was written
        };

        // Export: gather the saved entries of a collection (message thread), then write the
        // collection file.
        void collectCollectionFiles (const juce::String& collectionName);
        const std::vector<juce::String>& getExportFiles() const { return exportFiles; }
        virtual CollectionExport writeCollectionFile (const juce::File& destination);
        // A patch file to export and its name in the library.
        struct ExportItem
        {
            juce::String path, name;
        };
        const std::vector<ExportItem>& getExportItems() const { return exportItems; }
        // The same for a list of the gathered patches, on any thread (it reads only their
        // files): with progress, each patch's read is one step, and a stop request ends
        // the export without writing anything.
        static CollectionExport writeCollectionFile (const juce::File& destination, const std::vector<ExportItem>& items,
                                                     ScanProgress* progress);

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

        // What the library tells every instance (LibraryStore).
        void tellEntryAdded (const juce::ValueTree& entry);
        void tellLibraryChanged (const juce::ValueTree& entry);
        void tellChangeNotRecorded (const juce::String& reason);

        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    private:
        friend class LocalEdit;
        class SelectionChange;

        // Selects the path now; with notify the listeners hear it.
        void applySelection (const juce::String& path, bool notify);
        void replaySelection (const juce::String& path);
        bool runOnMessageThread (std::function<void (MDL_Manager&)> job, ScanProgress* progress);

        std::shared_ptr<LibraryStore> store;
        juce::UndoManager* undoManager;
        const juce::Array<juce::File>* scanFolders = nullptr;
        juce::ListenerList<Listener> listeners;
        std::vector<juce::String> exportFiles;
        std::vector<ExportItem> exportItems;
        juce::String selectedPath;
        int localEdits = 0;
        bool replaying = false;

        // Work posted from a worker, and undo steps, find the library through this; it is
        // cleared when the library goes away, so late work does nothing.
        std::shared_ptr<MDL_Manager*> self;

        JUCE_DECLARE_NON_COPYABLE (MDL_Manager)
    };
}
