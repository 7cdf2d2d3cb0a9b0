#pragma once

// The patch browser template: it owns the panes (library view, bottom bar, metadata
// display, folder manager with its collection panel, save dialog, macro strip, logo),
// wires them to each other and to the flows of PatchBrowserBase, and keeps the browse,
// save and folder views in the GUI state, so an editor opened again shows the same view.
// The product's instance (Zen_PatchBrowser) adds the layout and the frame.
//
// Message thread.

#include "browser/PatchBrowserBase.h"
#include "browser/importexport/ImportExportMenu.h"
#include "browser/panels/MacroSection.h"
#include "browser/programchange/ProgramChange_List.h"
#include "gui/skin/DecodedImageCache.h"
#include "patches/resources/EmbeddedResources.h"
#include "browser/BrowserStateIds.h"
#include "patches/patchfile/PatchIds.h"

namespace tessel::upb
{
template <typename PatchLibraryType, typename BottomBarType, typename MetadataDisplayType, typename DirectoryMenuType,
          typename SaveMenuType>
class PatchBrowser : public PatchBrowserBase, private juce::ComponentListener
{
public:
    explicit PatchBrowser (PatchManager& manager, bool withProgramChange = true)
        : PatchBrowserBase (manager),
          macroSection (library),
          metadataDisplay (library),
          patchLibrary (patchFolders, manager, guiState, alerts),
          saveMenu (guiState, manager, alerts),
          bottomBar (&manager.audition, withProgramChange),
          directoryMenu (manager, patchFolders, guiState, library, library->getLibraryFile().getFullPathName(), alerts),
          collectionMenu (library, library->getLibraryFile().getFullPathName(), alerts)
    {
        auto& gui = *guiState;
        const bool saveVisible = static_cast<bool> (gui[browserids::saveMenuVisible]);
        const bool directoryVisible = static_cast<bool> (gui[browserids::addCollectionVisible]) && ! saveVisible;

        addAndMakeVisible (metadataDisplay);
        metadataDisplay.setOpaque (true);
        addAndMakeVisible (patchLibrary);
        addAndMakeVisible (bottomBar);
        bottomBar.setOpaque (true);
        addChildComponent (saveMenu);
        saveMenu.setOpaque (true);
        saveMenu.setVisible (saveVisible);
        addAndMakeVisible (macroSection);
        macroSection.setOpaque (true);
        addChildComponent (directoryMenu);
        directoryMenu.setOpaque (true);
        directoryMenu.setVisible (directoryVisible);
        directoryMenu.addAndMakeVisible (collectionMenu);
        directoryMenu.addComponentListener (this);
        logo.setName ("tsLogo");
        addAndMakeVisible (logo);

        patchLibrary.saveMenu = &saveMenu;
        patchLibrary.directoryMenu = &directoryMenu;
        patchLibrary.metadataDisplay = &metadataDisplay;
        patchLibrary.audition = &manager.audition;
        patchLibrary.legacyDestination = [this] { return saveMenu.lastDirectory; };
        if (directoryVisible)
            bottomBar.showDirectoryMenuLayout();
        else if (saveVisible)
            bottomBar.showSaveMenuLayout();
        else
            bottomBar.showLibraryLayout();
        bottomBar.setGuiProperties (guiState);

        wireCallbacks();
        directoryMenu.bottomBar = &bottomBar;
        directoryMenu.saveMenu = &saveMenu;

        // The captions read "MACRO 1" to "MACRO 4" until the library reports a selection.
        macroSection.attachParameters (manager.getParameterTree());

        logo.setImage (tessel::DecodedImageCache::fromMemory (tessel::resources::TSlogowhiteorangedot_png,
                                                             tessel::resources::TSlogowhiteorangedot_pngSize),
                       juce::RectanglePlacement::centred);

        // From here on, a patch loaded into the save form first puts its lists on "NO TAG".
        saveMenu.resetListsOnLoad = true;

        // The current patch, as if the library had just selected it. The save form takes it
        // too, unless the last editor left the form on this very patch: then it comes back
        // as it was (restored from "IVT_State"), with whatever the user had typed.
        showCurrentPatch (true);

        GUI_Base::propagateLookAndFeel (*this, &lookAndFeel);
    }

    ~PatchBrowser() override
    {
        // The audio thread reads the audition flag: cleared before the note-off goes out.
        patchManager.audition.setActive (false);
        directoryMenu.removeComponentListener (this);
        setLookAndFeel (nullptr);
    }

    void showSaveMenu() override
    {
        saveMenu.setVisible (true);
        guiState->setProperty (browserids::saveMenuVisible, true, nullptr);
        bottomBar.showSaveMenuLayout();
        directoryMenu.setVisible (false);
    }

    void hideSaveMenu() override
    {
        saveMenu.setVisible (false);
        guiState->setProperty (browserids::saveMenuVisible, false, nullptr);
        bottomBar.showLibraryLayout();
        directoryMenu.setVisible (false);
        guiState->setProperty (browserids::addCollectionVisible, false, nullptr);
    }

    void openDirectoryMenu()
    {
        directoryMenu.setVisible (true);
        directoryMenu.toFront (false);
        directoryMenu.takeSnapshot();
        guiState->setProperty (browserids::addCollectionVisible, true, nullptr);
        bottomBar.showDirectoryMenuLayout();
        collectionMenu.refreshList();
    }

    void closeDirectoryMenu()
    {
        directoryMenu.hideMenu();
        if (isSaveMenuVisible())
            bottomBar.showSaveMenuLayout();
        else
            bottomBar.showLibraryLayout();
        if (directoryMenu.hasListChanged())
            patchLibrary.refreshFromPatchFiles();
    }

    // Selects the collection in the collection panel and exports it at once.
    void exportCollection (const juce::String& name)
    {
        collectionMenu.refreshList();
        if (collectionMenu.selectCollection (name))
            collectionMenu.exportCollection (true);
    }

    PatchLibraryType& getPatchLibrary() { return patchLibrary; }
    BottomBarType& getBottomBar() { return bottomBar; }
    MetadataDisplayType& getMetadataDisplay() { return metadataDisplay; }
    DirectoryMenuType& getDirectoryMenu() { return directoryMenu; }
    SaveMenuType& getSaveMenu() { return saveMenu; }
    MacroSection& getMacroSection() { return macroSection; }
    ImportExportMenu& getCollectionMenu() { return collectionMenu; }
    juce::ImageComponent& getLogo() { return logo; }

protected:
    PatchLibrary& libraryView() override { return patchLibrary; }
    void showPlayingPatch() override { showCurrentPatch (false); }
    juce::ValueTree saveForm() override { return saveMenu.formTree; }
    juce::String saveLocation() override { return saveMenu.lastDirectory; }
    void setSaveLocation (const juce::String& path) override { saveMenu.directoryChosen (path); }
    void addPatchFolder (const juce::File& folder) override { directoryMenu.addFolder (folder); }
    void refreshSaveMenuLists() override { saveMenu.refreshLists(); }

    void resetSaveFormForInit() override
    {
        saveMenu.clearForm();
        for (auto* list : { &saveMenu.collectionList, &saveMenu.categoryList, &saveMenu.typesList, &saveMenu.timbresList })
            list->selectNoTag();
    }

    void applyFontScale() override
    {
        for (auto* list : { &saveMenu.collectionList, &saveMenu.categoryList, &saveMenu.typesList, &saveMenu.timbresList })
            list->updateFonts();
        metadataDisplay.refreshLayout();
        directoryMenu.refreshLists();
        collectionMenu.getList().updateFonts();
        if (auto* slots = patchLibrary.getProgramChangeList())
            slots->updateFonts();
        patchLibrary.getSearchBar().applyFontToAllText (lookAndFeel.getTextBarFont());
    }

    std::vector<TransformablePopup*> scaledPopups() override
    {
        auto popups = patchLibrary.getScaledPopups();
        for (auto& more : { saveMenu.getScaledPopups(), directoryMenu.getScaledPopups(), bottomBar.getScaledPopups() })
            popups.insert (popups.end(), more.begin(), more.end());
        return popups;
    }

    void componentMovedOrResized (juce::Component& moved, bool, bool wasResized) override
    {
        // The collection panel takes the right 30 % of the folder manager.
        if (&moved == &directoryMenu && wasResized)
        {
            const int left = juce::roundToInt (0.7 * directoryMenu.getWidth());
            collectionMenu.setBounds (left, 0, directoryMenu.getWidth() - left, directoryMenu.getHeight());
        }
    }

    // Every pane shows the current patch, as if the library had just selected it; the save
    // form only when it is not on that very patch already, when asked to keep it.
    void showCurrentPatch (bool keepFormOnSamePatch)
    {
        const auto entry = playingPatchAsSelection();
        if (! entry.isValid())
            return;
        const auto path = entry[ids::path].toString();
        patchLibrary.getPatchList().patchSelectionChanged (entry);
        patchLibrary.getList (PatchLibrary::collectionColumn).patchSelectionChanged (entry);
        if (! keepFormOnSamePatch || ! saveMenu.formTree.hasProperty (ids::path) || saveMenu.formTree[ids::path].toString() != path)
            saveMenu.patchSelectionChanged (entry);
        macroSection.patchSelectionChanged (entry);
        metadataDisplay.patchSelectionChanged (entry);
    }

    void wireCallbacks()
    {
        connectLibraryView();
        bottomBar.previousButton.onClick = [this] { patchLibrary.loadPreviousPatch(); };
        bottomBar.nextButton.onClick = [this] { patchLibrary.loadNextPatch(); };
        bottomBar.randomButton.onClick = [this] { patchLibrary.loadRandomPatch(); };
        bottomBar.saveButton.onClick = [this] {
            if (bottomBar.saveButton.isQuickSave)
                doQuickSave();
            else
                doSaveAs();
        };
        bottomBar.clearButton.onClick = [this] { saveMenu.clearForm(); };
        bottomBar.closeButton.onClick = [this] { setVisible (false); };
        bottomBar.initButton.onClick = [this] { loadInitPatch(); };
        bottomBar.programChangeButton.onClick = [this] {
            const bool show = ! patchLibrary.isProgramChangeVisible();
            patchLibrary.setProgramChangeVisible (show);
            guiState->setProperty (browserids::showProgChange, show, nullptr);
        };

        patchLibrary.onCloseRequest = [this] { bottomBar.closeButton.triggerClick(); };
        patchLibrary.onOpenDirectoryMenu = [this] { openDirectoryMenu(); };
        patchLibrary.onExportCollection = [this] (juce::String name) { exportCollection (name); };
        // A rescan or a removal of this instance's own empties the save form; what the
        // library gained elsewhere only adds to its lists.
        patchLibrary.onLibraryRebuilt = [this] {
            saveMenu.libraryChangedHere();
            collectionMenu.refreshList();
        };
        patchLibrary.onPatchesRemoved = [this] { saveMenu.libraryChangedHere(); };
        // A start's read of the library ends after the browser opened: what it could not
        // read is said then (the editor's first look has taken what was said before).
        patchLibrary.onLibraryChanged = [this] {
            if (getParentComponent() != nullptr)
                showLibraryNotices();
        };
        patchLibrary.onCaughtUp = [this] {
            saveMenu.takeInLibrary();
            if (! directoryMenu.isVisible())
                return;   // the collection panel is filled when it opens
            const auto chosen = collectionMenu.getSelectedCollection();
            collectionMenu.refreshList();
            if (chosen.isNotEmpty())
                collectionMenu.selectCollection (chosen);
        };
        patchLibrary.collectionMenuButton.onClick = [this] { openDirectoryMenu(); };

        saveMenu.refreshButton.onClick = [this] { patchLibrary.refreshFromPatchFiles(); };
        saveMenu.folderButton.onClick = [this] { openDirectoryMenu(); };
        saveMenu.onDirectoryChosen = [this] (juce::String path) { directoryMenu.setSaveLocation (path); };

        directoryMenu.closeButton.onClick = [this] { closeDirectoryMenu(); };
        collectionMenu.onCollectionRemoved = [this] { saveMenu.libraryChangedHere(); };
        collectionMenu.onImportFinished = [this] (int imported, int invalid, int duplicates) {
            showImportAlert (imported, invalid, duplicates);
        };
    }

    MacroSection macroSection;
    MetadataDisplayType metadataDisplay;
    PatchLibraryType patchLibrary;
    SaveMenuType saveMenu;
    BottomBarType bottomBar;
    DirectoryMenuType directoryMenu;
    ImportExportMenu collectionMenu;
    juce::ImageComponent logo;
};
}
