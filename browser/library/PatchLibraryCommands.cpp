// The library view's commands: sorting, rescans and legacy conversion on the progress
// alert's worker, and the dialogues about legacy, invalid and duplicate files.

#include "browser/library/PatchLibrary.h"

#include "gui/alerts/AlertManager.h"
#include "patches/patchfile/PatchIds.h"
#include "platform/FileOperations.h"

namespace tessel::upb
{
// Choosing an item only writes its number, 1 to 4, into the patchSortState child, which is created
// if missing; "Favourites" stores 3. The list itself is sorted by setPatchSortType, not here.
void PatchLibrary::initSortTypesPopup()
{
    sortPopup.target = this;
    const char* const names[] = { "A - Z", "Z - A", "Favourites", "Alpha Patches" };
    for (int k = 1; k <= 4; ++k)
        sortPopup.addItem (names[k - 1], [this, k] {
            browserState->getOrCreateChildWithName (ids::patchSortState, nullptr).setProperty (ids::id, k, nullptr);
        });
}

// Keeps the patch list, the sortType member and the popup's selected item on the same number, then
// refreshes the list so the new order shows.
void PatchLibrary::setPatchSortType (int type)
{
    patchList.setSortType (type);
    sortType = type;
    sortPopup.selectedId = type;
    patchList.refreshList();
}

// Does nothing without an alert manager or while a rescan or conversion is running, since both
// tasks share the rescanning flag. The scan runs on the alert's worker, and what touches the view
// waits for the finishing callback.
void PatchLibrary::refreshFromPatchFiles()
{
    if (! alerts || rescanning)
        return;

    rescanning = true;
    juce::WeakReference<PatchLibrary> self (this);
    // The worker gets the manager's plain pointer rather than the view, so the view may go away
    // during the scan, but the manager has to outlive it.
    auto* manager = patchManager;
    alerts->showAlertWithThread ("REFRESHING...",
                                 [manager] (tessel::gui::AlertWithThread* alert) {
                                     ScanProgress progress (*alert, [alert] (double p) { alert->progress = p; });
                                     manager->refreshLibrary (&progress);
                                 },
                                 [self] {
                                     if (self == nullptr)
                                         return;
                                     // The flag is cleared before the dialogues, because
                                     // launchScanLegacyPatchesTask returns at once while it is
                                     // set.
                                     self->rescanning = false;
                                     self->afterRescan();
                                     // When there are legacy files to ask about, the invalid-file
                                     // dialogue is held back, as the conversion task launches it
                                     // after its own rebuild.
                                     if (! self->launchLegacyPatchesDialogue())
                                         self->launchInvalidPatchesDialogue();
                                     self->launchLeftOutPatchesDialogue();
                                 });
}

void PatchLibrary::afterRescan()
{
    // Declared first so that it ends last: patch list updates asked for by the steps below are
    // gathered into one, made when the scope closes.
    const ListBatch batch (*this);
    rebuildFromLibrary();
    tagLists[collectionColumn]->selectFirstRow();
    if (onLibraryRebuilt)
        onLibraryRebuilt();
}

bool PatchLibrary::launchLegacyPatchesDialogue()
{
    const auto count = library->getLegacyFiles().size();
    if (count == 0 || ! alerts)
        return false;

    juce::WeakReference<PatchLibrary> self (this);
    alerts->showAlert ("WARNING",
                       juce::String (static_cast<int> (count))
                           + " legacy patches/banks detected.\n Would you like to convert them to be compatible with this "
                             "instrument?\n(These will be saved into your default save location).",
                       [self] (tessel::gui::AlertWithButtons*, juce::TextButton* button) {
                           // A null button counts as No, and the weak reference covers a view
                           // deleted while the question was open.
                           if (self != nullptr && button != nullptr && button->getName() == "Yes")
                               self->launchScanLegacyPatchesTask();
                       },
                       { "Yes", "No" });
    return true;
}

void PatchLibrary::launchScanLegacyPatchesTask()
{
    if (! alerts || rescanning)
        return;

    rescanning = true;
    // The destination is read before the worker starts, so the state tree is not touched from the
    // other thread. Without a legacyDestination callback, the last save directory is used.
    const auto destination = legacyDestination ? legacyDestination()
                                               : browserState->getChildWithName (ids::lastDirectorySaved)[ids::state].toString();
    juce::WeakReference<PatchLibrary> self (this);
    auto* manager = patchManager;
    alerts->showAlertWithThread ("CONVERTING...",
                                 [manager, destination] (tessel::gui::AlertWithThread* alert) {
                                     ScanProgress progress (*alert, [alert] (double p) { alert->progress = p; });
                                     manager->importLegacyPatches (&progress, destination);
                                 },
                                 [self] {
                                     if (self == nullptr)
                                         return;
                                     self->rescanning = false;
                                     self->afterRescan();
                                     self->launchInvalidPatchesDialogue();
                                 });
}

// Joins at most 11 names with commas: 30 paths give 11 names followed by "...", while exactly 11
// paths give no dots.
juce::String PatchLibrary::listFileNames (const std::vector<juce::String>& paths)
{
    juce::StringArray names;
    for (size_t i = 0; i < paths.size(); ++i)
    {
        if (i == 11)
        {
            names.add ("...");
            break;
        }
        // Paths are split with the file system's rules, never at backslashes.
        const auto& path = paths[i];
        const auto fileName = juce::File::isAbsolutePath (path) ? juce::File (path).getFileName() : path;
        // Only the last extension is cut, so "Lead.v2.abc" becomes "Lead.v2". A dot at position 0
        // is kept, or a name such as ".abc" would come out empty.
        const int dot = fileName.lastIndexOfChar ('.');
        names.add (dot > 0 ? fileName.substring (0, dot) : fileName);
    }
    return names.joinIntoString (", ");
}

// Duplicate, invalid and unreadable files each get their own alert, so one call can raise several;
// the result is true if at least one was raised.
bool PatchLibrary::launchInvalidPatchesDialogue()
{
    if (! alerts)
        return false;

    bool shown = false;
    const auto& duplicates = library->getDuplicateFiles();
    if (! duplicates.empty())
    {
        alerts->showAlert ("WARNING",
                           juce::String (static_cast<int> (duplicates.size()))
                               + " patch(es) with identical Name and Collection detected.\nOnly one version of these "
                                 "patches will be available. Consider renaming the patches or saving them into unique "
                                 "collections.\n\n"
                               + listFileNames (duplicates),
                           {}, { "Close" });
        shown = true;
    }

    const auto& invalid = library->getInvalidFiles();
    if (! invalid.empty())
    {
        // The answer comes later, when the library's list may have changed, so the callback owns a
        // copy of the paths this alert was about.
        auto files = std::make_shared<std::vector<juce::String>> (invalid);
        alerts->showAlert ("WARNING",
                           juce::String (static_cast<int> (invalid.size()))
                               + " invalid patch(es) detected.\nWould you like to move these files to trash?\n\n"
                               + listFileNames (invalid),
                           [files] (tessel::gui::AlertWithButtons*, juce::TextButton* button) {
                               if (button == nullptr || button->getName() != "Yes")
                                   return;
                               for (const auto& path : *files)
                                   if (const juce::File file (path); file.existsAsFile())
                                       tessel::platform::moveToTrash (file);
                           },
                           { "Yes", "No" });
        shown = true;
    }

    const auto& unreadable = library->getUnreadableFiles();
    if (! unreadable.empty())
    {
        alerts->showAlert ("WARNING", MDL_Manager::describeUnreadableFiles (unreadable.size()) + "\n" + listFileNames (unreadable),
                           {}, { "Close" });
        shown = true;
    }
    return shown;
}

// Runs after a refresh whether or not the other dialogues appeared. It offers no action of its
// own: the user has to make room and refresh again to get the left-out patches listed.
bool PatchLibrary::launchLeftOutPatchesDialogue()
{
    const auto& leftOut = library->getLeftOutFiles();
    if (leftOut.empty() || ! alerts)
        return false;

    alerts->showAlert ("WARNING",
                       juce::String (static_cast<int> (leftOut.size()))
                           + " patch(es) are not listed: the patch library is full.\nTo make room, delete patches or "
                             "collections you no longer use, then press Refresh Patches.\n\n"
                           + listFileNames (leftOut),
                       {}, { "Close" });
    return true;
}
}
