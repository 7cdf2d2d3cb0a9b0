/*
 * Lists the library's collections and exports, imports or deletes them. The rows come from the
 * library's tree, and a click stores the collection's name, which export and delete then act on.
 * Export goes from the chooser through the overwrite question to a worker, and import from the
 * chooser straight to one; each worker fills a shared result that a finishing step reports.
 * Choosers and alerts answer later, so their callbacks check that the menu still exists before
 * using it.
 */
#include "browser/importexport/ImportExportMenu.h"

#include "browser/BrowserStateIds.h"
#include "browser/lookandfeel/BrowserLookAndFeel.h"
#include "gui/alerts/AlertManager.h"
#include "patches/patchfile/PatchIds.h"
#include "platform/Folders.h"

#include <algorithm>

namespace tessel::upb
{
namespace
{
    // The plug-in code as the 32-bit integer the build knows it by.
    constexpr int pluginCode = ('Z' << 24) | ('e' << 16) | ('n' << 8) | '3';
}

//==============================================================================
ImportExportMenu_List::ImportExportMenu_List (juce::ValueTree& data) : listData (data)
{
    // A ValueTree is a handle to shared data, so the rows follow whatever refreshList later puts
    // into the tree.
    setModel (this);
}

void ImportExportMenu_List::updateFonts()
{
    if (browserLookAndFeel != nullptr)
        setRowHeight (juce::jmax (1, 2 * browserLookAndFeel->getRowHeight()));
    // The list box asks its model for the number of rows here; refreshList relies on this after
    // rebuilding the tree.
    updateContent();
}

void ImportExportMenu_List::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (browserLookAndFeel != nullptr && juce::isPositiveAndBelow (row, listData.getNumChildren()))
        browserLookAndFeel->drawListRow (row, g, width, height, listData.getChild (row)[listids::listData].toString(),
                                         rowIsSelected, false);
}

void ImportExportMenu_List::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    // The collection's name is passed on rather than the row number, which means something else
    // after the list is rebuilt.
    if (onRowClicked && juce::isPositiveAndBelow (row, listData.getNumChildren()))
        onRowClicked (listData.getChild (row)[listids::listData].toString());
}

//==============================================================================
ImportExportMenu::ImportExportMenu (MDL_Manager* libraryToUse, const juce::String&,
                                    tessel::gui::SharedPointerHandle<tessel::gui::AlertManager> alertsToUse)
    : library (libraryToUse), alerts (std::move (alertsToUse))
{
    // This stored name, not the highlighted row, decides what is exported or deleted.
    list.onRowClicked = [this] (juce::String collection) { selectedCollection = collection; };
    for (auto* c : std::initializer_list<juce::Component*> { &header, &footer, &list, &exportButton, &importButton, &deleteButton })
        addAndMakeVisible (c);
    exportButton.onClick = [this] { exportCollection (false); };
    importButton.onClick = [this] { importCollection(); };
    deleteButton.onClick = [this] { deleteSelectedCollection(); };
}

ImportExportMenu::~ImportExportMenu()
{
    // The list is its own model, so the link is cut before its parts are destroyed one after the
    // other.
    list.setModel (nullptr);
}

juce::String ImportExportMenu::collectionExtension()
{
    auto code = juce::String (pluginCode);
    // The decimal form of the code has ten digits, so the text is rebuilt from the hexadecimal
    // form: "5a656e33" is read two digits at a time as the characters Z, e, n and 3, which gives
    // the extension ".zen3Col".
    if (code.length() != 4)
    {
        const auto hex = juce::String::toHexString (pluginCode);
        code.clear();
        for (int i = 0; i + 1 < hex.length(); i += 2)
            code += juce::String::charToString (static_cast<juce::juce_wchar> (hex.substring (i, i + 2).getHexValue32()));
    }
    return "." + code.toLowerCase() + "Col";
}

void ImportExportMenu::refreshList()
{
    listData.removeAllChildren (nullptr);
    if (library != nullptr)
        for (const auto& entry : library->getLibraryTree())
        {
            const auto collection = entry[ids::collection].toString();
            // The tree has an entry per patch, so a collection name comes up many times; only its
            // first occurrence adds a row, and the rows keep that order.
            if (! listData.getChildWithProperty (listids::listData, collection).isValid())
                listData.appendChild (juce::ValueTree (listids::exportItem).setProperty (listids::listData, collection, nullptr), nullptr);
        }

    list.updateFonts();
    // The same row number may now stand for another collection, so the highlight and the stored
    // name are dropped together.
    list.deselectAllRows();
    selectedCollection.clear();
}

bool ImportExportMenu::selectCollection (const juce::String& collectionName)
{
    const auto item = listData.getChildWithProperty (listids::listData, collectionName);
    // An unknown name leaves the earlier selection as it was.
    if (! item.isValid())
        return false;
    list.selectRow (listData.indexOf (item));
    // Selecting a row from code does not go through listBoxItemClicked, so the name has to be
    // stored here as well.
    selectedCollection = collectionName;
    return true;
}

void ImportExportMenu::exportCollection (bool skipSelectionCheck)
{
    // skipSelectionCheck waives only the need for a highlighted row; a stored name is required
    // either way.
    if (selectedCollection.isEmpty() || (! skipSelectionCheck && list.getNumSelectedRows() == 0))
    {
        showImportStatus (statusNoSelection, {}, {});
        return;
    }

    const auto desktop = tessel::platform::desktopFolder();
    // The dialog opens with the collection's name filled in, on the desktop, or in the working
    // directory when there is no desktop path.
    const auto start = desktop.getFullPathName().isNotEmpty() ? desktop.getChildFile (selectedCollection)
                                                              : juce::File::getCurrentWorkingDirectory().getChildFile (selectedCollection);
    // The chooser is held in a member because launchAsync returns at once and the chooser must
    // live until the dialog is answered.
    exportChooser = makeFileChooser ("Export your collection: " + selectedCollection, start, {});
    juce::Component::SafePointer<ImportExportMenu> safeThis (this);
    // The dialog checks the name as typed, not the file written (the extension is put
    // right afterwards), so the question is asked here instead, whatever was typed.
    exportChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                                [safeThis] (const juce::FileChooser& chooser)
                                {
                                    // A cancelled dialog gives an empty File, which ends the
                                    // export without a message.
                                    if (safeThis != nullptr && chooser.getResult() != juce::File())
                                        safeThis->exportAfterAsking (chooser.getResult());
                                });
}

juce::File ImportExportMenu::exportTarget (const juce::File& chosen)
{
    // Whatever extension was typed is replaced: "Pads.zip" and "Pads" both become "Pads.zen3Col"
    // in the chosen folder. The overwrite question and the export both go through here, so they
    // speak of the same file.
    return chosen.getParentDirectory().getChildFile (chosen.getFileNameWithoutExtension() + collectionExtension());
}

bool ImportExportMenu::refuseFolderInTheWay (const juce::File& target)
{
    if (! target.isDirectory())
        return false;
    // The refusal stands even when there is no alert manager to explain it: true is returned
    // either way.
    if (alerts)
        alerts->showAlert ("WARNING",
                           "There's already a folder called: " + target.getFullPathName()
                               + "\nA collection cannot be saved under the name of a folder. Please export it under another name."
                                 "\nNothing was exported.",
                           {}, { "Close" });
    return true;
}

void ImportExportMenu::exportAfterAsking (const juce::File& chosen)
{
    const auto target = exportTarget (chosen);
    // A folder under that name is never replaced: nothing to ask.
    if (refuseFolderInTheWay (target))
        return;
    if (! target.exists())
    {
        exportTo (chosen);
        return;
    }
    if (! alerts)
        return;   // nobody to ask: nothing is replaced

    // The alert may outlive the menu, so the callback holds a weak reference and a copy of the
    // chosen file.
    juce::WeakReference<ImportExportMenu> weakThis (this);
    alerts->showAlert ("File already exists",
                       "There's already a file called: " + target.getFullPathName() + "\n\nAre you sure you want to overwrite it?",
                       [weakThis, chosen] (tessel::gui::AlertWithButtons*, juce::TextButton* button)
                       {
                           // Only the "Overwrite" button goes on; "Cancel", or an alert that ends
                           // without a button, leaves the existing file alone.
                           if (weakThis != nullptr && button != nullptr && button->getName() == "Overwrite")
                               weakThis->exportTo (chosen);
                       },
                       { "Overwrite", "Cancel" });
}

bool ImportExportMenu::exportTo (const juce::File& chosen)
{
    // The alert manager is needed for more than messages here: its alert supplies the worker that
    // writes the file.
    if (library == nullptr || chosen.getFullPathName().isEmpty() || ! alerts)
        return false;

    exportName = chosen.getFileNameWithoutExtension();
    const auto target = exportTarget (chosen);
    // Tested again although exportAfterAsking has done so, because time may have passed while the
    // overwrite question was open, and this method can be called directly.
    if (refuseFolderInTheWay (target))
        return false;

    // Every way this ends without a file says so, and none touches a file already there:
    // the collection file replaces it whole, or not at all.
    const auto tell = [this] (const juce::String& title, const juce::String& message)
    {
        alerts->showAlert (title, message, {}, { "Close" });
        // The false lets each failure below be told and returned in one statement.
        return false;
    };

    // The gathering has to come before the count and the items are read from the library. The
    // count is kept for the final message, which sets the exported patches against it.
    library->collectCollectionFiles (selectedCollection);
    const auto gathered = static_cast<int> (library->getExportFiles().size());
    if (gathered == 0)
        return tell ("WARNING", "No patch file of the collection " + selectedCollection + " was found.\nNothing was exported.");

    // The folder is made only once there is something to export, so an empty collection leaves no
    // new folder behind. The trailing dots are trimmed because the message adds its own.
    if (const auto folder = tessel::platform::createFolderIfMissing (target.getParentDirectory()); folder.failed())
        return tell ("ERROR", folder.getErrorMessage().trimCharactersAtEnd (".") + ".\nThe collection was not exported.");

    // The patches are read and the file written on the alert's worker, its progress shown:
    // a collection of thousands of patches takes seconds, and the window answers meanwhile.
    // What the export did comes back to the message thread, which says what is missing.
    struct Job
    {
        std::vector<MDL_Manager::ExportItem> items;
        MDL_Manager::CollectionExport result;
    };
    auto job = std::make_shared<Job>();
    // The items are fetched before the worker starts, and writeCollectionFile is static, so the
    // worker uses only the job and neither the menu nor its library pointer.
    job->items = library->getExportItems();
    juce::WeakReference<ImportExportMenu> weakThis (this);
    // Both functions share ownership of the job, so it lasts until the later one is done, even if
    // the menu goes first. The collection name is captured as a copy, since another row may be
    // clicked while the worker runs.
    alerts->showAlertWithThread ("EXPORTING...",
                                 [job, target] (tessel::gui::AlertWithThread* alert)
                                 {
                                     ScanProgress progress (*alert, [alert] (double p) { alert->progress = p; });
                                     job->result = MDL_Manager::writeCollectionFile (target, job->items, &progress);
                                 },
                                 [weakThis, job, target, collection = selectedCollection, gathered]
                                 {
                                     if (weakThis != nullptr)
                                         weakThis->exportFinished (job->result, target, collection, gathered);
                                 });
    // True means that the export has started; how it ended is known only in exportFinished.
    return true;
}

void ImportExportMenu::exportFinished (const MDL_Manager::CollectionExport& result, const juce::File& target,
                                       const juce::String& collection, int gathered)
{
    if (result.stopped || ! alerts)
        return;   // asked to stop: nothing was written, and the musician knows why

    // Written without everything, or not at all for want of a patch: the musician hears
    // what is missing.
    const auto tell = [this] (const juce::String& title, const juce::String& message)
    {
        alerts->showAlert (title, message, {}, { "Close" });
    };
    // The order matters: with no patch exported there may be no file either, and the patches are
    // then the reason to give, not the disk. A complete export passes all three tests and shows
    // nothing.
    if (result.exported == 0)
        tell ("WARNING", leftOutMessage (collection, gathered, result));
    else if (! result.written)
        tell ("ERROR", "The collection could not be written to " + target.getFullPathName()
                           + ".\nPlease check that the folder can be written to and that the disk has room, then try again.");
    else if (! result.leftOut.empty())
        tell ("WARNING", leftOutMessage (collection, gathered, result));
}

juce::String ImportExportMenu::leftOutMessage (const juce::String& collection, int gathered,
                                               const MDL_Manager::CollectionExport& result)
{
    using Reason = MDL_Manager::CollectionExport::Reason;
    struct Group
    {
        Reason reason;
        juce::String problem;   // a refusal's reason
        const char* one;        // what happened to one patch
        const char* many;       // and to several
    };
    // A patch refused for what it is says why, as the standard error stream does: one
    // group per reason given.
    std::vector<Group> groups;
    // The groups fix the order of the lines: unreadable patches first, then one group per reason
    // for refusal in the order met, and last those that did not fit.
    groups.push_back ({ Reason::unreadable, {}, "patch could not be read", "patches could not be read" });
    for (const auto& patch : result.leftOut)
        if (patch.reason == Reason::refused
            && std::none_of (groups.begin(), groups.end(), [&patch] (const Group& g) { return g.reason == Reason::refused && g.problem == patch.problem; }))
            groups.push_back ({ Reason::refused, patch.problem, "patch cannot go in a collection file", "patches cannot go in a collection file" });
    groups.push_back ({ Reason::full, {}, "patch did not fit, the collection file being full", "patches did not fit, the collection file being full" });

    // A few names in all, each cut to a length, so the alert has room for every line.
    constexpr int namesShown = 3, nameLength = 32;
    const auto shortened = [] (const juce::String& name)
    {
        if (name.length() <= nameLength)
            return name;
        auto cut = name.substring (0, nameLength);
        // The cut goes back to the last space so that no word is split: "Warm Analog Strings With
        // Slow Attack Layer" becomes "Warm Analog Strings With Slow...". A space in the first half
        // is ignored, as cutting there would leave too little of the name.
        if (const int space = cut.lastIndexOfChar (' '); space > nameLength / 2)
            cut = cut.substring (0, space);
        return cut.trimEnd() + "...";
    };

    juce::StringArray lines;
    // Counted across all groups, so the first lines use up the three names and later lines may
    // give only a number.
    int shown = 0;
    for (const auto& group : groups)
    {
        juce::StringArray names;
        int count = 0;
        for (const auto& patch : result.leftOut)
        {
            // A refused patch must match the group's problem too; otherwise it would be counted
            // once in every group of refusals.
            if (patch.reason != group.reason || (group.reason == Reason::refused && patch.problem != group.problem))
                continue;
            ++count;
            if (shown < namesShown)
            {
                names.add (shortened (patch.name));
                ++shown;
            }
        }
        // The groups for unreadable and unfitting patches exist from the start and may be empty;
        // such a group gets no line.
        if (count == 0)
            continue;

        // With five unreadable patches and then two refused ones, the lines read "5 patches could
        // not be read: A, B, C and 2 more." and "2 patches cannot go in a collection file
        // (reason)."
        auto line = juce::String (count) + " " + (count == 1 ? group.one : group.many);
        if (group.problem.isNotEmpty())
            line << " (" << group.problem << ")";
        if (! names.isEmpty())
        {
            line << ": " << names.joinIntoString (", ");
            if (count > names.size())
                line << " and " << (count - names.size()) << " more";
        }
        // A line that ends in a shortened name already closes with dots and gets no full stop.
        lines.add (line.endsWith ("...") ? line : line + ".");
    }

    // exportFinished uses this text for a partial export as well as for one that produced nothing,
    // so the opening sentence depends on the count.
    if (result.exported == 0)
        return "No patch of the collection " + collection + " could be exported.\n" + lines.joinIntoString ("\n")
             + "\nNothing was exported.";
    return "Exported " + juce::String (result.exported) + " of " + juce::String (gathered) + " patches of the collection "
         + collection + ".\n" + lines.joinIntoString ("\n");
}

void ImportExportMenu::importCollection()
{
    // The filter is built from the same extension that exportTarget gives to exported files.
    importChooser = makeFileChooser ("Import a collection", tessel::platform::desktopFolder(), "*" + collectionExtension());
    juce::Component::SafePointer<ImportExportMenu> safeThis (this);
    importChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                [safeThis] (const juce::FileChooser& chooser)
                                {
                                    // Cancelling gives an empty File, whose name is empty too.
                                    if (safeThis != nullptr && chooser.getResult().getFileName().isNotEmpty())
                                        safeThis->importFrom (chooser.getResult());
                                });
}

void ImportExportMenu::importFrom (const juce::File& file)
{
    if (library == nullptr || ! alerts)
        return;

    // Cleared at the start so that the counts of an earlier import are not taken for this one
    // while the worker runs.
    imported = invalid = duplicates = 0;
    juce::WeakReference<ImportExportMenu> weakThis (this);
    // The worker gets the library pointer itself and never reads the menu, so the library has to
    // outlive the worker even if the menu does not.
    auto* lib = library;
    // The worker fills its own result, which the finishing step reads after it has ended;
    // the menu may be gone by then (the result outlives both).
    auto result = std::make_shared<ImportResult>();
    alerts->showAlertWithThread ("IMPORTING...",
                                 [lib, file, result] (tessel::gui::AlertWithThread* alert)
                                 {
                                     ScanProgress progress (*alert, [alert] (double p) { alert->progress = p; });
                                     // A refusal for what the file says names it, as read here.
                                     result->status = lib->importCollectionFile (&progress, file, result->imported,
                                                                                  result->invalid, result->duplicates,
                                                                                  &result->refusedFor);
                                 },
                                 [weakThis, result]
                                 {
                                     // The members are written only here, through importFinished,
                                     // and never by the worker.
                                     if (weakThis != nullptr)
                                         weakThis->importFinished (*result);
                                 });
}

void ImportExportMenu::importFinished (const ImportResult& result)
{
    importStatus = result.status;
    // The counts are copied before the status is looked at, so a failed import leaves its own
    // numbers behind as well.
    imported = result.imported;
    invalid = result.invalid;
    duplicates = result.duplicates;

    // These failures have fixed texts that need neither an instrument nor a name.
    if (importStatus == MDL_Manager::importUnreadable || importStatus == MDL_Manager::importNoUserFolder
        || importStatus == MDL_Manager::importWriteFailed)
    {
        showImportStatus (importStatus, {}, {});
        return;
    }
    if (importStatus == MDL_Manager::importFolderNotCreated)
    {
        // Entry 1 of the scan folders is the user folder, the same order as the rows of the folder
        // list. With fewer than two entries the message goes out without a path.
        const auto* folders = library->getScanFolders();
        showImportStatus (importStatus, {}, folders != nullptr && folders->size() >= 2 ? (*folders)[1].getFullPathName() : juce::String());
        return;
    }

    if (importStatus == MDL_Manager::importOtherInstrument)
    {
        // refusedFor means different things by status: here it is the instrument the file belongs
        // to, further down the name of the collection that already exists.
        showImportStatus (importStatus, result.refusedFor, {});
        return;
    }
    if (importStatus == MDL_Manager::importCollectionExists)
    {
        showImportStatus (importStatus, {}, result.refusedFor);
        return;
    }
    // Any status not handled above ends as importDone, and the listener gets the counts, including
    // those of invalid and duplicate patches.
    importStatus = MDL_Manager::importDone;
    if (onImportFinished)
        onImportFinished (imported, invalid, duplicates);
}

void ImportExportMenu::deleteSelectedCollection()
{
    if (selectedCollection.isEmpty() || ! alerts)
        return;

    juce::WeakReference<ImportExportMenu> weakThis (this);
    // The name is copied into the callback when the question is asked, because selectedCollection
    // can change while the alert is open and refreshList clears it. Only a button named "Delete"
    // goes through with the removal.
    alerts->showAlert ("WARNING", "Move the selected collection to the trash?\nThis action cannot be undone.",
                       [weakThis, collection = selectedCollection] (tessel::gui::AlertWithButtons*, juce::TextButton* button)
                       {
                           if (weakThis == nullptr || button == nullptr || button->getName() != "Delete")
                               return;
                           weakThis->library->removeCollection (collection);
                           weakThis->refreshList();
                           if (weakThis != nullptr && weakThis->onCollectionRemoved)
                               weakThis->onCollectionRemoved();
                       },
                       { "Delete", "Cancel" });
}

juce::String ImportExportMenu::importStatusMessage (int status, const juce::String& instrument, const juce::String& name)
{
    switch (status)
    {
        case MDL_Manager::importOtherInstrument: return "The imported file belongs to a different instrument: " + instrument;
        case MDL_Manager::importUnreadable: return "The imported file is corrupted and cannot be read.";
        case MDL_Manager::importNoUserFolder: return "Could not place the imported patches in User Directory.\nPlease add a valid User Directory location and re-attempt the import.";
        case MDL_Manager::importCollectionExists: return "A collection already exists with the name: " + name
                       + "\nTo avoid overwriting patches, please rename or remove the existing collection and try importing again.";
        // This code is the menu's own rather than the library's; it shares the table so that
        // exportCollection can report through the same path.
        case statusNoSelection: return "Please select a collection from the list.";
        case MDL_Manager::importWriteFailed: return "There was a problem importing the file.\nPlease try again and contact support if the problem persists.";
        case MDL_Manager::importFolderNotCreated: return "Could not create the User Directory " + name + ".\nPlease add a valid User Directory location and re-attempt the import.";
        // A status without a text, importDone among them, gives an empty string, which
        // showImportStatus takes as nothing to show.
        default: return {};
    }
}

void ImportExportMenu::showImportStatus (int status, const juce::String& instrument, const juce::String& name)
{
    const auto message = importStatusMessage (status, instrument, name);
    if (message.isNotEmpty() && alerts)
        alerts->showAlert ("ERROR", message, {}, { "Close" });
}

void ImportExportMenu::updateFonts()
{
    list.updateFonts();
    if (browserLookAndFeel != nullptr)
        for (auto* button : { &exportButton, &importButton, &deleteButton })
            button->setLookAndFeel (browserLookAndFeel);
}

void ImportExportMenu::paint (juce::Graphics& g)
{
    g.setColour (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    g.fillRect (getLocalBounds().expanded (1));
}

void ImportExportMenu::resized()
{
    const int W = getWidth(), H = getHeight();
    // The first layout with a height fixes the measures for the header, footer and buttons, so
    // they keep their size when the panel is resized later. A parent height of 0 is not kept: the
    // next call tries again.
    if (cachedParentHeight == 0)
    {
        cachedParentHeight = getParentComponent() != nullptr ? getParentHeight() : H;
        cachedWidth = W;
    }
    const auto P = static_cast<float> (cachedParentHeight);
    const auto B = static_cast<float> (cachedWidth);

    // The header takes its tenth first and the footer at most what is left, so in a very low panel
    // the two never overlap and the list shrinks to nothing.
    const int hh = juce::jmin (H, static_cast<int> (P * 0.1f));
    const int hf = juce::jmin (static_cast<int> (P * 0.1f), H - hh);
    header.setBounds (0, 0, W, hh);
    list.setBounds (0, hh, W, juce::jmax (0, H - hh - hf));
    footer.setBounds (0, H - hf, W, hf);

    const int gap = static_cast<int> (B * 0.1f), width = static_cast<int> (B * 0.2f);
    const int inset = static_cast<int> (P * 0.015f);
    // Gaps and buttons are taken from the remaining width, so none runs past the right edge. With
    // a cached width of 300 the gap is 30 and the button 60, which puts the buttons at 30, 120 and
    // 210; a narrower panel shortens the last ones, down to 0.
    int remaining = juce::jmax (0, W), x = 0;
    for (auto* button : { &exportButton, &importButton, &deleteButton })
    {
        const int g = juce::jmin (remaining, gap);
        x += g;
        remaining -= g;
        const int w = juce::jmin (remaining, width);
        button->setBounds (x, H - hf + inset, w, juce::jmax (0, hf - 2 * inset));
        x += w;
        remaining -= w;
    }

    // A list 400 wide gets a bar of 10; when the rounding gives 0, the default thickness is used.
    const int thickness = juce::roundToInt (list.getWidth() * 0.025f);
    list.getViewport()->setScrollBarThickness (thickness > 0 ? thickness : getLookAndFeel().getDefaultScrollbarWidth());
}
}
