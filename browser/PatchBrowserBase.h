#pragma once

// What the patch browser does apart from owning its panes: the save flows (quick save,
// save as, the common save step), metadata edits that reach the file, the library and
// every list together, patch and collection renames, the Init patch, and the summary of
// a collection import. The browser template (PatchBrowser.h) derives from this, owns the
// panes and answers the few questions these flows ask of them (the save form, the save
// location, the folder list).
//
// Every flow runs on the message thread, except the file work of a collection rename,
// which runs on the progress alert's worker ("RENAMING..."): the worker only rewrites
// patch files and collects what it did; the library entries and lists are changed when
// it has ended, on the message thread.
//
// Files: a metadata edit rewrites the patch file atomically (a temporary sibling renamed
// over it), so a failed write leaves the patch as it was and changes nothing else. A save
// never replaces a file without asking first, naming the patch and collection it holds.
//
// Alerts show over the browser's parent (the editor's container), so a quick save from
// the header asks its question over the editor while the browser is closed.
//
// A patch that does not load (a file cut short, say) leaves the sound and the header on
// the patch that plays; the browser's panes, which followed the click, the arrow or the
// program change to it, go back to that patch, and an "ERROR" alert names the patch and
// why. Loads that failed while no editor was open are told when the next one opens.

#include "browser/library/PatchLibrary.h"
#include "browser/lookandfeel/BrowserLookAndFeel.h"
#include "gui/alerts/AlertManager.h"

namespace tessel::upb
{
class PatchBrowserBase : public GUI_Base, public juce::Component, public PatchManager::Listener
{
public:
    explicit PatchBrowserBase (PatchManager& patchManager);
    ~PatchBrowserBase() override;

    // The "GUIProperties" tree a browser starts with when the patch manager has none.
    static juce::ValueTree createGuiState();

    virtual bool loadInitPatch();
    virtual void setPatchFavState (bool favourite, juce::ValueTree entry);
    virtual void editPatchMetadata (juce::ValueTree entry, std::function<void (juce::ValueTree&)> edit);
    void setPatchAlphaState (int alpha, juce::ValueTree entry);

    void doQuickSave();
    void doSaveAs();
    // What the save chooser's result runs (an empty file does nothing). A file already
    // there is replaced only after a question that names its patch and collection.
    void saveAsChosenFile (const juce::File& chosen);
    // The patch name a file chosen in the save dialog stands for: its name without ".xml".
    static juce::String patchNameFromChosenFile (const juce::File& chosen);
    bool savePatchToFile (const juce::String& folderPath, bool overwrite);
    void renamePatch (const juce::String& newPath, const juce::String& oldPath);
    void renameCollection (const juce::String& newName, const juce::String& oldName);
    void showImportAlert (int imported, int invalid, int duplicates);

    virtual void showSaveMenu() = 0;
    virtual void hideSaveMenu() = 0;
    bool isSaveMenuVisible() const;

    void setBrowserFont (juce::AffineTransform transform);
    virtual void setFontScale (float scale);

    void showWarning (juce::String message) override;
    void patchLoadFailed (PatchManager&) override;
    void parentHierarchyChanged() override;
    // A browser opened again lists what changed in the library while it was closed.
    void visibilityChanged() override;

    // What the alert says of patches that could not be loaded, and of the one that plays.
    static juce::String loadFailureMessage (const std::vector<PatchManager::LoadFailure>& failures,
                                            const juce::String& playingPatch, int notKept = 0);

    tessel::gui::AlertManager& getAlertManager() { return *alerts; }
    const juce::AffineTransform& getTransform() const { return transform; }

    std::function<void()> afterSaveHook = [] {};
    juce::String modifierKeyName { "Ctrl" };

protected:
    // The questions the flows ask of the panes.
    virtual PatchLibrary& libraryView() = 0;
    virtual juce::ValueTree saveForm() = 0;
    virtual juce::String saveLocation() = 0;
    virtual void setSaveLocation (const juce::String& folderPath) = 0;
    virtual void addPatchFolder (const juce::File& folder) = 0;
    // Empties the save form's fields and puts its four tag lists on their first row.
    virtual void resetSaveFormForInit() = 0;
    virtual void refreshSaveMenuLists() = 0;
    // Puts the panes back on the patch that plays, as if the library had just selected it
    // (here the library view's lists; the browser adds its other panes).
    virtual void showPlayingPatch();
    // The current patch as the library entry a selection of it would hand the panes
    // (marked "selected"), or an invalid tree before the first patch.
    juce::ValueTree playingPatchAsSelection() const;
    // After a font-scale change: the panes re-read fonts and row heights.
    virtual void applyFontScale() = 0;
    // The menus of the panes that open on the desktop, outside the editor's scaling: the
    // editor's transform sets their item height (the program-change rows are not among
    // them: they take the transform from their list).
    virtual std::vector<TransformablePopup*> scaledPopups() { return libraryView().getScaledPopups(); }

    // Gives the library view the callbacks these flows answer: favourite and alpha edits,
    // patch and collection renames, rescans.
    void connectLibraryView();

    // Rebuilds the lists, selects "ALL" in the collection list, then the rows of the copy.
    void rebuildListsAndRestore (const juce::ValueTree& savedGuiState);
    void warn (const juce::String& message);
    // The failed loads not shown yet, in one alert.
    void showLoadFailures();
    // What the library set aside or could not read, said once in an alert (message thread).
    void showLibraryNotices();
    juce::String existsInCollectionMessage (const juce::String& name, const juce::String& collection) const;
    bool isInsidePatchFolders (const juce::File& folder) const;
    // Writes the save form as a new patch into the folder, closes the save form and offers
    // to add a folder outside the patch folders.
    void saveAsNewPatch (const juce::File& folder);
    // Asks whether to replace the file, naming the patch (and its collection) it holds.
    juce::String replaceQuestion (const juce::File& target) const;

    juce::AffineTransform transform;
    std::shared_ptr<juce::ValueTree> browserState;
    LookAndFeel lookAndFeel;
    tessel::gui::SharedPointerHandle<tessel::gui::AlertManager> alerts;
    PatchManager& patchManager;
    MDL_Manager* library;
    juce::Array<juce::File>& patchFolders;
    std::shared_ptr<juce::ValueTree>& guiState;
    std::unique_ptr<juce::FileChooser> saveChooser;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PatchBrowserBase)
};
}
