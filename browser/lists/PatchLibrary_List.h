#pragma once

// A list box of the patch library view: the collection, category, type and timbre lists,
// and the base of the patch list.
//
// The rows are the children of the list's own item tree ("ListData", "selected"; row 0 of
// a tag list is "ALL", which stands for no filtering). Every selection change is mirrored
// into the items' "selected" flags, which the library view listens to, and stored in the
// browser's GUI-state tree under the list's state key (unless state saving is suspended
// while the view restores a selection). The collection list (state key "colLBState") has
// a popup with "Export", "Rename" and "Delete" and a row component with a menu button.
//
// A popup acts on the row it was opened on, whatever the selection is by the time an
// item is chosen: the row's item is taken when the popup opens.
//
// Message thread.

#include "browser/BrowserStateIds.h"
#include "browser/lists/SortRules.h"
#include "browser/widgets/GUI_Base.h"
#include "browser/widgets/TransformablePopup.h"
#include "gui/SharedPointerHandle.h"
#include "patches/library/MDL_Manager.h"

#include <functional>
#include <memory>

namespace tessel::gui { class AlertManager; }

namespace tessel::upb
{
class PatchManager;

class PatchLibrary_List : public GUI_Base,
                          public juce::ListBox,
                          public juce::ListBoxModel,
                          public MDL_Manager::Listener
{
public:
    PatchLibrary_List (juce::Identifier treeType, std::shared_ptr<juce::ValueTree>& guiProperties,
                       juce::Identifier stateKey, PatchManager* patchManager, MDL_Manager* library,
                       tessel::gui::SharedPointerHandle<tessel::gui::AlertManager> alerts);
    ~PatchLibrary_List() override;

    std::function<void (juce::String)> exportAction;
    std::function<void (juce::Identifier, juce::Identifier)> renameCollectionAction;
    std::function<void (juce::String, juce::String)> renamePatchAction;
    // After this list's "Delete" (a collection, or a patch in the patch list) removed
    // patches from the library.
    std::function<void()> removedAction;

    void updateFonts() override;
    virtual void sortList (int sortType);
    virtual void refreshList();
    virtual void selectPrevious (bool extendSelection);
    virtual void selectNext (bool extendSelection);
    virtual void setCurrentEntry (juce::ValueTree entry);
    virtual void initListPopup();

    void setItems (const juce::StringArray& names);
    void addItem (const juce::String& name);
    // Opens the popup for the row (the first selected row when none is given).
    void showPopup (int row = -1);

    void deselectAllRowsQuietly() { deselectAllRows(); }
    void selectRows (const juce::Array<juce::var>& rows, bool deselectOthersFirst);
    void selectOneRow (int row) { selectRow (row, false, true); }
    void selectFirstRow() { selectRow (0, false, true); }
    juce::var getSelectedRowsAsVar() const;
    void saveListState();

    juce::ValueTree findItem (const juce::String& text) const;
    static juce::String getItemText (const juce::ValueTree& item) { return item[listids::listData].toString(); }
    static juce::String getItemPath (const juce::ValueTree& item) { return item[listids::path].toString(); }

    bool isCollectionList() const { return stateKey == listids::collectionState; }
    juce::ValueTree& getItems() { return items; }
    const juce::ValueTree& getCurrentEntry() const { return currentEntry; }
    TransformablePopup& getPopup() { return popup; }
    bool hasPopup() const { return hasPopupItems; }
    // The item the open popup acts on (invalid when none was opened).
    const juce::ValueTree& getPopupItem() const { return popupItem; }

    int sortType = 1;
    int focusEdge = 0;
    bool stateSavingSuspended = false;

    // juce::ListBoxModel
    int getNumRows() override { return items.getNumChildren(); }
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    juce::Component* refreshComponentForRow (int row, bool isRowSelected, juce::Component* existing) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;

    // juce::ListBox
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    // MDL_Manager::Listener
    void patchSelectionChanged (juce::ValueTree entry) override;

protected:
    LookAndFeel* lookAndFeelIfSet() const { return browserLookAndFeel; }
    void mirrorSelectionIntoItems();
    void moveFocusToSibling (int direction);

    std::shared_ptr<juce::ValueTree> guiProperties;
    juce::Identifier stateKey;
    juce::ValueTree items;
    PatchManager* patchManager;
    tessel::gui::SharedPointerHandle<tessel::gui::AlertManager> alerts;
    MDL_Manager* library;
    TransformablePopup popup;
    bool hasPopupItems = false;
    juce::ValueTree currentEntry;
    juce::ValueTree popupItem;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PatchLibrary_List)
};
}
