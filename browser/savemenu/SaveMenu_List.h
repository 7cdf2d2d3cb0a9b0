#pragma once

// A tag list of the save dialog (collections, categories, types or timbres): the tags
// the library's entries use, "NO TAG" always in row 0.
//
// The selection is mirrored into the items' "selected" flags, which the save dialog
// listens to, and stored as row numbers in the browser's GUI state under the list's
// state key. The types and timbres lists take up to ten rows (clicks toggle); the
// others one. Whenever the user leaves nothing selected, "NO TAG" is selected, and a
// tag chosen beside "NO TAG" deselects it.
//
// A rebuild (populate) keeps the selected texts in selectedNames, so that
// reselectRemembered can select them again among the new items. Taking in what the
// library gained (takeIn) only adds rows: every item stays, and so does the selection.
//
// Message thread.

#include "browser/BrowserStateIds.h"
#include "browser/widgets/GUI_Base.h"
#include "patches/library/MDL_Manager.h"

#include <memory>
#include <unordered_set>

namespace tessel::upb
{
class PatchManager;

namespace savelistids
{
    inline const juce::String noTag { "NO TAG" };
    constexpr int maxSelectedTags = 10;
}

class SaveMenu_List : public GUI_Base,
                      public juce::ListBox,
                      public juce::ListBoxModel,
                      public juce::ValueTree::Listener
{
public:
    SaveMenu_List (juce::Identifier treeType, PatchManager& patchManager, MDL_Manager* library,
                   std::shared_ptr<juce::ValueTree>& guiState, juce::Identifier stateKey);
    ~SaveMenu_List() override;

    // -1 on the leftmost list, 1 on the rightmost: the arrow keys stop there.
    int position = 0;
    PatchManager* patchManager;
    MDL_Manager* library;
    std::shared_ptr<juce::ValueTree> guiState;
    juce::Identifier stateKey;
    juce::ValueTree itemTree;
    juce::StringArray selectedNames;
    bool multiSelect = false;

    // Rebuilds the items from the entries' property (with numbered, property + 0..9).
    void populate (const juce::ValueTree& entries, const juce::String& property, bool numbered);
    // Adds the tags of the entries' property that no item holds yet, in their sorted
    // places; the items there stay, and the same items stay selected.
    void takeIn (const juce::ValueTree& entries, const juce::String& property, bool numbered);
    // The item with the text, appended and sorted in when there is none.
    juce::ValueTree findOrAddItem (const juce::String& text);
    // Sorts the items ("NO TAG" first); the selected items stay selected.
    void sortItems();
    void applyTagOrder();
    void rememberSelection();
    void reselectRemembered();
    void syncSelection (int lastRow);
    void deselectAll();
    void selectItem (int row, bool deselectOthers);
    void selectNoTag() { selectItem (0, true); }
    void setMultiSelect (bool shouldSelectMany);
    void refreshRows();
    juce::var selectedRowsAsVar() const;
    static void setItemText (juce::ValueTree item, const juce::var& value);
    juce::ValueTree findItem (const juce::String& text) const;
    // The texts of the selected rows, ascending.
    juce::StringArray getSelectedTexts() const;
    // Scrolls to the top, then as far down as the first selected row needs.
    void showFromTheTop();

    void updateFonts() override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    // juce::ListBoxModel
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;

    // juce::ValueTree::Listener
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { refreshRows(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { refreshRows(); }

private:
    void sortByRule();
    // Appends an item for each tag of the entries' property not in `taken` (which gains it).
    void appendTags (const juce::ValueTree& entries, const juce::String& property, bool numbered,
                     std::unordered_set<juce::String>& taken);
    // After rows moved under the selection: the stored rows follow.
    void storeSelectedRows();

    // Whether the last layout left the list without height.
    bool unsizedBefore = true;

    JUCE_DECLARE_NON_COPYABLE (SaveMenu_List)
};
}
