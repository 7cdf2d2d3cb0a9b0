// The rebuild at start, on a thread of its own (see LibraryStore.h).
//
// The scan's thread never touches the live tree and never waits for a message thread that
// may be waiting for it. It scans, copies the fresh tree while it is still its own, and
// posts the result. The message thread takes it only when no other rebuild has superseded
// it and the library did not change meanwhile (a change starts the scan again); it then
// tells the thread which version of the library the result became, and only then does the
// thread write the file, merged with what other instances wrote to it meanwhile (which
// the message thread then takes in too). So a library file never claims to be whole
// while a save made during the scan is missing from it: either the scan's file is never
// written, or the save finds the scan's entries in place and its own write comes later.

#include "patches/library/LibraryFile.h"
#include "patches/library/LibraryThread.h"
#include "patches/library/MDL_Manager.h"
#include "patches/library/ScanResult.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <set>

namespace tessel::upb
{
namespace
{
// The message thread's answer to a posted scan result: the library version it became,
// or -1 when it was not taken.
struct Verdict
{
    juce::WaitableEvent given { true };
    std::atomic<juce::int64> version { -1 };
};
}

void LibraryStore::startRebuildInBackground (const LegacyTest& isLegacy, const juce::File& firstPatchFolder,
                                             const juce::Array<juce::File>& folders)
{
    // The scan makes the library whole: a load still reading the file is moot.
    stopLoad();

    // The first patch is the entry with "alpha" 1, which lies in the factory bank: when the
    // library at hand has none, that folder's entries come in now, so the instrument
    // starts on it as before. Its files only: the other folders wait for the scan.
    const auto hasFirstPatch = [this]
    {
        for (const auto& entry : tree)
            if (entry.hasProperty (ids::alpha) && static_cast<double> (entry[ids::alpha]) == 1.0)
                return true;
        return false;
    };
    if (! hasFirstPatch() && existingFolders (folders).contains (firstPatchFolder))
    {
        juce::Array<juce::File> files;
        auto found = scan (nullptr, { firstPatchFolder }, filePattern, files, isLegacy);

        std::set<juce::String> present;
        for (const auto& entry : tree)
            present.insert (entry[ids::path].toString());

        std::vector<juce::ValueTree> entries (found.tree.begin(), found.tree.end());
        found.tree.removeAllChildren (nullptr);
        const juce::ScopedValueSetter<bool> storeAtWork (maintaining, true);
        for (auto& entry : entries)
            if (present.count (entry[ids::path].toString()) == 0)
                tree.appendChild (entry, nullptr);
    }

    // The scan makes the library whole: a check of the stored entries' files is moot.
    stopFileCheck();

    const std::lock_guard<std::mutex> lock (rebuildLock);
    if (rebuildThread != nullptr)
        rebuildThread->stopThread (-1);

    const int generation = ++rebuildGeneration;
    rebuildPending = true;
    rebuildStale = false;
    backgroundLegacyTest = isLegacy;
    backgroundFolders = folders;

    // The worker works on copies (the browser may edit the folder list meanwhile) and
    // reaches the library's tree only through the message thread, by its token. The
    // store itself outlives the thread (its destructor stops it), so the file write
    // may use it.
    rebuildThread = std::make_unique<LibraryJobThread> ("Zentrova3 library scan",
        [this, generation, token = self, scanned = existingFolders (folders), pattern = filePattern, isLegacy,
         watched = watchedFolder] (ScanProgress& progress)
        {
            const auto summary = scanning::summaryOfFiles (watched);
            juce::Array<juce::File> files;
            auto result = std::make_shared<ScanResult> (scan (&progress, scanned, pattern, files, isLegacy, true));
            if (progress.shouldStop())
                return;   // a stopped scan is incomplete: nothing is written or applied

            result->tree.setProperty (scanning::watchedFolderProperty, summary, nullptr);
            // The message thread takes the result's entries; the file is written from a
            // copy, merged with the file as it is by then.
            const auto ours = result->tree.createCopy();

            auto verdict = std::make_shared<Verdict>();
            juce::MessageManager::callAsync ([token, generation, result, verdict]
            {
                if (auto* store = *token)
                    verdict->version = store->applyBackgroundRebuild (generation, *result);
                verdict->given.signal();
            });

            // Stopped before the answer came: the result was not taken, and is not written.
            while (! verdict->given.wait (10))
                if (progress.shouldStop())
                    return;

            // Taken: the file is written, since it spares the next start a scan; unless
            // the library closes or another scan supersedes this one while another writer
            // keeps the file (the live library holds the result, and its next write or
            // the next start's scan takes care of the file).
            if (const auto version = verdict->version.load(); version >= 0)
            {
                auto outcome = std::make_shared<WriteOutcome> (writeMerged (ours, ours, version,
                                                                            [&progress] { return progress.shouldStop(); }));
                rebuildWriting = false;
                postForeignChanges (outcome);
            }
        });
    rebuildThread->startThread();
}

void LibraryStore::stopBackgroundWork()
{
    stopLoad();
    stopFileCheck();

    const std::lock_guard<std::mutex> lock (rebuildLock);
    ++rebuildGeneration;   // a result already on its way is dropped
    rebuildPending = false;
    if (rebuildThread != nullptr)
    {
        rebuildThread->stopThread (-1);
        rebuildThread.reset();
    }
    rebuildWriting = false;
}

void LibraryStore::noteChangeDuringRebuild()
{
    if (rebuildPending.load())
        rebuildStale = true;
}

namespace
{
    // Whether two libraries hold the same entries in the same order.
    bool sameEntries (const juce::ValueTree& live, const juce::ValueTree& fresh)
    {
        if (live.getNumChildren() != fresh.getNumChildren())
            return false;
        for (int i = 0; i < live.getNumChildren(); ++i)
            if (! live.getChild (i).isEquivalentTo (fresh.getChild (i)))
                return false;
        return true;
    }
}

juce::int64 LibraryStore::applyBackgroundRebuild (int generation, ScanResult& result)
{
    if (generation != rebuildGeneration.load() || ! rebuildPending.load())
        return -1;

    // The library changed while the files were read (a save, a rename, a delete): the
    // scan may have missed that, so it starts again from the files as they are now.
    if (rebuildStale)
    {
        startRebuildInBackground (backgroundLegacyTest, {}, backgroundFolders);
        return -1;
    }

    {
        // Its thread ends by itself once it has written the file.
        const std::lock_guard<std::mutex> lock (rebuildLock);
        rebuildWriting = true;
        rebuildPending = false;
    }

    if (! result.unreadable.empty())
        std::fprintf (stderr, "Zentrova3: %s\n",
                      MDL_Manager::describeUnreadableFiles (result.unreadable.size()).replace ("\n", " ").toRawUTF8());

    // The same entries as the library already shows (the usual case: nothing changed but
    // the factory folder's dates): the lists and the summary are taken, nothing is redrawn.
    if (sameEntries (tree, result.tree))
    {
        tree.setProperty (scanning::watchedFolderProperty, result.tree[scanning::watchedFolderProperty], nullptr);
        takeScanLists (result);
        return libraryVersion.load();
    }

    // Each instance's selection is a path, which the new entries keep.
    install (result);
    return libraryVersion.load();
}
}
