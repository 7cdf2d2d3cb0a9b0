/*
 * Keeps the rows of a list box in a value tree and derives the rest from it: names, order and
 * selection flags. Filling or adding items runs through refreshList, which sets the row height,
 * tells the list box the new count and sorts. A selection change arrives in selectedRowsChanged,
 * which stores the row numbers in the GUI state, drops row 0 when another row was selected last,
 * and copies the selection into the items. The collection list differs from the others by its
 * state key alone, which switches on its popup, row components, preferred order and the mark for
 * the current patch's collection.
 */
#include "browser/lists/PatchLibrary_List.h"

#include "browser/lists/ListRowComponents.h"
#include "browser/lookandfeel/BrowserLookAndFeel.h"
#include "gui/alerts/AlertManager.h"
#include "patches/manager/PatchManager.h"
#include "patches/patchfile/PatchIds.h"

namespace tessel::upb
{
PatchLibrary_List::PatchLibrary_List (juce::Identifier treeType, std::shared_ptr<juce::ValueTree>& guiPropertiesToUse,
                                      juce::Identifier stateKeyToUse, PatchManager* patchManagerToUse,
                                      MDL_Manager* libraryToUse,
                                      tessel::gui::SharedPointerHandle<tessel::gui::AlertManager> alertsToUse)
    : guiProperties (guiPropertiesToUse),
      stateKey (stateKeyToUse),
      items (treeType),
      patchManager (patchManagerToUse),
      alerts (std::move (alertsToUse)),
      library (libraryToUse)
{
    setModel (this);
    setWantsKeyboardFocus (true);
    popup.target = this;
    if (library != nullptr)
        library->addListener (this);
    // During construction this call reaches this class's initListPopup, even when a subclass
    // overrides it. isCollectionList reads stateKey, which the initialisers have set by now.
    if (isCollectionList())
        initListPopup();
}

PatchLibrary_List::~PatchLibrary_List()
{
    // The list is its own model, so it detaches before its members go and the ListBox base is
    // destroyed.
    setModel (nullptr);
    if (library != nullptr)
        library->removeListener (this);
}

void PatchLibrary_List::updateFonts()
{
    if (browserLookAndFeel != nullptr)
        setRowHeight (juce::jmax (1, browserLookAndFeel->getRowHeight()));
    updateContent();
}

void PatchLibrary_List::sortList (int type)
{
    if (items.getNumChildren() == 0)
        return;

    if (! isCollectionList())
    {
        // The type is kept for the next refreshList. Types 1 and 2 reorder the items here; another
        // value is stored but leaves the order alone.
        sortType = type;
        if (type == 1 || type == 2)
            sortItems (items, static_cast<SortRule> (type));
    }
    else
    {
        // Positions from the preferred order; a collection not in it has none.
        const auto order = patchManager != nullptr ? patchManager->getCollectionOrder() : juce::StringArray();
        for (auto item : items)
        {
            // With the order "Bass", "Pads", the item "Pads" gets position 1. An unlisted
            // collection loses any position left from an earlier sort, which would otherwise still
            // count.
            const int position = order.indexOf (getItemText (item));
            if (position >= 0)
                item.setProperty (listids::colOrder, position, nullptr);
            else
                item.removeProperty (listids::colOrder, nullptr);
        }
        sortItems (items, SortRule::collections);
        // Selection and painting treat row 0 as "ALL", so it has to lead whatever the sort made of
        // it.
        moveItemToTop (items, "ALL");
    }
    updateContent();
}

void PatchLibrary_List::refreshList()
{
    if (browserLookAndFeel != nullptr)
        setRowHeight (juce::jmax (1, browserLookAndFeel->getRowHeight()));
    // The list box learns the row count before sorting, because sortList returns early for an
    // empty list and would not pass on that the rows are gone.
    updateContent();
    sortList (sortType);
    repaint();
}

void PatchLibrary_List::selectPrevious (bool extendSelection)
{
    const int last = getLastRowSelected();
    // The last selected row is -1 when nothing is selected; the first step then lands on row 0
    // instead of moving.
    if (last < 0)
    {
        selectRow (0, false, true);
        return;
    }
    const int target = juce::jmax (0, last - 1);
    if (extendSelection)
        selectRangeOfRows (last, target, false);
    else
        selectRow (target, false, true);
}

void PatchLibrary_List::selectNext (bool extendSelection)
{
    const int numRows = getNumRows();
    const int last = getLastRowSelected();
    if (numRows == 0)
    {
        deselectAllRows();
        return;
    }
    // A range needs a valid start, so extending from no selection selects row 0 alone.
    if (extendSelection && last < 0)
    {
        selectRow (0, false, true);
        return;
    }
    // Stops at the end: with 5 rows, row 4 gives min(5, 4) = 4. With no selection, -1 + 1 gives
    // row 0.
    const int target = juce::jmin (last + 1, numRows - 1);
    if (extendSelection)
        selectRangeOfRows (last, target, false);
    else
        selectRow (target, false, true);
}

void PatchLibrary_List::setCurrentEntry (juce::ValueTree entry)
{
    currentEntry = entry;
}

void PatchLibrary_List::initListPopup()
{
    hasPopupItems = true;

    popup.addItem ("Export", [this] {
        if (popupItem.isValid() && exportAction != nullptr)
            exportAction (getItemText (popupItem));
    });

    popup.addItem ("Rename", [this] {
        if (! popupItem.isValid() || ! alerts)
            return;
        // The name is copied now, because the popup may be opened on another row before the alert
        // is answered.
        const auto currentName = getItemText (popupItem);
        // The alert can outlive the list, so its callback holds a weak reference and checks it
        // before anything else.
        juce::WeakReference<PatchLibrary_List> self (this);
        alerts->showAlertWithTextbox (
            "RENAME COLLECTION", "Enter a new name",
            [self, currentName] (tessel::gui::AlertWithButtons* alert, juce::TextButton* button) {
                // Only "Confirm" goes on; "Cancel" or a missing button ends the rename.
                if (self == nullptr || button == nullptr || button->getButtonText() != "Confirm")
                    return;
                auto* box = dynamic_cast<tessel::gui::AlertWithTextbox*> (alert);
                const auto newName = box != nullptr ? box->textEditor.getText().trim() : juce::String();
                // The name becomes an identifier and a folder of patch files: an empty or
                // unsafe one is refused here rather than handed on.
                if (newName.isEmpty() || ! MDL_Manager::isValidFileName (newName) || currentName.isEmpty())
                {
                    self->alerts->showAlert ("WARNING",
                                             "Use of invalid character detected in collection name. Please edit your "
                                             "collection name.",
                                             {}, { "Close" });
                    return;
                }
                // The new name comes first, then the current one. Both are Identifiers, so the
                // compiler would not notice a swap.
                if (self->renameCollectionAction != nullptr)
                    self->renameCollectionAction (juce::Identifier (newName), juce::Identifier (currentName));
            },
            { "Confirm", "Cancel" });
    });

    popup.addItem ("Delete", [this] {
        if (! popupItem.isValid() || library == nullptr)
            return;
        const auto name = getItemText (popupItem);
        const bool removed = library->removeCollection (name);
        // Runs whatever the result, since a failed removal may still have taken some patches out
        // of the library.
        if (removedAction != nullptr)
            removedAction();
        if (! removed && alerts)
            alerts->showAlert ("WARNING", "Some patches of the collection '" + name + "' could not be moved to the trash.",
                               {}, { "Close" });
    });
}

void PatchLibrary_List::setItems (const juce::StringArray& names)
{
    items.removeAllChildren (nullptr);
    // Refreshing while empty clears the old selection. If row 0 stayed selected, the selectRow at
    // the end would change nothing and the new "ALL" item would keep its false flag.
    refreshList();
    auto all = juce::ValueTree (listids::item).setProperty (listids::listData, "ALL", nullptr)
                                               .setProperty (listids::selected, false, nullptr);
    items.appendChild (all, nullptr);
    for (const auto& name : names)
        items.appendChild (juce::ValueTree (listids::item).setProperty (listids::listData, name, nullptr)
                                                          .setProperty (listids::selected, false, nullptr),
                           nullptr);
    refreshList();
    selectRow (0, false, true);
}

void PatchLibrary_List::addItem (const juce::String& name)
{
    // A name already listed is not added twice, but the list is refreshed either way.
    if (! findItem (name).isValid())
        items.appendChild (juce::ValueTree (listids::item).setProperty (listids::listData, name, nullptr)
                                                          .setProperty (listids::selected, false, nullptr),
                           nullptr);
    refreshList();
}

void PatchLibrary_List::showPopup (int row)
{
    if (row < 0)
        row = getSelectedRow (0);
    // The popup's actions read popupItem, so it is set before the menu opens. With no row given
    // and none selected, the row is -1, the item is invalid and no menu appears.
    popupItem = items.getChild (row);
    if (! popupItem.isValid())
        return;
    // The result callback is empty because each menu item carries its own action.
    popup.showPopupMenu ([] (int) {});
}

void PatchLibrary_List::selectRows (const juce::Array<juce::var>& rows, bool deselectOthersFirst)
{
    for (const auto& row : rows)
        selectRow (static_cast<int> (row), false, deselectOthersFirst);
}

juce::var PatchLibrary_List::getSelectedRowsAsVar() const
{
    juce::Array<juce::var> rows;
    const auto selection = getSelectedRows();
    for (int i = 0; i < selection.size(); ++i)
        rows.add (selection[i]);
    return rows;
}

void PatchLibrary_List::saveListState()
{
    // An empty selection is not stored, so the state keeps the last selection that had rows.
    if (stateSavingSuspended || getNumSelectedRows() == 0 || guiProperties == nullptr)
        return;
    guiProperties->setProperty (stateKey, getSelectedRowsAsVar(), nullptr);
}

juce::ValueTree PatchLibrary_List::findItem (const juce::String& text) const
{
    return items.getChildWithProperty (listids::listData, text);
}

void PatchLibrary_List::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (browserLookAndFeel == nullptr)
        return;
    const auto text = getItemText (items.getChild (row));
    // While "ALL" is selected, the collection of the current patch is marked, showing where that
    // patch belongs.
    const bool marked = isCollectionList() && isRowSelected (0) && currentEntry.isValid()
                        && text == currentEntry[ids::collection].toString();
    browserLookAndFeel->drawListRow (row, g, width, height, text, rowIsSelected, marked);
}

juce::Component* PatchLibrary_List::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    // No row component is created for these lists, so there is no existing one to delete.
    if (! isCollectionList())
        return nullptr;
    // The list box also asks about spare rows past the end. It hands over ownership of the
    // existing component, which must be deleted or returned.
    if (row >= getNumRows())
    {
        delete existing;
        return nullptr;
    }
    if (auto* component = dynamic_cast<PatchLibrary_Collection_ListRowComponent*> (existing))
    {
        component->update (row);
        return component;
    }
    delete existing;
    return new PatchLibrary_Collection_ListRowComponent (*this, row);
}

void PatchLibrary_List::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    // A Ctrl-click can deselect the last selected row; the list then falls back to row 0 rather
    // than staying without a selection.
    if ((e.mods.isShiftDown() || e.mods.isCtrlDown()) && getNumSelectedRows() == 0)
        selectRow (0, false, true);
    if (! hasPopupItems)
        return;
    // The popup acts on the row that was clicked, never on another selected row.
    if ((e.mods.isPopupMenu() || e.mods.isCtrlDown()) && getItemText (items.getChild (row)) != "ALL"
        && items.getChild (row).isValid())
        showPopup (row);
}

void PatchLibrary_List::mirrorSelectionIntoItems()
{
    for (int i = 0; i < items.getNumChildren(); ++i)
    {
        auto item = items.getChild (i);
        const bool selected = isRowSelected (i);
        // A missing flag also reads as false, so hasProperty is tested to give such an item an
        // explicit value.
        if (! item.hasProperty (listids::selected) || static_cast<bool> (item[listids::selected]) != selected)
            item.setProperty (listids::selected, selected, nullptr);
    }
}

void PatchLibrary_List::selectedRowsChanged (int lastRowSelected)
{
    if (lastRowSelected != 0)
    {
        saveListState();
        // Deselecting calls this method again, which stores the final selection. With rows 0 and 3
        // selected and 3 last, the state is first [0, 3], then [3].
        if (lastRowSelected > 0 && isRowSelected (0))
            deselectRow (0);
    }
    else
    {
        repaint();
        saveListState();
    }
    mirrorSelectionIntoItems();
}

void PatchLibrary_List::moveFocusToSibling (int direction)
{
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;
    // Siblings are tried in the parent's child order, not by screen position, so the order in
    // which the parent adds its lists decides where the arrow keys lead. Hidden ones and those
    // that take no keyboard focus are passed over.
    const int index = parent->getIndexOfChildComponent (this);
    for (int i = index + direction; i >= 0 && i < parent->getNumChildComponents(); i += direction)
        if (auto* sibling = parent->getChildComponent (i); sibling->getWantsKeyboardFocus() && sibling->isShowing())
        {
            sibling->grabKeyboardFocus();
            return;
        }
}

bool PatchLibrary_List::keyPressed (const juce::KeyPress& key)
{
    // Comparing with a key code matches only without modifiers, so Shift+Up is left unhandled.
    // ListBox's own key handling is not called.
    if (key == juce::KeyPress::upKey)
        selectPrevious (false);
    else if (key == juce::KeyPress::downKey)
        selectNext (false);
    else if (key == juce::KeyPress::leftKey)
    {
        // A focusEdge of -1 ends movement to the left and 1 to the right; the key still counts as
        // handled.
        if (focusEdge != -1)
            moveFocusToSibling (-1);
    }
    else if (key == juce::KeyPress::rightKey)
    {
        if (focusEdge != 1)
            moveFocusToSibling (1);
    }
    else
        return false;
    return true;
}

void PatchLibrary_List::resized()
{
    juce::ListBox::resized();
    // A width of 200 gives 5 pixels. A very narrow list rounds to 0, such as 0.25 for a width of
    // 10, and takes the look and feel's default instead.
    const int thickness = juce::roundToInt (0.025 * getWidth());
    getViewport()->setScrollBarThickness (thickness > 0 ? thickness : getLookAndFeel().getDefaultScrollbarWidth());
}

void PatchLibrary_List::patchSelectionChanged (juce::ValueTree entry)
{
    if (! MDL_Manager::isSelection (library, entry))
        return;
    // Stored before the refresh, whose repaint compares each row with this entry's collection.
    // Only the collection list draws that mark, so the others need no refresh.
    setCurrentEntry (entry);
    if (isCollectionList())
        refreshList();
}
}
