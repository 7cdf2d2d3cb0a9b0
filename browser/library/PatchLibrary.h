#pragma once

// The library view of the patch browser: five columns of lists (Collection, Category,
// Types, Timbres, Patch) and, when asked for, the program-change slots, with a row of
// buttons over the headers (sort, rescan, collection menu, clear slots, AND/OR).
//
// Filtering. Selecting tags narrows the patch list through four stages, each reading the
// result of the one before: collection, category, types, timbres. A stage keeps the
// library entries it passes in an array that shares the library's own trees (no copies),
// so a metadata edit shows in every stage at once. Types and timbres combine their
// selected tags by OR (any) or AND (all). A stage is recomputed from the selection its
// list shows, so the result never depends on the order in which a list reports the
// changes of its items; a change in a list refills every list to its right, which then
// starts at "ALL". The patch list shows the last stage, or the whole library when the
// search text starts with "~", narrowed by the search (case-blind, in the name, author or
// notes).
//
// Rescans run on the progress alert's worker; the library installs what the worker found
// on the message thread, and this view rebuilds its lists when the job has ended. Nothing
// here runs off the message thread.
//
// Other instances. The library is shared by every instance of the process, so entries
// come in that this view did not add (another instance's save). The lists remember the
// library version they were built from: an entry added elsewhere brings them up to date
// soon after (once per burst, from the message loop) while the browser is open, and a
// browser that opens again catches up first, keeping the selected tags and the scroll.

#include "browser/lists/PatchLibrary_List.h"
#include "browser/lists/PatchLibrary_PatchList.h"
#include "browser/panels/ListHeader.h"
#include "browser/programchange/ProgramChange_List.h"
#include "browser/widgets/LibraryViewPieces.h"
#include "gui/SharedPointerHandle.h"
#include "patches/manager/PatchManager.h"
#include "model/listeners/ValueTreeListener.h"

#include <array>
#include <vector>

namespace tessel::gui { class AlertManager; }

namespace tessel::upb
{
class SaveMenu;
class DirectoryMenu;
class MetadataDisplay;

class PatchLibrary : public GUI_Base,
                     public juce::Component,
                     public juce::ValueTree::Listener,
                     public juce::TextEditor::Listener,
                     public PatchManager::Listener,
                     public MDL_Manager::Listener,
                     private juce::AsyncUpdater
{
public:
    enum Column { collectionColumn, categoryColumn, typesColumn, timbresColumn, numTagColumns };

    PatchLibrary (juce::Array<juce::File>& folders, PatchManager& patchManager,
                  std::shared_ptr<juce::ValueTree>& guiState,
                  tessel::gui::SharedPointerHandle<tessel::gui::AlertManager> alerts);
    ~PatchLibrary() override;

    // Set by the browser.
    std::function<void (bool, juce::ValueTree)> favouriteCallback;
    std::function<void (int, juce::ValueTree)> alphaCallback;
    std::function<void()> onRefreshRequest, onCloseRequest, onOpenDirectoryMenu;
    std::function<void (juce::String, juce::String)> onCollectionRename, onPatchRename;
    std::function<void (juce::String)> onExportCollection;
    // After a rescan (or legacy conversion) has rebuilt the lists: the browser rebuilds the
    // save form's lists (emptying the form) and the collection panel's list.
    std::function<void()> onLibraryRebuilt;
    // After the lists caught up with entries changed elsewhere: the same for the browser's
    // other lists, keeping what they have selected.
    std::function<void()> onCaughtUp;
    // After a "Delete" in the collection or patch list removed patches from the library.
    std::function<void()> onPatchesRemoved;
    // After the library was read or made again (a start's read ends after the browser
    // opened): the browser says what the library had to tell.
    std::function<void()> onLibraryChanged;
    SaveMenu* saveMenu = nullptr;
    DirectoryMenu* directoryMenu = nullptr;
    MetadataDisplay* metadataDisplay = nullptr;
    AuditionProcessor* audition = nullptr;
    // The folder converted legacy patches go to (the save form's location).
    std::function<juce::String()> legacyDestination;

    virtual void refreshLists();
    virtual void rebuildFromLibrary();
    virtual void updatePatchList (bool useFilter);
    virtual void loadPreviousPatch() { patchList.selectPrevious (false); }
    virtual void loadNextPatch() { patchList.selectNext (false); }
    virtual void loadRandomPatch() { patchList.selectRandomPatch(); }
    virtual void setPatchSortType (int sortType);
    virtual bool launchLegacyPatchesDialogue();
    juce::ValueTree& getLibraryTree() { return library->getLibraryTree(); }

    void setProgramChangeVisible (bool shouldShow);
    bool isProgramChangeVisible() const { return programChangeShown; }
    void refreshFromPatchFiles();
    bool launchInvalidPatchesDialogue();
    // After a refresh: names the patches the library had no room for, and what makes room.
    bool launchLeftOutPatchesDialogue();
    void launchScanLegacyPatchesTask();
    void initSortTypesPopup();
    void reloadLibrary();
    void rebuildLists() { rebuildFromLibrary(); }
    // Rebuilds the lists when the library's entries changed since they were built (another
    // instance saved, say), keeping the selected tags and the scroll position; nothing
    // when they are up to date or a rescan of this view runs.
    void catchUpWithLibrary();
    void restoreListSelections();
    void updateListboxesAfterSave (juce::ValueTree state);
    juce::Identifier getSearchField() const;
    // "Name, Other" from paths: at most 11 names, then "...".
    static juce::String listFileNames (const std::vector<juce::String>& paths);

    // The entries each filter stage passes, in order (shared with the library).
    const juce::Array<juce::ValueTree>& getStage (Column column) const { return stages[static_cast<size_t> (column)]; }
    PatchLibrary_List& getList (Column column) { return *tagLists[static_cast<size_t> (column)]; }
    PatchLibrary_PatchList& getPatchList() { return patchList; }
    // Shown over the patch list while the stored library is still being read (a browser
    // opened during the start); its lists fill when the library is there.
    const juce::Label& getLoadingNotice() const { return loadingNotice; }
    ListHeader& getPatchHeader() { return patchHeader; }
    SearchBar& getSearchBar() { return patchHeader.textBar; }
    TransformablePopup& getSortPopup() { return sortPopup; }
    ProgramChange_List* getProgramChangeList() const { return programChangeList.get(); }
    // The menus whose item height follows the editor's scale: the sort menu, the search
    // options and the collection and patch lists' popups.
    std::vector<TransformablePopup*> getScaledPopups();
    int getSortType() const { return sortType; }
    bool isAndMode (Column column) const { return column == typesColumn ? typesAnd : timbresAnd; }
    bool isRescanning() const { return rescanning; }

    // Sets the search text as typing it would.
    void setSearchText (const juce::String& text);

    // While one lives, the tag lists change as they would, and the patch list is filled
    // once, when the outermost ends: a rebuild or a restore of every list's selection
    // refills it once, not once per list.
    class ListBatch
    {
    public:
        explicit ListBatch (PatchLibrary& viewToUse) : view (viewToUse) { ++view.batchDepth; }
        ~ListBatch();

    private:
        PatchLibrary& view;
        JUCE_DECLARE_NON_COPYABLE (ListBatch)
    };

    void paint (juce::Graphics&) override;
    void resized() override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void libraryChanged (juce::ValueTree entry) override;
    void entryAdded (juce::ValueTree entry) override;

    IconButton sortButton, refreshButton, collectionMenuButton, clearSlotsButton;
    juce::TextButton typesAndOrButton, timbresAndOrButton;

private:
    void applyTagSelection (Column column);
    juce::StringArray selectedTags (Column column) const;
    void collectTags (const juce::Array<juce::ValueTree>& entries, Column from);
    void afterRescan();
    // Rebuilds every list from the library, keeping the selected tags and the scroll.
    void rebuildKeepingView();
    void handleAsyncUpdate() override;
    void setUpAndOrButton (juce::TextButton& button, bool& flag, const juce::Identifier& key);
    void andOrClicked (juce::TextButton& button, bool& flag, const juce::Identifier& key, Column column);

    std::shared_ptr<juce::ValueTree> browserState;
    tessel::ValueTreeListener browserStateListener;
    PatchManager* patchManager;
    tessel::gui::SharedPointerHandle<tessel::gui::AlertManager> alerts;
    MDL_Manager* library;
    std::shared_ptr<juce::ValueTree>& guiState;
    juce::Array<juce::File>& folders;

    std::array<juce::Array<juce::ValueTree>, numTagColumns> stages;
    // The selection each stage was last computed for; cleared when its input changes.
    std::array<juce::StringArray, numTagColumns> computedFor;
    std::array<bool, numTagColumns> stageValid {};

    ListHeader collectionHeader { "Collection" }, categoryHeader { "Category" }, typesHeader { "Types" },
        timbresHeader { "Timbres" }, patchHeader { "Patch" }, programChangeHeader { "Program Change" };
    std::array<std::unique_ptr<PatchLibrary_List>, numTagColumns> tagLists;
    PatchLibrary_PatchList patchList;
    std::unique_ptr<ProgramChange_List> programChangeList;

    bool programChangeShown = false;
    juce::String searchText;
    bool searching = false;
    TransformablePopup sortPopup;
    int sortType = 4;
    float columnCount = 5.0f;
    bool typesAnd = false, timbresAnd = false;
    WhiteBorder border;
    juce::Label loadingNotice { "Library Loading", "Loading the patch library..." };
    void showWhetherLoading();
    bool rescanning = false;
    juce::int64 listsVersion = -1;   // the library version the lists were built from
    int batchDepth = 0;
    bool patchListPending = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PatchLibrary)
};
}
