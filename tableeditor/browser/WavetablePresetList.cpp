/*
 * Builds a list of rows from the table files in the user's folder and keeps one of them selected.
 * refresh() reads the files into a tree, groups that tree by category and flattens it into rows,
 * so a row's index is its position on screen from the top. Presses, arrow steps and selection by
 * name all end in select(), which alone moves the mark between rows and decides whether listeners
 * hear of it. refresh() drops the selection without a message, so a caller that wants one must
 * select again.
 */
#include "tableeditor/browser/WavetablePresetList.h"

#include "gui/fonts/FontLookup.h"
#include "model/CompressedTreeFile.h"
#include "engine/tables/TableIdentifiers.h"
#include "tableeditor/TableEditorStateIds.h"
#include "tableeditor/files/TableFiles.h"

namespace tessel::tables
{
namespace
{
struct ByProperty
{
    juce::Identifier key;
    int compareElements (const juce::ValueTree& a, const juce::ValueTree& b) const
    {
        // Case is ignored for the order, so "bass" and "Bass" compare as equal.
        return a[key].toString().compareIgnoreCase (b[key].toString());
    }
};

void sortChildren (juce::ValueTree& tree, const juce::Identifier& key)
{
    ByProperty comparator { key };
    // true keeps equal elements in their earlier order, which is what makes the file order above
    // matter as a tie-break.
    tree.sort (comparator, nullptr, true);
}
}

// text is read from the member node, since rowNode has been moved from; node must therefore be
// declared before text.
WavetablePresetList::RowComponent::RowComponent (WavetablePresetList& owner, int rowIndex, juce::ValueTree rowNode)
    : list (owner), index (rowIndex), node (std::move (rowNode)), text (node[TableIDs::name].toString())
{
}

void WavetablePresetList::RowComponent::setSelected (bool shouldBeSelected)
{
    if (selected != shouldBeSelected)
    {
        selected = shouldBeSelected;
        repaint();
    }
}

void WavetablePresetList::RowComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // The box starts one pixel outside the row and ends short of its right edge: a 398 x 38 row
    // gives (-1, 2, 390, 36), with a font height of 30.
    const juce::Rectangle<float> box (-1.0f, 0.05f * (h + 2.0f), 0.975f * (w + 2.0f), 0.9f * (h + 2.0f));
    juce::Font font ("Sintony", (float) (int) (0.8f * h), juce::Font::plain);

    if (isCategoryRow())
    {
        g.setColour (juce::Colour (0xff2b2b2b));
        g.fillRoundedRectangle (box, 8.0f);
        g.setColour (juce::Colour (0xff48f0ef));
        g.setFont (font.boldened());
        g.drawText (text, juce::Rectangle<int> (5, 0, getWidth(), getHeight()), juce::Justification::centredLeft, true);
        return;
    }

    g.setColour (juce::Colour (0xff383838));
    g.fillRoundedRectangle (box, 8.0f);
    if (selected)
    {
        g.setColour (juce::Colours::white);
        g.fillRoundedRectangle (box, 8.0f);
    }
    g.setColour (selected ? juce::Colours::black : findColour (juce::ListBox::textColourId));
    g.setFont (font);
    g.drawText (text, juce::Rectangle<int> (40, 0, getWidth(), getHeight()), juce::Justification::centredLeft, true);
}

void WavetablePresetList::RowComponent::mouseDown (const juce::MouseEvent&)
{
    // Selection happens on the press, not on the release.
    list.rowPressed (*this);
}

WavetablePresetList::WavetablePresetList (const juce::String& filePattern) : pattern (filePattern)
{
    refresh();
}

void WavetablePresetList::refresh()
{
    listTree.removeAllChildren (nullptr);
    const auto folder = userWavetablesFolder();
    if (folder.isDirectory())
    {
        auto files = folder.findChildFiles (juce::File::findFiles, true, pattern);
        files.sort();   // a stable start for the stable sorts below, whatever the directory order
        for (const auto& file : files)
        {
            // Each file is loaded whole, because the name and category shown come from its
            // contents and not from the file name. A file that gives no valid tree gets no row.
            const auto tree = tessel::loadGzippedValueTree (file, tessel::treeLimits::table);
            if (! tree.isValid())
                continue;
            juce::ValueTree preset (stateids::preset);
            preset.setProperty (TableIDs::name, tree[TableIDs::name].toString(), nullptr);
            preset.setProperty (stateids::path, file.getFullPathName(), nullptr);
            preset.setProperty (TableIDs::category, tree[TableIDs::category].toString(), nullptr);
            preset.setProperty (stateids::selected, false, nullptr);
            listTree.appendChild (preset, nullptr);
        }
    }
    // Has to come before groupPresets(), which creates the category rows in the order it meets the
    // categories; this makes them alphabetical and puts presets without a category first.
    sortChildren (listTree, TableIDs::category);
    groupPresets (listTree);

    // Cleared before the rows go, so that it never points at a removed row.
    selectedRow = nullptr;
    removeAllChildren();
    rows.clear();
    std::function<void (const juce::ValueTree&)> addRows = [&] (const juce::ValueTree& parent)
    {
        for (const auto& child : parent)
        {
            // rows.size() is read before the add, so it is the new row's own index; selectNext()
            // counts on that. The recursion puts a category's presets directly after its row.
            auto* row = rows.add (new RowComponent (*this, rows.size(), child));
            addAndMakeVisible (row);
            addRows (child);
        }
    };
    addRows (listTree);
    setSize (getWidth(), rowHeight * rows.size());
    // setSize() calls resized() only when the size changes; with the same number of rows as
    // before, the new rows would otherwise have no bounds.
    resized();
}

void WavetablePresetList::groupPresets (juce::ValueTree& tree)
{
    juce::StringArray categories;
    for (const auto& child : tree)
    {
        const auto category = child[TableIDs::category].toString();
        if (category.isNotEmpty() && ! categories.contains (category))
            categories.add (category);
    }

    // A single category needs no heading: the presets stay flat, including those without a
    // category, and are sorted by name.
    if (categories.size() <= 1)
    {
        sortChildren (tree, TableIDs::name);
        return;
    }

    for (const auto& category : categories)
    {
        juce::ValueTree node (stateids::presetCategory);
        node.setProperty (TableIDs::name, category, nullptr);
        tree.appendChild (node, nullptr);
    }

    // Runs backwards so that removing a child does not shift those still to be visited. Presets C
    // (no category), B ("Bass") and A ("Pads") become C, Bass with B, Pads with A.
    for (int i = tree.getNumChildren() - 1; i >= 0; --i)
    {
        auto child = tree.getChild (i);
        if (! child.hasType (stateids::preset))
            continue;
        const auto category = child[TableIDs::category].toString();
        if (category.isEmpty())
            continue;
        // Only category rows can take presets: a preset named like a category is no group.
        for (auto node : tree)
            if (node.hasType (stateids::presetCategory) && node[TableIDs::name].toString() == category)
            {
                // A tree node has one parent at most, so a copy goes into the category and the
                // original is removed below.
                node.appendChild (child.createCopy(), nullptr);
                break;
            }
        tree.removeChild (i, nullptr);
    }

    // Sorts inside the categories; presets without one have no children and keep their place at
    // the top, in file order.
    for (auto node : tree)
        sortChildren (node, TableIDs::name);
}

void WavetablePresetList::resized()
{
    int y = 0;
    for (auto* row : rows)
    {
        // Rows past the list's height are cut, down to 0; refresh() makes the list high enough for
        // all of them.
        const int h = juce::jmax (0, juce::jmin (rowHeight, getHeight() - y));
        row->setBounds (0, y, getWidth(), h);
        y += h;
    }
}

juce::String WavetablePresetList::getSelectedPath() const
{
    return selectedRow != nullptr ? selectedRow->getNode()[stateids::path].toString() : juce::String();
}

void WavetablePresetList::select (RowComponent* row, bool notify)
{
    if (selectedRow != nullptr)
        selectedRow->setSelected (false);
    selectedRow = row;
    if (row != nullptr)
        row->setSelected (true);
    // Sent last, so a listener that calls getSelectedPath() already gets the new row's path.
    if (notify)
        sendSynchronousChangeMessage();
}

void WavetablePresetList::rowPressed (RowComponent& row)
{
    // Pressing the selected row again sends no message, so its file is not loaded a second time.
    if (row.isCategoryRow() || row.isSelected())
        return;
    select (&row, true);
}

WavetablePresetList::RowComponent* WavetablePresetList::selectNext (int step)
{
    if (rows.isEmpty() || step == 0)
        return selectedRow;
    const int current = selectedRow != nullptr ? selectedRow->getIndex() : 0;
    const int direction = step > 0 ? 1 : -1;
    // Keeps going in the same direction over category rows. With rows category, preset, preset,
    // category, preset, a step of 1 from row 2 passes row 3 and selects row 4; a step of -1 from
    // row 1 meets the category at row 0 and changes nothing.
    for (int d = step;; d += direction)
    {
        const int target = juce::jlimit (0, rows.size() - 1, current + d);
        // Without a selection, current is merely the starting point 0, so row 0 may still be
        // chosen.
        if (target == current && selectedRow != nullptr)
            return selectedRow;
        if (! rows[target]->isCategoryRow())
        {
            if (rows[target] == selectedRow)
                return selectedRow;
            select (rows[target], true);
            return selectedRow;
        }
        if (target == 0 || target == rows.size() - 1)
            return selectedRow;   // only category rows lie that way
    }
}

WavetablePresetList::RowComponent* WavetablePresetList::selectByName (const juce::String& name)
{
    if (rows.isEmpty())
        return nullptr;
    // The fallback when no text matches. The comparison is exact, case included, and the first of
    // several equal names wins.
    RowComponent* found = rows.getFirst();
    for (auto* row : rows)
        if (row->getText() == name)
        {
            found = row;
            break;
        }
    select (found, false);
    return selectedRow;
}
}
