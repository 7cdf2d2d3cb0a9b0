/*
 * Turns the saves held in old record files into one transaction on the current library, then
 * clears the files away. Records are read in name order, and a map keyed by path keeps the newest
 * usable entry together with the index of its record. The survivors are sorted by that index and
 * committed through LibraryActs. Unreadable records are set aside and the others deleted only
 * after the commit succeeds or when there is nothing to commit, so a failed commit leaves the
 * folder untouched.
 */
#include "patches/library/OldChangeRecords.h"
#include "patches/library/LibraryActs.h"
#include "patches/library/LibraryFile.h"
#include "patches/patchfile/PatchIds.h"
#include "patches/patchfile/PatchTree.h"
#include "platform/Folders.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace tessel::upb
{
juce::File oldChangeRecordsFolder (const juce::File& libraryFile)
{
    // A library file "Lib.tessel" gives the sibling folder "Lib.pending".
    return libraryFile.getSiblingFile (libraryFile.getFileNameWithoutExtension() + ".pending");
}

bool takeInOldChangeRecords (const juce::File& libraryFile, LibraryActs& acts, const TreeLimits& limits)
{
    const auto folder = oldChangeRecordsFolder (libraryFile);
    if (! folder.isDirectory())
        return true;

    std::vector<juce::File> records;
    for (const auto& item : juce::RangedDirectoryIterator (folder, false, "*.record", juce::File::findFiles))
        if (! item.getFile().getFileName().startsWithChar ('.'))   // one an earlier release was still writing
            records.push_back (item.getFile());
    // Directory iteration promises no order, while the overriding below relies on a higher index
    // meaning a newer record.
    std::sort (records.begin(), records.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });

    // Per path the newest record's entry, in the order the records were made.
    std::map<juce::String, std::pair<size_t, juce::ValueTree>> saved;
    std::vector<juce::File> taken, refused;
    for (size_t i = 0; i < records.size(); ++i)
    {
        FileIdentity identity;
        const auto tree = loadGzippedValueTree (readLibraryFileContent (records[i], limits, identity), limits);
        if (! tree.hasType (ids::libraryChanges))
        {
            refused.push_back (records[i]);
            continue;
        }
        // A readable record counts as taken even when none of its entries pass the checks below,
        // so it is deleted at the end with the rest.
        taken.push_back (records[i]);
        for (const auto& child : tree)
            if (const auto path = child[ids::path].toString();
                child.hasType (ids::libraryEntry) && child.getNumChildren() == 0 && juce::File::isAbsolutePath (path)
                && libraryEntryProblem (child, limits).isEmpty())
                saved[path] = { i, child };
    }

    std::vector<std::pair<size_t, juce::ValueTree>> inOrder;
    for (auto& [path, entry] : saved)
        if (fileFromPath (path).existsAsFile())
            inOrder.push_back (entry);
    // With path A in records 0 and 2 and path B in record 1, the map holds A under 2 and B under
    // 1, so B is committed before A. Entries of one record keep the map's path order, because the
    // sort is stable.
    std::stable_sort (inOrder.begin(), inOrder.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

    std::vector<LibraryAct> asActs;
    for (auto& [order, entry] : inOrder)
    {
        LibraryAct act;
        act.path = entry[ids::path].toString();
        act.entry = entry;
        act.waiting = true;   // it may be a save a full library could not take: first in line
        asActs.push_back (std::move (act));
    }
    if (! asActs.empty())
    {
        const auto committed = acts.commit (asActs, 0, false);
        if (! committed.ok())
        {
            std::fprintf (stderr, "Zentrova3: the patch library's older records of changes could not be taken in (%s); "
                                  "they are kept for the next start.\n", committed.failure.toRawUTF8());
            return false;
        }
    }

    // Set aside as a settings file that cannot be read is, and said once.
    if (! refused.empty())
    {
        const auto aside = folder.getSiblingFile (folder.getFileName() + " (refused)");
        platform::createFolderIfMissing (aside);
        for (const auto& record : refused)
            record.moveFileTo (aside.getChildFile (record.getFileName()));
        const auto count = static_cast<int> (refused.size());
        LibraryActs::addNotice (juce::String (count)
                                + (count == 1 ? " record of patch-library changes could not be read and was set aside"
                                              : " records of patch-library changes could not be read and were set aside")
                                + " in \"" + aside.getFullPathName() + "\".");
    }

    for (const auto& record : taken)
        record.deleteFile();
    // The folder can only be deleted once this file is gone too.
    folder.getChildFile ("users").deleteFile();
    folder.deleteFile();   // only when empty: a record an earlier release is writing stays
    return true;
}
}
