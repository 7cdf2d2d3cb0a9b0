// Rescans and the rebuild at start (see LibraryStore.h).
//
// A rescan reads the patch folders into a fresh tree of its own, on a worker. The acts the
// instances made since it began go over its result (a save made while the files were
// read, a delete): each is newer than what the scan saw. Its thread reads the number it
// begins at some time after it started, so this process's own acts are also noted as they
// are committed, and go over the result first. The result is then put in place as the
// library file, a snapshot under a number of its own, in the database's turn
// (LibraryActs::placeSnapshot), before the message thread takes it in; the acts committed
// in between go over it there, before anyone hears of it (meanwhile no commit reads the
// library file again on its account). So a rescan's work is kept once it has ended,
// whether or not its instance is still there, and the other instances read the library
// again before they write it. A rescan that is stopped keeps
// what it found as well: the musician's Refresh as the Part of the library it reached
// (every act is laid over it again at the next start), the start's rebuild only where
// there is no library file yet, marked incomplete, so the next start lists it at once and
// rebuilds it.
//
// The scan's thread never touches the live tree and never waits for a message thread that
// may be waiting for it.

#include "patches/library/LibraryFile.h"
#include "patches/library/LibraryThread.h"
#include "patches/library/MDL_Manager.h"
#include "patches/library/OldChangeRecords.h"
#include "patches/library/ScanResult.h"
#include "patches/patchfile/PatchTree.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <set>
#include <unordered_map>

namespace tessel::upb
{
juce::int64 LibraryStore::placeRescan (LibraryActs& connection, ScanResult& result, juce::int64 since,
                                       const std::vector<LibraryAct>& ownActs, LibraryActs::SnapshotKind kind,
                                       const std::function<bool()>& shouldStop)
{
    if (file == juce::File())
        return -1;

    auto& fresh = result.tree;
    std::unordered_map<juce::String, juce::ValueTree> byPath;
    for (const auto& entry : fresh)
        byPath.emplace (entry[ids::path].toString(), entry);

    // Acts laid over the scan in order (the tree is this thread's alone until it is handed
    // over).
    const auto lay = [&] (const std::vector<LibraryAct>& acts)
    {
        std::unique_ptr<FileBudget> budget;
        for (const auto& laid : acts)
        {
            const auto act = resolved (laid);
            if (! act.isRemoval() && (! act.entry.isValid() || ! fileFromPath (act.path).existsAsFile()))
                continue;   // a save that went no further than its act, or whose file has gone since
            const auto found = byPath.find (act.path);
            if (act.isRemoval())
            {
                if (found != byPath.end())
                {
                    fresh.removeChild (found->second, nullptr);
                    byPath.erase (found);
                }
                continue;
            }
            if (found != byPath.end())
            {
                found->second.copyPropertiesFrom (act.entry, nullptr);
                continue;
            }
            juce::String problem;
            if (budget == nullptr)
            {
                juce::ValueTree header (fresh.getType());
                header.copyPropertiesFrom (fresh, nullptr);
                budget = std::make_unique<FileBudget> (header, limits);
                for (const auto& existing : fresh)
                    budget->admit (existing, problem);
            }
            if (budget->admit (act.entry, problem) == FileBudget::Verdict::fits)
            {
                auto copy = act.entry.createCopy();
                fresh.appendChild (copy, nullptr);
                byPath.emplace (act.path, copy);
            }
        }
    };

    // This process's acts since the rescan began (some may precede `since`), then the acts
    // made since `since`, then the file's content at the number given.
    lay (ownActs);
    const auto build = [&] (const std::vector<LibraryAct>& newer, juce::int64 fileSequence)
    {
        lay (newer);
        juce::ValueTree root (fresh.getType());
        root.copyPropertiesFrom (fresh, nullptr);
        return encodeForFile (fresh, root, fileSequence, shouldStop);
    };

    // The saves that waited for room and are listed now wait no more.
    std::vector<juce::String> listed;
    for (const auto& path : connection.waitingSaves())
        if (byPath.count (path) != 0)
            listed.push_back (path);

    juce::String failure;
    const auto number = connection.placeSnapshot (file, since, kind, build, listed, failure);
    if (number >= 0)
        notePathsInFile (fresh);
    else if (failure.isNotEmpty())
        std::fprintf (stderr, "Zentrova3: the patch library file could not be written (%s).\n", failure.toRawUTF8());
    return number;
}

std::vector<LibraryAct> LibraryStore::actsCommittedDuringRescan()
{
    const std::lock_guard<std::mutex> lock (rescanActsLock);
    return actsDuringRescan;
}

void LibraryStore::forgetActsOfRescan()
{
    const std::lock_guard<std::mutex> lock (rescanActsLock);
    actsDuringRescan.clear();
}

void LibraryStore::takeFirstPatchFolderAtOnce (const LegacyTest& isLegacy, const juce::File& firstPatchFolder,
                                               const juce::Array<juce::File>& folders)
{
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
    if (hasFirstPatch() || ! existingFolders (folders).contains (firstPatchFolder))
        return;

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

void LibraryStore::startRebuildInBackground (const LegacyTest& isLegacy, const juce::File& firstPatchFolder,
                                             const juce::Array<juce::File>& folders)
{
    // The scan makes the library whole: a load still reading the file is moot.
    stopLoad();

    takeFirstPatchFolderAtOnce (isLegacy, firstPatchFolder, folders);

    // The scan makes the library whole: a check of the stored entries' files is moot.
    stopFileCheck();

    const std::lock_guard<std::mutex> lock (rebuildLock);
    if (rebuildThread != nullptr)
        rebuildThread->stopThread (-1);

    const int generation = ++rebuildGeneration;
    forgetActsOfRescan();
    rebuildPending = true;
    backgroundLegacyTest = isLegacy;
    backgroundFolders = folders;

    // The worker works on copies (the browser may edit the folder list meanwhile) and
    // reaches the library's tree only through the message thread, by its token. The
    // store itself outlives the thread (its destructor stops it and waits), so the file
    // work may use it.
    rebuildThread = std::make_unique<LibraryJobThread> ("Zentrova3 library scan",
        [this, generation, token = self, scanned = existingFolders (folders), pattern = filePattern, isLegacy,
         watched = watchedFolder] (ScanProgress& progress)
        {
            // Records an earlier release kept beside the library are acts too: taken in
            // first, they go over the scan.
            LibraryActs connection (file, limits);
            if (file != juce::File())
                takeInOldChangeRecords (file, connection, limits);
            const auto since = connection.counters().last;
            const auto ownActs = actsCommittedDuringRescan();   // those before `since` among them
            const auto summary = scanning::summaryOfFiles (watched);
            juce::Array<juce::File> files;
            auto result = std::make_shared<ScanResult> (scan (&progress, scanned, pattern, files, isLegacy, true, nullptr,
                                                              connection.waitingSaves()));

            // Stopped (the instance closed, or another rescan took over): what was found is
            // kept where there is no library yet, marked incomplete.
            if (progress.shouldStop())
            {
                markIncomplete (result->tree);
                placeRescan (connection, *result, since, ownActs, LibraryActs::SnapshotKind::stoppedKeepingFile);
                return;
            }

            result->tree.setProperty (scanning::watchedFolderProperty, summary, nullptr);
            const auto number = placeRescan (connection, *result, since, ownActs, LibraryActs::SnapshotKind::complete);
            juce::MessageManager::callAsync ([token, generation, result, number]
            {
                if (auto* store = *token)
                    store->applyBackgroundRebuild (generation, *result, number);
            });
        });
    rebuildThread->startThread();
}

void LibraryStore::stopBackgroundWork()
{
    stopLoad();
    stopFileCheck();

    const std::lock_guard<std::mutex> lock (rebuildLock);
    ++rebuildGeneration;   // a result already on its way is dropped
    if (rebuildThread != nullptr)
    {
        rebuildThread->stopThread (-1);
        rebuildThread.reset();
    }
    rebuildPending = false;
    forgetActsOfRescan();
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

void LibraryStore::applyBackgroundRebuild (int generation, ScanResult& result, juce::int64 number)
{
    if (generation != rebuildGeneration.load() || ! rebuildPending.load())
        return;
    {
        const std::lock_guard<std::mutex> lock (rebuildLock);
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
        if (number >= 0)
            seen = builtFrom = number;
        takeInOthersActsNow();
        return;
    }

    // Each instance's selection is a path, which the new entries keep.
    install (result, number);
}
}
