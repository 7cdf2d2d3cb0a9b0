/*
 * Fills a list box from a tree of tag items and keeps four things in step: the selected rows, each
 * item's selected flag, the texts in selectedNames and the row numbers in guiState. Rows reach
 * itemTree through appendTags, are ordered by sortItems and refreshed by the tree callbacks. A
 * change of selection comes back through selectedRowsChanged, which stores the rows and hands over
 * to syncSelection; both may change the selection again, so they run nested. Row 0 has to hold the
 * "NO TAG" item, since painting and selection test for the row number and not the text. After
 * populate the caller still has to select something.
 */
#include "browser/savemenu/SaveMenu_List.h"

#include "browser/lists/SortRules.h"
#include "browser/lookandfeel/BrowserLookAndFeel.h"
#include "patches/manager/PatchManager.h"

#include <vector>

namespace tessel::upb
{
using namespace savelistids;

SaveMenu_List::SaveMenu_List (juce::Identifier treeType, PatchManager& manager, MDL_Manager* libraryToUse,
                              std::shared_ptr<juce::ValueTree>& gui, juce::Identifier key)
    : juce::ListBox ({}, nullptr),
      patchManager (&manager),
      library (libraryToUse),
      guiState (gui),
      stateKey (std::move (key)),
      itemTree (treeType)
{
    // Asks for the row count at once, which reads itemTree, so it runs in the body, when the
    // members exist.
    setModel (this);
    setWantsKeyboardFocus (true);
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    itemTree.addListener (this);
}

SaveMenu_List::~SaveMenu_List()
{
    // Both links go while the members still exist: the tree must not call a dead listener, and the
    // ListBox base, destroyed later, must not ask this model for rows.
    itemTree.removeListener (this);
    if (getModel() != nullptr)
    {
        setModel (nullptr);
        repaint();
        updateContent();
    }
}

void SaveMenu_List::populate (const juce::ValueTree& entries, const juce::String& property, bool numbered)
{
    // Empties itemTree as well as noting the texts, so the items below start from nothing.
    rememberSelection();

    juce::ValueTree noTagItem (listids::saveItem);
    noTagItem.setProperty (listids::listData, noTag, nullptr);
    itemTree.addChild (noTagItem, 0, nullptr);

    // Starting the set with "NO TAG" keeps an entry that carries this very text from adding a
    // second such row.
    std::unordered_set<juce::String> taken { noTag };
    appendTags (entries, property, numbered, taken);

    sortItems();
    if (browserLookAndFeel != nullptr)
        setRowHeight (juce::jmax (1, browserLookAndFeel->getRowHeight()));
    updateContent();
    repaint();
}

void SaveMenu_List::takeIn (const juce::ValueTree& entries, const juce::String& property, bool numbered)
{
    // An empty tree has no "NO TAG" row yet, and only populate adds one.
    if (itemTree.getNumChildren() == 0)
    {
        populate (entries, property, numbered);
        return;
    }

    std::unordered_set<juce::String> taken;
    for (const auto& item : itemTree)
        taken.insert (item[listids::listData].toString());

    const int before = itemTree.getNumChildren();
    appendTags (entries, property, numbered, taken);
    // With nothing added the order is unchanged, so neither the sort nor the stored rows need
    // work.
    if (itemTree.getNumChildren() == before)
        return;
    sortItems();
    // sortItems moves the selection silently, so the new row numbers are stored here. With "Pad"
    // selected in row 2 and "Lead" sorted in before it, the stored value goes from [2] to [3].
    storeSelectedRows();
}

juce::ValueTree SaveMenu_List::findOrAddItem (const juce::String& text)
{
    if (auto found = findItem (text); found.isValid())
        return found;
    juce::ValueTree tag (listids::saveItem);
    tag.setProperty (listids::listData, text, nullptr);
    itemTree.appendChild (tag, nullptr);
    // The returned handle refers to the same item wherever the sort puts it, whereas a row number
    // taken before this would be out of date.
    sortItems();
    storeSelectedRows();
    return tag;
}

void SaveMenu_List::appendTags (const juce::ValueTree& entries, const juce::String& property, bool numbered,
                                std::unordered_set<juce::String>& taken)
{
    // Each tag once; a set tells which are taken, and the property names are made once,
    // so a library of any size costs one look-up per tag.
    std::vector<juce::ValueTree> tags;
    // Gets null when the entry lacks the property. Missing, empty and already taken texts are all
    // dropped, so no blank or double row arises from the entries.
    auto addTag = [&taken, &tags] (const juce::var* value) {
        if (value == nullptr)
            return;
        auto text = value->toString();
        if (text.isEmpty() || ! taken.insert (text).second)
            return;
        juce::ValueTree tag (listids::saveItem);
        tag.setProperty (listids::listData, std::move (text), nullptr);
        tags.push_back (std::move (tag));
    };

    // With numbered, a property "x" gives the ten keys x0 to x9, all looked up on each entry.
    std::vector<juce::Identifier> keys;
    if (numbered)
        for (int j = 0; j < 10; ++j)
            keys.emplace_back (property + juce::String (j));
    else
        keys.emplace_back (property);
    for (const auto& entry : entries)
        for (const auto& key : keys)
            addTag (entry.getPropertyPointer (key));
    for (auto& tag : tags)
        itemTree.appendChild (tag, nullptr);
}

// An empty selection leaves the last stored rows as they are. The comparison avoids writing to the
// shared state when the rows are the same.
void SaveMenu_List::storeSelectedRows()
{
    if (getNumSelectedRows() == 0 || guiState == nullptr)
        return;
    const auto rows = selectedRowsAsVar();
    if (guiState->getProperty (stateKey) != rows)
        guiState->setProperty (stateKey, rows, nullptr);
}

void SaveMenu_List::sortItems()
{
    // The list box selects rows, not items: the selected items are selected again at
    // their new rows, so a tag added beside the chosen ones never shifts the choice.
    juce::Array<juce::ValueTree> chosen;
    const auto rows = getSelectedRows();
    // A ValueTree copy refers to the same node, so indexOf can find the item again after the sort,
    // even if its text is not unique.
    for (int i = 0; i < rows.size(); ++i)
        chosen.add (itemTree.getChild (rows[i]));

    sortByRule();

    juce::SparseSet<int> moved;
    for (const auto& tag : chosen)
        if (const int row = itemTree.indexOf (tag); row >= 0)
            moved.addRange ({ row, row + 1 });
    // Sent without notification: the same items are still chosen, so syncSelection has nothing to
    // do. Callers that need the new row numbers stored call storeSelectedRows themselves.
    if (moved != rows)
        setSelectedRows (moved, juce::dontSendNotification);
}

void SaveMenu_List::sortByRule()
{
    if (itemTree.hasType (listids::editCollectionTree))
    {
        applyTagOrder();
        // Qualified, because the member sortItems hides the free function of that name.
        tessel::upb::sortItems (itemTree, SortRule::collections);
    }
    else
    {
        tessel::upb::sortItems (itemTree, SortRule::aToZ);
    }
    // Comes after either sort, since the sorted order alone does not promise row 0 to this item.
    moveItemToTop (itemTree, noTag);
}

void SaveMenu_List::applyTagOrder()
{
    const auto order = patchManager != nullptr ? patchManager->getCollectionOrder() : juce::StringArray();
    if (order.isEmpty())
        return;
    // The copy in child is a handle to the item, so the property lands in itemTree. A tag that the
    // order does not name keeps the colOrder it had; the second name in the order gets 1.
    for (auto child : itemTree)
    {
        const int index = order.indexOf (child[listids::listData].toString());
        if (index >= 0)
            child.setProperty (listids::colOrder, index, nullptr);
    }
}

juce::StringArray SaveMenu_List::getSelectedTexts() const
{
    juce::StringArray texts;
    const auto rows = getSelectedRows();
    for (int i = 0; i < rows.size(); ++i)
        texts.add (itemTree.getChild (rows[i])[listids::listData].toString());
    return texts;
}

// Leaves the list empty and unselected. The texts are read first because the rows can't be turned
// into texts once their items are gone.
void SaveMenu_List::rememberSelection()
{
    // The items go one by one from the last, and each removal trims the selection and
    // reports the rows left (which rewrites selectedNames): the texts are kept only once
    // the items are gone.
    const auto remembered = getSelectedTexts();
    itemTree.removeAllChildren (nullptr);
    refreshRows();
    selectedNames = remembered;
}

void SaveMenu_List::reselectRemembered()
{
    // Each selection below rewrites selectedNames, so work from a copy.
    const auto remembered = selectedNames;
    for (const auto& text : remembered)
    {
        if (text.isEmpty())
            continue;
        // A text that none of the new items carries is passed over.
        const auto found = findItem (text);
        if (found.isValid())
            selectItem (itemTree.indexOf (found), true);
    }
}

void SaveMenu_List::selectItem (int row, bool deselectOthers)
{
    // A list without multiSelect replaces its selection whatever the caller asks. The call reports
    // to selectedRowsChanged before it returns; selecting the row that is already the only one
    // reports nothing, which ends the recursion from syncSelection.
    selectRow (row, false, deselectOthers || ! multiSelect);
    auto found = itemTree.getChild (row);
    // Needed when the row was already selected, as no report then sets the flag, and for row 0,
    // whose flag syncSelection leaves to this method.
    if (found.isValid() && ! static_cast<bool> (found[listids::selected]))
        found.setProperty (listids::selected, true, nullptr);
}

void SaveMenu_List::deselectAll()
{
    deselectAllRows();
    // Runs after the rows are cleared, because emptying a selection reports back at once and makes
    // syncSelection select row 0 and set its flag. This loop clears that flag too.
    for (auto child : itemTree)
        child.setProperty (listids::selected, false, nullptr);
}

void SaveMenu_List::setMultiSelect (bool shouldSelectMany)
{
    // The own flag steers selectItem and the limit in syncSelection, the two ListBox settings
    // steer clicks; they have to change together.
    multiSelect = shouldSelectMany;
    setMultipleSelectionEnabled (shouldSelectMany);
    setClickingTogglesRowSelection (shouldSelectMany);
}

juce::var SaveMenu_List::selectedRowsAsVar() const
{
    juce::Array<juce::var> rows;
    const auto selection = getSelectedRows();
    for (int i = 0; i < selection.size(); ++i)
        rows.add (selection[i]);
    return rows;
}

// Changes the text only: the item keeps its place until sortItems runs.
void SaveMenu_List::setItemText (juce::ValueTree tag, const juce::var& value)
{
    if (tag[listids::listData] != value)
        tag.setProperty (listids::listData, value, nullptr);
}

// Compares exactly, including case, and gives the first match or an invalid tree, so callers test
// isValid.
juce::ValueTree SaveMenu_List::findItem (const juce::String& text) const
{
    for (const auto& child : itemTree)
        if (child[listids::listData].toString() == text)
            return child;
    return {};
}

void SaveMenu_List::selectedRowsChanged (int lastRow)
{
    storeSelectedRows();

    // With row 0 selected in a toggling list, a click on row 4 gives rows 0 and 4 and lastRow 4.
    // Taking out row 0 reports again with row 4 alone, and that inner call stores [4] and sets the
    // flags.
    if (isRowSelected (0) && lastRow > 0)
    {
        // A tag was chosen beside "NO TAG": "NO TAG" leaves the selection, which calls
        // this again and completes the work there.
        deselectRow (0);
        return;
    }
    syncSelection (lastRow);
}

void SaveMenu_List::syncSelection (int lastRow)
{
    if (lastRow > 0)
    {
        // An eleventh row is taken out again. That reports anew with the ten rows left, and the
        // nested call stores them and sets the flags, so this one stops.
        if (multiSelect && getNumSelectedRows() > maxSelectedTags)
        {
            deselectRow (lastRow);
            return;
        }
        // Flags go off before others come on, so a listener does not meet a newly set flag beside
        // one whose row has left the selection.
        for (int row = 0; row < itemTree.getNumChildren(); ++row)
            if (! isRowSelected (row))
                itemTree.getChild (row).setProperty (listids::selected, false, nullptr);
        const auto rows = getSelectedRows();
        for (int i = 0; i < rows.size(); ++i)
            itemTree.getChild (rows[i]).setProperty (listids::selected, true, nullptr);
        selectedNames = getSelectedTexts();
        return;
    }

    // Reached with lastRow 0, when "NO TAG" was chosen, and with -1, when nothing is left. Either
    // way the other rows lose their flags and row 0 becomes the whole selection.
    for (int row = 1; row < itemTree.getNumChildren(); ++row)
        itemTree.getChild (row).setProperty (listids::selected, false, nullptr);
    if (itemTree.getNumChildren() > 0)
        selectItem (0, true);
}

void SaveMenu_List::listBoxItemClicked (int, const juce::MouseEvent& e)
{
    // Keeps the rule of syncSelection for a ctrl click that ends with no row selected.
    if (e.mods.isCtrlDown() && getNumSelectedRows() == 0)
        selectItem (0, true);
}

int SaveMenu_List::getNumRows()
{
    return itemTree.isValid() ? itemTree.getNumChildren() : 0;
}

void SaveMenu_List::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (browserLookAndFeel == nullptr)
        return;
    const auto text = row == 0 ? noTag : itemTree.getChild (row)[listids::listData].toString();
    browserLookAndFeel->drawListRow (row, g, width, height, text, rowIsSelected, false);
}

bool SaveMenu_List::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    const int numRows = getNumRows();
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        // The last selected row that is still selected.
        const int current = getNumSelectedRows() > 0 ? getSelectedRow (getNumSelectedRows() - 1) : -1;
        int target = 0;
        // Clamped to the ends: of 5 rows, down from row 4 stays on 4. With several rows selected
        // the highest one counts, so down from rows 2 and 5 selects row 6 alone.
        if (current >= 0)
            target = code == juce::KeyPress::upKey ? juce::jmax (0, current - 1) : juce::jmin (numRows - 1, current + 1);
        if (numRows > 0)
            selectItem (target, true);
        return true;
    }
    if (code == juce::KeyPress::leftKey)
    {
        if (position != -1)
            moveKeyboardFocusToSibling (false);
        return true;
    }
    if (code == juce::KeyPress::rightKey)
    {
        if (position != 1)
            moveKeyboardFocusToSibling (true);
        return true;
    }
    // The ListBox handling is not called, so keys it would use, such as page up or home, go on to
    // the parent.
    return false;
}

void SaveMenu_List::resized()
{
    juce::ListBox::resized();
    const int thickness = juce::roundToInt (0.025 * getWidth());
    // A width of 400 gives a bar of 10; a width of 10 rounds to 0 and takes the default width
    // instead.
    getViewport()->setScrollBarThickness (thickness > 0 ? thickness : getLookAndFeel().getDefaultScrollbarWidth());

    // A row scrolled into view while the list had no height (the dialog restores and loads
    // its selections before it is laid out) scrolls the list by whole rows of whatever
    // height the rows had then. The first layout with a height starts again from the
    // top, as far down as the first selected row needs.
    const bool gotHeight = unsizedBefore && getHeight() > 0;
    unsizedBefore = getHeight() <= 0;
    if (gotHeight)
        showFromTheTop();
}

void SaveMenu_List::showFromTheTop()
{
    getViewport()->setViewPosition (getViewport()->getViewPositionX(), 0);
    if (getNumSelectedRows() > 0)
        scrollToEnsureRowIsOnscreen (getSelectedRow (0));
}

void SaveMenu_List::updateFonts()
{
    if (browserLookAndFeel == nullptr)
        return;
    const int rowHeight = juce::jmax (1, browserLookAndFeel->getRowHeight());
    setRowHeight (rowHeight);
    // One vertical scroll step moves by one row.
    getViewport()->setSingleStepSizes (20, rowHeight);
    updateContent();
}

// Runs on each item added or removed. When the row count drops below a selected row, updateContent
// trims the selection and calls selectedRowsChanged before returning, so a change to itemTree can
// change the selection at once.
void SaveMenu_List::refreshRows()
{
    if (browserLookAndFeel != nullptr)
        setRowHeight (juce::jmax (1, browserLookAndFeel->getRowHeight()));
    updateContent();
    repaint();
}
}
