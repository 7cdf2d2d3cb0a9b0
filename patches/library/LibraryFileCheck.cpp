// Whether the stored entries' files are still there (see LibraryStore.h).
//
// A full library lists some 120,000 files. Asking the file system about each is a disk
// read per entry on a cold cache, and far more on a network home, so a start does not
// wait for it: the entries are listed at once, and a thread of its own looks the copied
// paths up, one look-up each. It posts those that named no file; the message thread asks
// again about those few (a save may have written one meanwhile), drops their entries (each
// an act of this library, which gives way to any act on the path it has not taken in yet:
// another instance's save of that file), saves the library once and tells the listeners. A newer load or any rebuild supersedes
// the check: it stops the thread, and a result already on its way is dropped.

#include "patches/library/LibraryStore.h"
#include "patches/library/LibraryThread.h"
#include "patches/patchfile/PatchIds.h"
#include "patches/patchfile/PatchTree.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <unordered_set>

#include <sys/stat.h>

namespace tessel::upb
{
namespace
{
    // Whether a stored path names a file (anything but a folder), in one look-up.
    bool namesFile (const juce::String& path)
    {
        const auto file = fileFromPath (path);
        struct stat info {};
        return file != juce::File() && ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && ! S_ISDIR (info.st_mode);
    }

    constexpr size_t pathsBetweenStopChecks = 256;
}

std::vector<juce::String> LibraryStore::pathsOfEntries() const
{
    std::vector<juce::String> paths;
    paths.reserve (static_cast<size_t> (tree.getNumChildren()));
    for (const auto& entry : tree)
        paths.push_back (entry[ids::path].toString());
    return paths;
}

std::vector<juce::String> LibraryStore::missingFiles (const std::vector<juce::String>& paths, ScanProgress* progress)
{
    std::vector<juce::String> missing;
    for (size_t i = 0; i < paths.size(); ++i)
    {
        if (progress != nullptr && i % pathsBetweenStopChecks == 0 && progress->shouldStop())
            return {};
        if (! namesFile (paths[i]))
            missing.push_back (paths[i]);
    }
    return missing;
}

int LibraryStore::dropEntriesOfMissingFiles (const std::vector<juce::String>& candidates)
{
    std::unordered_set<juce::String> gone;
    for (const auto& path : candidates)
        if (! namesFile (path))
            gone.insert (path);
    if (gone.empty())
        return 0;

    // One walk, however many went (a whole bank deleted outside the program).
    std::vector<LibraryAct> removals;
    {
        const juce::ScopedValueSetter<bool> storeAtWork (maintaining, true);
        for (int i = tree.getNumChildren(); --i >= 0;)
            if (const auto path = tree.getChild (i)[ids::path].toString(); gone.count (path) != 0)
            {
                tree.removeChild (i, nullptr);
                LibraryAct act;
                act.path = path;
                act.onlyIfSeen = true;
                removals.push_back (std::move (act));
            }
    }
    if (const auto failure = commitActs (removals); failure.isNotEmpty())
        std::fprintf (stderr, "Zentrova3: the patch library could not record that %d patch files are gone (%s).\n",
                      static_cast<int> (removals.size()), failure.toRawUTF8());
    return static_cast<int> (removals.size());
}

int LibraryStore::dropEntriesOfMissingFilesNow()
{
    stopFileCheck();
    return dropEntriesOfMissingFiles (missingFiles (pathsOfEntries(), nullptr));
}

void LibraryStore::checkFilesInBackground (int removedBefore)
{
    stopFileCheck();

    const std::lock_guard<std::mutex> lock (fileCheckLock);
    const int generation = ++fileCheckGeneration;
    fileCheckPending = true;
    fileCheckThread = std::make_unique<LibraryJobThread> ("Zentrova3 library check",
        [token = self, generation, removedBefore, paths = pathsOfEntries()] (ScanProgress& progress)
        {
            auto missing = missingFiles (paths, &progress);
            if (progress.shouldStop())
                return;
            juce::MessageManager::callAsync ([token, generation, removedBefore, missing = std::move (missing)]
            {
                if (auto* store = *token)
                    store->finishFileCheck (generation, removedBefore, missing);
            });
        });
    fileCheckThread->startThread();
}

void LibraryStore::finishFileCheck (int generation, int removedBefore, const std::vector<juce::String>& missing)
{
    if (generation != fileCheckGeneration.load())
        return;
    fileCheckPending = false;

    const int removed = dropEntriesOfMissingFiles (missing);
    if (removed + removedBefore > 0)
        saveInBackground();
    if (removed > 0)
        notifyLibraryChanged ({});
}

void LibraryStore::stopFileCheck()
{
    std::unique_ptr<juce::Thread> thread;
    {
        const std::lock_guard<std::mutex> lock (fileCheckLock);
        ++fileCheckGeneration;   // a result already on its way is dropped
        fileCheckPending = false;
        thread = std::move (fileCheckThread);
    }
    if (thread != nullptr)
        thread->stopThread (-1);
}
}
