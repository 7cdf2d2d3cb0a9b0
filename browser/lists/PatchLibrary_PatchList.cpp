/*
 * Keeps the rows, the row selection and the loaded patch in step. A row the user selects, a step
 * or a random choice goes out through selectPath to the library. An accepted entry comes back
 * through patchSelectionChanged into currentEntry, and scrollToCurrentPatch selects its row with
 * internalSelection set, so the patch is not requested a second time. Rows are numbered by child
 * index in the item tree, so a change to the children or their order needs updateContent before a
 * row is selected.
 */
#include "browser/lists/PatchLibrary_PatchList.h"
#include "browser/lists/PatchFileEdits.h"

#include "browser/lookandfeel/BrowserLookAndFeel.h"
#include "patches/manager/PatchManager.h"
#include "gui/alerts/AlertManager.h"
#include "platform/FileOperations.h"
#include "patches/patchfile/PatchIds.h"

#include <optional>

namespace tessel::upb
{

PatchLibrary_PatchList::PatchLibrary_PatchList (std::shared_ptr<juce::ValueTree>& guiPropertiesToUse,
                                                PatchManager* patchManagerToUse, MDL_Manager* libraryToUse,
                                                tessel::gui::SharedPointerHandle<tessel::gui::AlertManager> alertsToUse)
    : PatchLibrary_List (listids::patchTree, guiPropertiesToUse, listids::patchState, patchManagerToUse, libraryToUse,
                         std::move (alertsToUse)),
      revealFile ([] (const juce::File& file) { return tessel::platform::revealInFileManager (file); })
{
    // A virtual call during construction runs this class's version, even when a derived class
    // overrides it.
    initListPopup();
    items.addListener (this);
}

PatchLibrary_PatchList::~PatchLibrary_PatchList()
{
    // Pairs with addListener in the constructor, so the tree cannot call back into a
    // half-destroyed list.
    items.removeListener (this);
    doubleClickAction = nullptr;
}

// updateContent has to come before the scroll: the list box ignores a selectRow beyond the row
// count it last read.
void PatchLibrary_PatchList::refreshList()
{
    if (browserLookAndFeel != nullptr)
        setRowHeight (juce::jmax (1, browserLookAndFeel->getRowHeight()));
    updateContent();
    repaint();
    scrollToCurrentPatch();
}

// An invalid currentEntry yields an empty path, so it counts as no patch.
bool PatchLibrary_PatchList::hasCurrentPatch() const
{
    return currentEntry[ids::path].toString().isNotEmpty();
}

// Gives an invalid tree when no item has the path, and the first match when several do.
juce::ValueTree PatchLibrary_PatchList::findItemByPath (const juce::String& path) const
{
    return items.getChildWithProperty (listids::path, path);
}

// Row selection, stepping, the random choice and a double click all load through here; without a
// library nothing happens.
void PatchLibrary_PatchList::selectPath (const juce::String& path)
{
    if (library != nullptr)
        library->setSelected (path, true);
}

void PatchLibrary_PatchList::scrollToCurrentPatch()
{
    // selectRow and deselectAllRows call selectedRowsChanged before they return, and the flag
    // makes it ignore them. The setter restores the old value on each way out.
    const juce::ScopedValueSetter<bool> internal (internalSelection, true);
    const int row = hasCurrentPatch() ? items.indexOf (findItemByPath (currentEntry[ids::path].toString())) : -1;
    if (row < 0)
    {
        // The list box keeps selected row numbers across a refill: left alone, whatever
        // patch now sits at the old number would look loaded, and a click on it would not
        // count as a change of selection, so it would load nothing.
        if (getNumSelectedRows() > 0)
            deselectAllRows();
        return;
    }
    // selectRow scrolls to the row by itself; a row that is already selected only needs the
    // scroll.
    if (! isRowSelected (row))
        selectRow (row, false, true);
    else
        scrollToEnsureRowIsOnscreen (row);
}

void PatchLibrary_PatchList::selectNext (bool)
{
    step (1);
}

void PatchLibrary_PatchList::selectPrevious (bool)
{
    step (-1);
}

void PatchLibrary_PatchList::step (int direction)
{
    const int count = items.getNumChildren();
    if (count == 0)
        return;

    // From the patch that plays to its neighbour, wrapping round; from no row, to the
    // first or the last. A patch that does not load is stepped past in the same press,
    // up to the next one that loads or back round to where the step started; the
    // musician hears once of those it passed.
    const auto startPath = currentEntry[ids::path].toString();
    // A current patch that the filters leave out is not found and also gives -1, so the step then
    // starts at an end of the list.
    int index = hasCurrentPatch() ? items.indexOf (findItemByPath (startPath)) : -1;
    // Lives until this method returns, so all failed tries of one press fall into one batch. It is
    // optional because it can only be built from a manager.
    std::optional<PatchManager::LoadFailureBatch> batch;
    if (patchManager != nullptr)
        batch.emplace (*patchManager);

    for (int tries = 0; tries < count; ++tries)
    {
        // Adding count keeps the left side of % from going negative. With 5 rows, a step forward
        // from 4 gives 10 % 5 = 0 and a step back from 0 gives 4 % 5 = 4.
        index = index < 0 ? (direction > 0 ? 0 : count - 1) : (index + direction + count) % count;
        const auto path = getItemPath (items.getChild (index));
        // The first try is exempt, so a list holding only the current patch still selects it once.
        if (tries > 0 && path == startPath)
            return;
        // Read before the selection, because a changed path afterwards is the sign that the load
        // worked. If the target was already playing, the path cannot change, so that case ends the
        // step too.
        const auto playing = patchManager != nullptr ? patchManager->getCurrentPatchPath() : juce::String();
        selectPath (path);
        if (patchManager == nullptr || patchManager->getCurrentPatchPath() != playing || path == playing)
            return;
    }
}

void PatchLibrary_PatchList::selectRandomPatch()
{
    const int count = items.getNumChildren();
    if (count < 2)
        return;
    // The draw repeats while it hits a selected row. That is why fewer than two rows return early:
    // a single selected row would be drawn for ever.
    int row = random.nextInt (count);
    while (isRowSelected (row))
        row = random.nextInt (count);
    selectPath (getItemPath (items.getChild (row)));
}

void PatchLibrary_PatchList::setCurrentEntry (juce::ValueTree entry)
{
    // Stored first, since scrollToCurrentPatch looks up the row from currentEntry.
    currentEntry = entry;
    scrollToCurrentPatch();
}

// The type is kept even when it has no rule, such as 0 or 5; the items then stay in their present
// order, and later refills keep the order of their entries. The final scroll follows the loaded
// patch to its new row.
void PatchLibrary_PatchList::setSortType (int type)
{
    sortType = type;
    SortRule rule;
    if (sortRuleForMode (type, rule))
        sortItems (items, rule);
    updateContent();
    repaint();
    scrollToCurrentPatch();
}

juce::ValueTree PatchLibrary_PatchList::makePatchItem (const juce::ValueTree& entry, int alphaIndex)
{
    juce::ValueTree item (listids::item);
    item.setProperty (listids::listData, entry[ids::name], nullptr)
        .setProperty (listids::path, entry[ids::path], nullptr)
        .setProperty (listids::favourite, entry[ids::favourite], nullptr)
        .setProperty (listids::multidrag, false, nullptr);
    // A negative index leaves the property out altogether. Painting and the alpha mark test for
    // its presence, not its value, so index 0 still counts as an alpha patch.
    if (alphaIndex >= 0)
        item.setProperty (listids::alpha, alphaIndex, nullptr);
    return item;
}

// Appends without sorting or refreshing; after the last item, the caller needs setSortType or
// refreshList to bring the rows up to date.
void PatchLibrary_PatchList::addPatchItem (const juce::ValueTree& entry, int alphaIndex)
{
    items.appendChild (makePatchItem (entry, alphaIndex), nullptr);
}

void PatchLibrary_PatchList::setPatchItems (const std::vector<std::pair<juce::ValueTree, int>>& entries)
{
    // Sorted loose, then added in one pass: the list tree's own sort would move children
    // one at a time.
    std::vector<juce::ValueTree> sorted;
    sorted.reserve (entries.size());
    for (const auto& [entry, alphaIndex] : entries)
        sorted.push_back (makePatchItem (entry, alphaIndex));
    SortRule rule;
    if (sortRuleForMode (sortType, rule))
        sortTrees (sorted, rule);

    // The old items go only after the new ones are built and sorted, and the list box is refreshed
    // once at the end.
    items.removeAllChildren (nullptr);
    for (auto& item : sorted)
        items.appendChild (item, nullptr);
    refreshList();
}

void PatchLibrary_PatchList::clearList()
{
    items.removeAllChildren (nullptr);
    refreshList();
}

juce::String PatchLibrary_PatchList::renamedPath (const juce::String& currentPath, const juce::String& newName)
{
    // "/patches/Bass.xml" with the name "Lead" gives "/patches/Lead.xml". The extension is added
    // whatever was typed, so "Lead.xml" would become "Lead.xml.xml".
    return juce::File (currentPath).getParentDirectory().getChildFile (newName + ".xml").getFullPathName();
}

juce::ValueTree PatchLibrary_PatchList::rowItemForAction() const
{
    // With no popup item and no selected row, getSelectedRow gives -1 and getChild returns an
    // invalid tree.
    return popupItem.isValid() ? popupItem : items.getChild (getSelectedRow (0));
}

void PatchLibrary_PatchList::renameSelectedPatch (const juce::String& newName)
{
    renameItem (rowItemForAction(), newName);
}

void PatchLibrary_PatchList::renameItem (const juce::ValueTree& item, const juce::String& newName)
{
    if (renamePatchAction == nullptr)
        return;
    const auto currentPath = getItemPath (item);
    if (currentPath.isEmpty())
        return;
    // Checked before the new path is built: a name with a separator would leave the folder.
    if (const auto problem = patchNameProblem (newName); problem.isNotEmpty())
    {
        if (alerts)
            alerts->showAlert ("WARNING", problem, {}, { "Close" });
        return;
    }
    // The new path goes first and the current one second; both are strings, so the compiler would
    // not notice a swap.
    renamePatchAction (renamedPath (currentPath, newName), currentPath);
}

void PatchLibrary_PatchList::initListPopup()
{
    hasPopupItems = true;

    popup.addItem ("Delete Patch", [this] {
        // popupItem is read when the menu item is chosen, not when the menu is built, so one menu
        // serves every row.
        const auto path = getItemPath (popupItem);
        if (path.isEmpty() || library == nullptr)
            return;
        // removedAction runs whether or not the removal succeeded, and before the warning is
        // shown.
        const bool removed = library->removePatchEntry (path, true, true);
        if (removedAction != nullptr)
            removedAction();
        if (! removed && alerts)
            alerts->showAlert ("WARNING", "Could not move the patch '" + getItemText (popupItem) + "' to the trash.", {},
                               { "Close" });
    });

    popup.addItem ("Show Patch File", [this] {
        const auto path = getItemPath (popupItem);
        // juce::File expects an absolute path, so a relative one is turned away before a File is
        // made from it.
        if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
            return;
        if (const juce::File file (path); file.exists() && revealFile != nullptr)
            revealFile (file);
    });

    popup.addItem ("Rename Patch", [this] {
        if (! alerts || ! popupItem.isValid())
            return;
        // The alert may still be open when the list is destroyed, so its callback holds a weak
        // reference and checks it first.
        juce::WeakReference<PatchLibrary_List> self (this);
        // Copied because popupItem can change while the alert is open; the copy still refers to
        // the same tree node.
        const auto item = popupItem;
        alerts->showAlertWithTextbox (
            "RENAME PATCH", "Enter a new name",
            [self, item] (tessel::gui::AlertWithButtons* alert, juce::TextButton* button) {
                if (self == nullptr || button == nullptr || button->getButtonText() != "Confirm")
                    return;
                if (auto* box = dynamic_cast<tessel::gui::AlertWithTextbox*> (alert))
                    static_cast<PatchLibrary_PatchList*> (self.get())->renameItem (item, box->textEditor.getText());
            },
            { "Confirm", "Cancel" });
    });
}

juce::ValueTree PatchLibrary_PatchList::getMultiDragTree() const
{
    juce::ValueTree tree (listids::multidragTree);
    // Copies are appended because a tree node can have only one parent; adding the item itself
    // would take it out of the list.
    for (const auto& item : items)
        if (static_cast<bool> (item[listids::multidrag]))
            tree.appendChild (item.createCopy(), nullptr);
    SortRule rule;
    if (sortRuleForMode (sortType, rule))
        sortItems (tree, rule);
    return tree;
}

void PatchLibrary_PatchList::clearMultiDrag()
{
    for (auto item : items)
        if (static_cast<bool> (item[listids::multidrag]))
            item.setProperty (listids::multidrag, false, nullptr);
    // Without an anchor the next Shift click has no earlier row to extend from.
    multiDragAnchor = -1;
}

int PatchLibrary_PatchList::getNumMultiDragItems() const
{
    int count = 0;
    for (const auto& item : items)
        count += static_cast<bool> (item[listids::multidrag]) ? 1 : 0;
    return count;
}

// A plain click on a row that is already marked changes no marks, so a marked group survives the
// click that begins a drag. Any click on a valid row makes that row the new anchor.
void PatchLibrary_PatchList::markRowForClick (int row, juce::ModifierKeys mods)
{
    auto item = items.getChild (row);
    if (! item.isValid())
        return;
    // Both ends are clamped, so an anchor of -1 or one past the end of a shortened list marks only
    // rows that exist.
    const auto mark = [this] (int from, int to) {
        for (int i = juce::jmax (0, from); i <= to && i < items.getNumChildren(); ++i)
            items.getChild (i).setProperty (listids::multidrag, true, nullptr);
    };

    if (mods.isCtrlDown())
    {
        item.setProperty (listids::multidrag, ! static_cast<bool> (item[listids::multidrag]), nullptr);
    }
    else if (mods.isShiftDown())
    {
        // With no marks, Shift marks from the top down to the row. Otherwise it spans anchor and
        // row in either direction: anchor 2 and a click on 5 marks 2 to 5, a click on 1 marks 1 to
        // 2. Older marks stay.
        if (! hasMultiDragItems())
            mark (0, row);
        else if (multiDragAnchor < row)
            mark (multiDragAnchor, row);
        else
            mark (row, multiDragAnchor);
    }
    else if (! static_cast<bool> (item[listids::multidrag]))
    {
        clearMultiDrag();
        item.setProperty (listids::multidrag, true, nullptr);
    }

    // Set after clearMultiDrag, which resets the anchor to -1.
    multiDragAnchor = row;
    repaint();
}

void PatchLibrary_PatchList::setProgramChangeMode (bool on)
{
    programChangeMode = on;
    updateContent();
    repaint();
}

void PatchLibrary_PatchList::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (browserLookAndFeel == nullptr)
        return;
    // Only the row's background is wanted here, so the text is empty and the row never looks
    // selected.
    if (programChangeMode)
    {
        browserLookAndFeel->drawPatchListRow (row, g, width, height, width, {}, false);
        return;
    }
    const auto item = items.getChild (row);
    // Rows with an alpha mark give up more width on the right: of 200 pixels the text gets 150
    // instead of 170.
    const int textWidth = juce::roundToInt (width * (item.hasProperty (listids::alpha) ? 0.75 : 0.85));
    browserLookAndFeel->drawPatchListRow (row, g, width, height, textWidth, getItemText (item), rowIsSelected);
}

// The list box hands over the existing component and takes ownership of what is returned, so a
// component that is not reused must be deleted here. A null existing one falls through to a new
// row.
juce::Component* PatchLibrary_PatchList::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    if (row >= getNumRows())
    {
        delete existing;
        return nullptr;
    }
    if (auto* component = dynamic_cast<PatchLibrary_Patch_ListRowComponent*> (existing))
    {
        component->update (row);
        return component;
    }
    delete existing;
    return new PatchLibrary_Patch_ListRowComponent (*this, row);
}

void PatchLibrary_PatchList::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    // The second click of a double click must not open the menu again.
    if (e.getNumberOfClicks() > 1 || programChangeMode || ! hasPopupItems)
        return;
    if (e.mods.isPopupMenu() || e.mods.isCtrlDown())
        showPopup (row);
}

void PatchLibrary_PatchList::listBoxItemDoubleClicked (int, const juce::MouseEvent&)
{
    if (doubleClickAction == nullptr || programChangeMode)
        return;
    // Uses the last selected row rather than the row passed in; with none selected, an empty path
    // is sent. The selection is made before the action runs.
    const int last = getLastRowSelected();
    selectPath (last >= 0 ? getItemPath (items.getChild (last)) : juce::String());
    doubleClickAction();
}

void PatchLibrary_PatchList::selectedRowsChanged (int lastRowSelected)
{
    if (internalSelection)
        return;
    // The list state is saved even when the selection became empty; a patch is requested only for
    // a real row.
    saveListState();
    if (lastRowSelected >= 0)
        selectPath (getItemPath (items.getChild (lastRowSelected)));
}

bool PatchLibrary_PatchList::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::upKey || key == juce::KeyPress::downKey)
    {
        // Returning false leaves the key unhandled, so a parent component can take it.
        if (programChangeMode)
            return false;
        if (key == juce::KeyPress::upKey)
            selectPrevious (false);
        else
            selectNext (false);
        return true;
    }
    return PatchLibrary_List::keyPressed (key);
}

PatchLibrary_Patch_ListRowComponent* PatchLibrary_PatchList::rowComponentFor (const juce::ValueTree& item)
{
    const int row = items.indexOf (item);
    // The list box has components only for rows in view, so null is an ordinary result and callers
    // must check for it.
    return row < 0 ? nullptr : dynamic_cast<PatchLibrary_Patch_ListRowComponent*> (getComponentForRowNumber (row));
}

void PatchLibrary_PatchList::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // The listener hears property changes anywhere below the tree; only direct children are rows.
    if (tree.getParent() != items)
        return;
    if (property == listids::favourite)
    {
        // The button is following the item here, so it is set without notifying its own listeners.
        if (auto* row = rowComponentFor (tree))
            row->favouriteButton.setToggleState (static_cast<bool> (tree[listids::favourite]), juce::dontSendNotification);
    }
    else if (property == listids::alpha)
    {
        if (auto* row = rowComponentFor (tree))
            row->alphaMark.setVisible (tree.hasProperty (listids::alpha));
    }
}

void PatchLibrary_PatchList::patchSelectionChanged (juce::ValueTree entry)
{
    // An entry that isSelection turns down leaves currentEntry and the selected row as they were.
    if (MDL_Manager::isSelection (library, entry))
        setCurrentEntry (entry);
}
}
