#pragma once

// One library file, several writers: every instance of the instrument (the tracks of a
// DAW in one process, a standalone beside them) keeps the same library file. A write
// from one instance's copy alone would drop whatever another wrote meanwhile (a patch
// it saved, an edit, a delete), so no write is made from a copy alone: it is a three-way
// merge of this library (ours), the file as it is now (theirs), and what the two last
// agreed on (the base).
//
// The base holds, per file path, a fingerprint of the entry both sides held when this
// library last read or wrote the file, and the identity of the file then (device, inode,
// size, time: a write replaces the file by a rename, so an unchanged identity is an
// unchanged file and costs no read). Per path:
//   - a side that still holds what the base says has not touched the entry, so the other
//     side's version wins: an edit is kept, a delete is not undone, a new entry stays;
//   - where both sides changed an entry, ours wins (the newest write), except that a
//     removal never drops an entry the other side changed;
//   - an entry the file lacks although the base holds it is dropped only where it was
//     removed on purpose: its patch file is gone, or a removal mark says an instance
//     removed it (LibraryJournal.h). Missing while its file is there and unmarked, it was
//     lost by a write that did not merge (a file put back from elsewhere, another
//     program), and it is kept.
// What the merge takes from the file that this library lacks (the other side's new,
// changed and removed entries) comes back as foreign changes, which the library applies
// to its live tree on the message thread, so its browser lists them too.
//
// Writers take turns through a lock on the library's folder (flock, so one process
// holding it and ending releases it), and nobody writes without it: a writer waits on its
// own thread for as long as another holds it, so the file it merges with is the file as
// it is when it gets the lock. Only a writer that is stopped (its library closing) gives
// up the wait, and then writes nothing; the records beside the library keep its changes.
//
// Any thread: nothing here touches a live tree; the caller serialises its own calls.

#include "model/CompressedTreeFile.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tessel::upb
{
    // An entry's content as the library file stores it, whatever the order of its
    // properties and the type its values were read as ("selected" is never stored).
    juce::uint64 entryFingerprint (const juce::ValueTree& entry);
    // The same for a library's own properties (its folder summary).
    juce::uint64 rootFingerprint (const juce::ValueTree& library);

    // Which file a path names now: equal identities are the same content.
    struct FileIdentity
    {
        juce::uint64 device = 0, inode = 0;
        juce::int64 size = -1, modifiedNs = 0;

        bool exists() const noexcept { return size >= 0; }
        bool operator== (const FileIdentity& other) const noexcept
        {
            return device == other.device && inode == other.inode && size == other.size && modifiedNs == other.modifiedNs;
        }
        bool operator!= (const FileIdentity& other) const noexcept { return ! operator== (other); }

        // Of the path (no such file: exists() is false).
        static FileIdentity of (const juce::File& file);
    };

    // The file's content and the identity of what was read, within the kind's size; an
    // empty block when there is no regular file to read (the identity then says whether
    // there is a file at all).
    juce::MemoryBlock readLibraryFileContent (const juce::File& file, const TreeLimits& limits, FileIdentity& identity);

    // What this library and the file last agreed on.
    struct LibraryBase
    {
        std::unordered_map<juce::String, juce::uint64> entries;   // path -> fingerprint
        juce::uint64 root = 0;
        FileIdentity file;   // a file that did not exist has exists() false

        // Everything the stored library holds (first entry of a path wins).
        void takeAll (const juce::ValueTree& stored, const FileIdentity& identity);
        const juce::uint64* find (const juce::String& path) const
        {
            const auto found = entries.find (path);
            return found != entries.end() ? &found->second : nullptr;
        }
    };

    // An entry of the file that the library does not hold as the file does.
    struct ForeignChange
    {
        enum class Kind { added, changed, removed };
        Kind kind;
        juce::String path;
        juce::ValueTree entry;      // the file's entry (invalid for a removal)
        juce::uint64 agreed = 0;    // what the library's entry must still be for the change to apply
    };

    struct MergeResult
    {
        // The entries of the file to write, in the library's order with the file's new
        // entries after them: trees of ours or of theirs, shared, not copies.
        std::vector<juce::ValueTree> entries;
        // Those among them the file already held (they go in first when the file is full).
        std::vector<bool> heldByFile;
        // The library's own properties to write, and whether they are the file's.
        juce::ValueTree root;
        bool rootIsTheirs = false;
        std::vector<ForeignChange> foreign;
    };

    // Whether a patch file is there (the merge asks only about entries one side lacks).
    using FileTest = std::function<bool (const juce::String& path)>;
    bool patchFileIsThere (const juce::String& path);

    // Ours (the entries, the properties of `oursRoot`) merged with theirs over the base.
    // `theirs` invalid means the file holds what the base says (it did not change, or it
    // could not be read: a damaged or deleted file takes nothing away). `removedOnPurpose`
    // holds the paths of the removal marks.
    MergeResult mergeLibraries (const std::vector<juce::ValueTree>& ours, const juce::ValueTree& oursRoot,
                                const LibraryBase& base, const juce::ValueTree& theirs,
                                const std::unordered_set<juce::String>& removedOnPurpose = {},
                                const FileTest& fileIsThere = patchFileIsThere);
    MergeResult mergeLibraries (const juce::ValueTree& ours, const juce::ValueTree& oursRoot, const LibraryBase& base,
                                const juce::ValueTree& theirs, const std::unordered_set<juce::String>& removedOnPurpose = {},
                                const FileTest& fileIsThere = patchFileIsThere);

    // Holds the lock writers of one library file take in turn (on the file's folder, made
    // when missing) while it lives. Waits as long as another writer holds it, until
    // `shouldStop` says so; held() tells whether it got the lock.
    class LibraryFileLock
    {
    public:
        explicit LibraryFileLock (const juce::File& libraryFile, std::function<bool()> shouldStop = {});
        ~LibraryFileLock();

        bool held() const noexcept { return locked; }

    private:
        int descriptor = -1;
        bool locked = false;

        JUCE_DECLARE_NON_COPYABLE (LibraryFileLock)
    };
}
