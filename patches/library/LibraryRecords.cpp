// The records of changes beside the library (LibraryJournal.h), as the store makes,
// takes in and clears them.
//
// A change of the entries made by an instance (a save, an edit, a rename) notes the
// entry's path; the next record (written by every background save, and by a save before
// it returns) holds those entries as they are then. Records this store wrote or took in
// are remembered by name, so it folds each in once; what a record holds is taken in by
// a load, by a look at what others wrote, and by every write, where it goes into the
// copy being written. A record leaves once the file written holds its entries (or their
// patch files are gone, or a later removal mark overrules them); a removal mark leaves
// once no other process uses the library.

#include "patches/library/LibraryFile.h"
#include "patches/library/LibraryStore.h"
#include "patches/patchfile/PatchIds.h"
#include "patches/patchfile/PatchTree.h"

#include <cstdio>
#include <unordered_map>

namespace tessel::upb
{
namespace
{
    // The newest removal mark of each path: the name of its record.
    std::unordered_map<juce::String, juce::String> newestMarks (const std::vector<LibraryRecord>& records)
    {
        std::unordered_map<juce::String, juce::String> marks;
        for (const auto& record : records)
            for (const auto& path : record.removed)
                if (auto& newest = marks[path]; newest < record.name)
                    newest = record.name;
        return marks;
    }

    // Whether a removal mark made after the record overrules its entry of the path.
    bool overruled (const std::unordered_map<juce::String, juce::String>& marks, const juce::String& path,
                    const juce::String& recordName)
    {
        const auto found = marks.find (path);
        return found != marks.end() && found->second > recordName;
    }
}

bool LibraryStore::recordPendingChanges()
{
    if (changedSinceRecord.empty())
        return true;

    std::vector<juce::ValueTree> entries;
    entries.reserve (changedSinceRecord.size());
    for (const auto& path : changedSinceRecord)
        if (const auto entry = pathIndex.find (path); entry.isValid() && libraryEntryProblem (entry, limits).isEmpty())
            entries.push_back (entry);
    changedSinceRecord.clear();
    if (entries.empty() || journal == nullptr)
        return true;

    const auto name = journal->write (entries, {});
    if (name.isEmpty())
        return false;
    const std::lock_guard<std::mutex> lock (recordsLock);
    takenRecords.insert (name);
    return true;
}

void LibraryStore::recordPendingChangesOfAll()
{
    for (const auto& store : liveStores())
        store->recordPendingChanges();
}

void LibraryStore::noteSaveNotListed (const juce::ValueTree& entry)
{
    const auto path = entry[ids::path].toString();
    {
        const std::lock_guard<std::mutex> lock (unlistedLock);
        if (std::find (unlistedSaves.begin(), unlistedSaves.end(), path) == unlistedSaves.end())
            unlistedSaves.push_back (path);
    }

    // Kept beside the library until room is made for it, so a restart keeps it first.
    if (journal != nullptr && libraryEntryProblem (entry, limits).isEmpty())
        if (const auto name = journal->write ({ entry }, {}); name.isNotEmpty())
        {
            const std::lock_guard<std::mutex> lock (recordsLock);
            takenRecords.insert (name);
        }
}

std::vector<juce::String> LibraryStore::savesNotListed() const
{
    // The records' saves first, oldest first (after a restart they are all there is),
    // then those of this run whose record could not be written.
    std::vector<juce::String> saves;
    std::unordered_set<juce::String> seen;
    if (journal != nullptr)
        for (const auto& record : journal->read())
            for (const auto& entry : record.entries)
                if (const auto path = entry[ids::path].toString(); seen.insert (path).second)
                    saves.push_back (path);

    const std::lock_guard<std::mutex> lock (unlistedLock);
    for (const auto& path : unlistedSaves)
        if (seen.insert (path).second)
            saves.push_back (path);
    return saves;
}

std::vector<juce::String> LibraryStore::pendingRecordNames() const
{
    std::vector<juce::String> names;
    if (journal != nullptr)
        names = journal->names();
    return names;
}

std::vector<LibraryRecord> LibraryStore::untakenRecords() const
{
    if (journal == nullptr)
        return {};
    auto records = journal->read();
    const std::lock_guard<std::mutex> lock (recordsLock);
    // Removal marks are kept whoever made them: they only ever keep a removal standing.
    records.erase (std::remove_if (records.begin(), records.end(),
                                   [this] (const LibraryRecord& record)
                                   { return record.removed.empty() && takenRecords.count (record.name) != 0; }),
                   records.end());
    return records;
}

int LibraryStore::takeInRecords (const std::vector<LibraryRecord>& records)
{
    const auto marks = newestMarks (records);
    const juce::ScopedValueSetter<bool> storeAtWork (maintaining, true);

    // What the library file could hold of the new entries, counted once for all of them.
    std::unique_ptr<FileBudget> budget;
    const auto fits = [this, &budget] (const juce::ValueTree& entry)
    {
        juce::String problem;
        if (budget == nullptr)
        {
            juce::ValueTree header (tree.getType());
            header.copyPropertiesFrom (tree, nullptr);
            budget = std::make_unique<FileBudget> (header, limits);
            for (const auto& existing : tree)
                if (existing.getNumChildren() == 0)
                    budget->admit (existing, problem);
        }
        return budget->admit (entry, problem) == FileBudget::Verdict::fits;
    };

    int changed = 0;
    for (const auto& record : records)
    {
        if (record.entries.empty())
            continue;
        {
            const std::lock_guard<std::mutex> lock (recordsLock);
            if (! takenRecords.insert (record.name).second)
                continue;
        }
        for (const auto& stored : record.entries)
        {
            const auto path = stored[ids::path].toString();
            if (overruled (marks, path, record.name) || changedSinceRecord.count (path) != 0 || ! patchFileIsThere (path))
                continue;

            auto live = pathIndex.find (path);
            if (! live.isValid())
            {
                if (fits (stored))
                {
                    tree.appendChild (stored.createCopy(), nullptr);
                    ++changed;
                }
                else
                {
                    const std::lock_guard<std::mutex> lock (unlistedLock);
                    if (std::find (unlistedSaves.begin(), unlistedSaves.end(), path) == unlistedSaves.end())
                        unlistedSaves.push_back (path);
                }
            }
            else if (entryFingerprint (live) != entryFingerprint (stored))
            {
                // In place, so every list that shows the entry follows.
                for (int i = live.getNumProperties(); --i >= 0;)
                    if (const auto name = live.getPropertyName (i); ! stored.hasProperty (name) && name != ids::selected)
                        live.removeProperty (name, nullptr);
                for (int i = 0; i < stored.getNumProperties(); ++i)
                    live.setProperty (stored.getPropertyName (i), stored[stored.getPropertyName (i)], nullptr);
                ++changed;
            }
        }
    }
    return changed;
}

//==============================================================================
LibraryStore::RecordsForWrite LibraryStore::foldRecordsInto (std::vector<juce::ValueTree>& ours) const
{
    // Writer's thread, holding the writers' lock: no record can be removed meanwhile.
    RecordsForWrite read;
    if (journal == nullptr)
        return read;
    read.records = journal->read();
    const auto marks = newestMarks (read.records);
    for (const auto& [path, name] : marks)
        read.removedOnPurpose.insert (path);

    std::vector<const LibraryRecord*> untaken;
    {
        const std::lock_guard<std::mutex> lock (recordsLock);
        for (const auto& record : read.records)
            if (! record.entries.empty() && takenRecords.count (record.name) == 0)
                untaken.push_back (&record);
    }
    if (untaken.empty())
        return read;

    std::unordered_map<juce::String, size_t> position;
    position.reserve (ours.size());
    for (size_t i = 0; i < ours.size(); ++i)
        position.emplace (ours[i][ids::path].toString(), i);

    for (const auto* record : untaken)
        for (const auto& stored : record->entries)
        {
            const auto path = stored[ids::path].toString();
            if (overruled (marks, path, record->name) || ! patchFileIsThere (path))
                continue;
            if (const auto found = position.find (path); found == position.end())
            {
                position.emplace (path, ours.size());
                ours.push_back (stored);
                read.taken.push_back ({ ForeignChange::Kind::added, path, stored, 0 });
            }
            else if (const auto held = entryFingerprint (ours[found->second]); held != entryFingerprint (stored))
            {
                ours[found->second] = stored;
                read.taken.push_back ({ ForeignChange::Kind::changed, path, stored, held });
            }
        }
    return read;
}

void LibraryStore::settleRecords (const RecordsForWrite& read, const juce::ValueTree& written)
{
    // Writer's thread, holding the writers' lock, after the library file was replaced.
    if (journal == nullptr)
        return;

    std::unordered_set<juce::String> inFile;
    inFile.reserve (static_cast<size_t> (written.getNumChildren()));
    for (const auto& entry : written)
        inFile.insert (entry[ids::path].toString());

    const auto marks = newestMarks (read.records);
    std::unordered_set<juce::String> stillWaiting;
    for (const auto& record : read.records)
    {
        if (record.entries.empty())
            continue;
        bool settled = true;
        for (const auto& entry : record.entries)
        {
            const auto path = entry[ids::path].toString();
            if (inFile.count (path) == 0 && ! overruled (marks, path, record.name) && patchFileIsThere (path)
                && libraryEntryProblem (entry, limits).isEmpty())
            {
                settled = false;   // no room for it yet
                stillWaiting.insert (path);
            }
        }
        if (settled)
            journal->remove (record.name);
        const std::lock_guard<std::mutex> lock (recordsLock);
        takenRecords.insert (record.name);
    }

    // With nobody else using the library, no instance is left that lists what a mark
    // names: the marks have done their work (this process's base is the file just written).
    if (journal->othersUseTheLibrary())
        return;
    for (const auto& record : journal->read())
        if (record.entries.empty()
            && std::none_of (record.removed.begin(), record.removed.end(),
                             [&stillWaiting] (const juce::String& path) { return stillWaiting.count (path) != 0; }))
            journal->remove (record.name);
}
}
