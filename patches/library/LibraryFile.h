#pragma once

// The library file's content. The library is read back with its kind's limits, and a file
// over any of them reads as nothing: the browser would list no patch, and every start
// would scan every folder again. So the library writes only what that reader accepts (see
// FileBudget.h): its entries are flat trees, and one that does not fit is left out of the
// file and named on the standard error stream.

#include "patches/library/FileBudget.h"

#include <functional>
#include <vector>

namespace tessel::upb
{
    // The root property that holds the number of the last act the file includes (see
    // LibraryActs.h); a file without it includes none.
    inline const juce::Identifier actsSequenceProperty { "actsSequence" };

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
    // empty block when there is no regular file to read. Never blocks on a FIFO.
    juce::MemoryBlock readLibraryFileContent (const juce::File& file, const TreeLimits& limits, FileIdentity& identity);

    // From the head of a stored library, without decoding the rest: its root's properties
    // (numbers and texts), and the path of the first entry whose "alpha" is 1 (read as far
    // as that entry). Anything this reader does not expect ends it with nothing.
    juce::NamedValueSet readLibraryRootProperties (const juce::File& file, const TreeLimits& limits);
    juce::String readFirstPatchPath (const juce::MemoryBlock& content, const TreeLimits& limits);

    // Why an entry can never be stored in a library file, or an empty text when it can.
    juce::String libraryEntryProblem (const juce::ValueTree& entry, const TreeLimits& limits);

    // What a library file stores: the root's properties, and a copy of each entry without
    // "selected", in the given order, those that do not fit left out (and named). When the
    // file cannot hold them all, the entries marked in `claimFirst` (those the file held
    // already) take their room first, so a write never drops what is there for what is new.
    // With `shouldStop`, asked now and then, an invalid tree when it said so.
    juce::ValueTree libraryFileTree (const juce::ValueTree& root, const std::vector<juce::ValueTree>& entries,
                                     const std::vector<bool>& claimFirst, const TreeLimits& limits,
                                     const std::function<bool()>& shouldStop = {});

    // The same for a whole live library, in its order.
    juce::ValueTree libraryFileTree (const juce::ValueTree& library, const TreeLimits& limits);
}
