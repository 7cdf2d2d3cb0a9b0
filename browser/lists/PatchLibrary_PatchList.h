#pragma once

// The patch list of the library view: one row per patch that passes the filters and the
// search. Selecting a row loads its patch (through the library's selection); the list
// follows every load, whatever started it, by selecting the loaded patch's row without
// loading it again; after every refill the selection is the loaded patch's row, or none
// when the filters or the search leave that patch out. It steps to the previous, next or
// a random patch, sorts by the four sort modes, and offers "Delete Patch" (to the trash),
// "Show Patch File" and "Rename Patch". While the program-change slots are shown its
// rows mark patches and drag them.
//
// A rename builds the new path from the file's folder, the typed name and ".xml", never
// by editing the old file name, so a name that also occurs in the folder or the old file
// name is never dropped or doubled. Names that are empty or unsafe as file names are
// refused with a warning before anything is called.
//
// Revealing a file goes through the platform's file-manager opener; tests replace it.
// Message thread.

#include "browser/lists/ListRowComponents.h"
#include "browser/lists/PatchLibrary_List.h"

namespace tessel::upb
{
class PatchLibrary_PatchList : public PatchLibrary_List, public juce::ValueTree::Listener
{
public:
    PatchLibrary_PatchList (std::shared_ptr<juce::ValueTree>& guiProperties, PatchManager* patchManager,
                            MDL_Manager* library, tessel::gui::SharedPointerHandle<tessel::gui::AlertManager> alerts);
    ~PatchLibrary_PatchList() override;

    int multiDragAnchor = -1;
    std::function<void()> doubleClickAction;
    juce::Random random;
    bool programChangeMode = false;
    bool internalSelection = false;
    // Shows a file in the file manager; the platform's opener unless replaced.
    std::function<bool (const juce::File&)> revealFile;

    void refreshList() override;
    void selectPrevious (bool extendSelection) override;
    void selectNext (bool extendSelection) override;
    void setCurrentEntry (juce::ValueTree entry) override;
    void initListPopup() override;
    virtual void scrollToCurrentPatch();
    virtual void selectRandomPatch();

    void setSortType (int sortType);
    void addPatchItem (const juce::ValueTree& entry, int alphaIndex);
    // The item addPatchItem appends for an entry.
    static juce::ValueTree makePatchItem (const juce::ValueTree& entry, int alphaIndex);
    void clearList();
    // Replaces the items with one per entry (with its curated position, or -1), added in
    // the order of the current sort type: the same list as clearList, addPatchItem for
    // each and setSortType, built without reordering the list's tree.
    void setPatchItems (const std::vector<std::pair<juce::ValueTree, int>>& entries);
    bool hasCurrentPatch() const;
    // Asks the owner to rename the patch of the row the popup was opened on, or of the
    // first selected row when no popup is open.
    void renameSelectedPatch (const juce::String& newName);
    // The path a patch file gets when renamed: its folder, the name and ".xml".
    static juce::String renamedPath (const juce::String& currentPath, const juce::String& newName);

    juce::ValueTree getMultiDragTree() const;
    void clearMultiDrag();
    int getNumMultiDragItems() const;
    bool hasMultiDragItems() const { return getNumMultiDragItems() > 0; }
    juce::ValueTree findItemByPath (const juce::String& path) const;
    // A click on a row in program-change mode: plain, Ctrl (toggle) or Shift (range).
    void markRowForClick (int row, juce::ModifierKeys mods);
    void setProgramChangeMode (bool on);

    // juce::ListBoxModel
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    juce::Component* refreshComponentForRow (int row, bool isRowSelected, juce::Component* existing) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;
    bool keyPressed (const juce::KeyPress&) override;
    void paintOverChildren (juce::Graphics&) override {}

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void patchSelectionChanged (juce::ValueTree entry) override;

private:
    void selectPath (const juce::String& path);
    // The previous (-1) or next (1) patch that loads.
    void step (int direction);
    juce::ValueTree rowItemForAction() const;
    void renameItem (const juce::ValueTree& item, const juce::String& newName);
    PatchLibrary_Patch_ListRowComponent* rowComponentFor (const juce::ValueTree& item);
};
}
