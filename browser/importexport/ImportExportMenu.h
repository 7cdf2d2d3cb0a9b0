#pragma once

// The collection panel inside the folder menu: a list of the library's collections, one
// row each in order of first appearance, and "Export", "Import" and "Delete" under it.
//
// Export writes every saved patch of the chosen collection into one compressed collection
// file named after the file the user picked, always with the ".zen3Col" extension. A file
// already there under that name is replaced only when the musician agrees ("File already
// exists"), whatever name was typed; a folder there under that name is never replaced:
// the musician is told so, and nothing is written. The patches are read and the file
// written on the progress alert's worker ("EXPORTING...", its bar following the patches),
// so the window answers throughout. The file is replaced whole or not at all: a write
// that fails (a folder that cannot be written, a full disk) says so in an "ERROR" alert,
// and a collection with no patch left to export (no file found, or none that could be
// read and stored) writes nothing and says so in a "WARNING"; either way a file already
// there stays as it was. An export that leaves some patches out (unreadable, too large, a
// full collection file) writes the rest and names what is missing, and why, in a
// "WARNING". Import reads such a file on the progress alert's worker ("IMPORTING..."),
// writing its new, valid patches into the user patch folder; the counts go to
// onImportFinished on the message thread, errors to an "ERROR" alert. Delete moves a
// collection's files to the trash after asking.
//
// The workers touch only the library's import (which never runs listeners off the
// message thread), the export's own list of files, and their own results, which they
// share with the finishing steps: everything those steps report, the texts of an imported
// file's refusals included, was read on the worker, so the message thread never reads
// the files. File choosers come from makeFileChooser. Message thread otherwise.

#include "browser/BrowserStateIds.h"
#include "browser/panels/ListHeader.h"
#include "browser/widgets/LibraryViewPieces.h"
#include "gui/SharedPointerHandle.h"
#include "patches/library/MDL_Manager.h"

#include <functional>
#include <memory>

namespace tessel::gui { class AlertManager; }

namespace tessel::upb
{
class ImportExportMenu;

class ImportExportMenu_List : public GUI_Base, public juce::ListBox, public juce::ListBoxModel
{
public:
    explicit ImportExportMenu_List (juce::ValueTree& listData);

    std::function<void (juce::String)> onRowClicked;

    void updateFonts() override;
    int getNumRows() override { return listData.getNumChildren(); }
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void backgroundClicked (const juce::MouseEvent&) override { deselectAllRows(); }

private:
    juce::ValueTree& listData;
};

class ImportExportMenu : public GUI_Base, public juce::Component
{
public:
    // Import results that are not the library's own: the export's "choose a collection".
    static constexpr int statusNoSelection = 5;

    // The library path is what the folder menu hands on; the panel itself does not use it.
    ImportExportMenu (MDL_Manager* library, const juce::String& libraryPath,
                      tessel::gui::SharedPointerHandle<tessel::gui::AlertManager> alerts);
    ImportExportMenu (MDL_Manager* library, tessel::gui::SharedPointerHandle<tessel::gui::AlertManager> alerts)
        : ImportExportMenu (library, {}, std::move (alerts)) {}
    ~ImportExportMenu() override;

    // (imported, invalid, duplicates) after an import that got as far as the patches.
    std::function<void (int, int, int)> onImportFinished;
    // After "Delete" removed the selected collection's patches from the library.
    std::function<void()> onCollectionRemoved;

    // ".zen3Col": the plug-in code, lower-cased, and "Col".
    static juce::String collectionExtension();

    // Rebuilds the list from the library; nothing is selected afterwards.
    void refreshList();
    // Selects the collection (as a click on its row would); false when it is not listed.
    bool selectCollection (const juce::String& collectionName);
    // Asks for a file and writes the selected collection into it. skipSelectionCheck lets
    // the collection list's own "Export" run without a selected row here.
    void exportCollection (bool skipSelectionCheck);
    // The file an export to the chosen file writes: its name with the collection extension.
    static juce::File exportTarget (const juce::File& chosen);
    // What the export chooser's result runs: when the file that will be written is there
    // already, asks first ("File already exists"); exportTo once the musician agrees.
    void exportAfterAsking (const juce::File& chosen);
    // Writes the selected collection into the file as a collection file named after it;
    // any extension typed is replaced. What the export chooser's result runs. The file is
    // written on a progress alert's worker ("EXPORTING..."); false, after an alert, when
    // the export did not start. A file that was not written, or written without some of
    // the collection's patches, is followed by an alert that says so, how many and which.
    bool exportTo (const juce::File& chosen);
    // What the alert says of an export of `gathered` patches of the collection that left
    // some out: how many went in (or that none did), and what was left out, by reason (a
    // refusal with what the collection file could not take), with the first few names.
    static juce::String leftOutMessage (const juce::String& collection, int gathered,
                                        const MDL_Manager::CollectionExport& result);
    void importCollection();
    // Imports the file on the alert's worker; what the import chooser's result runs.
    void importFrom (const juce::File& file);
    void deleteSelectedCollection();
    void showImportStatus (int status, const juce::String& instrument, const juce::String& name);
    static juce::String importStatusMessage (int status, const juce::String& instrument, const juce::String& name);

    const juce::String& getSelectedCollection() const { return selectedCollection; }
    juce::ValueTree& getListData() { return listData; }
    ImportExportMenu_List& getList() { return list; }
    int getImportStatus() const { return importStatus; }

    void updateFonts() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    juce::TextButton exportButton { "Export" }, importButton { "Import" }, deleteButton { "Delete" };

private:
    // What an import found, filled on the worker and read by the finishing step once the
    // worker has ended: the library's status and counts, and for a refusal that names
    // them, the file's "instrument" and "name" (rootRead says whether the file read).
    struct ImportResult
    {
        int status = MDL_Manager::importDone;
        int imported = 0, invalid = 0, duplicates = 0;
        juce::String refusedFor;   // the instrument or collection a refusal names
    };

    // True, after saying so, when a folder stands where the collection file would go.
    bool refuseFolderInTheWay (const juce::File& target);
    void importFinished (const ImportResult&);
    void exportFinished (const MDL_Manager::CollectionExport& result, const juce::File& target,
                         const juce::String& collection, int gathered);

    MDL_Manager* library;
    tessel::gui::SharedPointerHandle<tessel::gui::AlertManager> alerts;
    int importStatus = MDL_Manager::importDone;
    juce::ValueTree listData { listids::exportTree };
    juce::String exportName, selectedCollection;
    int imported = 0, invalid = 0, duplicates = 0;
    std::unique_ptr<juce::FileChooser> exportChooser, importChooser;
    ImportExportMenu_List list { listData };
    ListHeader header { "IMPORT/EXPORT COLLECTION" }, footer { {} };
    int cachedWidth = 0, cachedParentHeight = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ImportExportMenu)
};
}
