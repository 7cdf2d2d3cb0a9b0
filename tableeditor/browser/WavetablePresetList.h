#pragma once

// The saved tables of one kind (".tswv" or ".tsln") under the user wavetables folder and
// its subfolders, as a column of 45-pixel rows: uncategorised presets first, then one
// header row per category followed by its presets sorted by name. With at most one
// category the list is flat and sorted by name.
//
// Grouping looks a preset's category up among the category rows only, so a preset named
// like a category stays a preset. A change message goes out when the user (a press or
// the arrow keys, through selectNext) selects a preset; selectByName is silent.
// Message thread only.

#include "tableeditor/TableEditorStateIds.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessel::tables
{
class WavetablePresetList : public juce::Component,
                            public juce::ChangeBroadcaster
{
public:
    static constexpr int rowHeight = 45;

    class RowComponent : public juce::Component
    {
    public:
        RowComponent (WavetablePresetList& list, int index, juce::ValueTree node);

        bool isCategoryRow() const { return node.hasType (stateids::presetCategory); }
        int getIndex() const noexcept { return index; }
        const juce::ValueTree& getNode() const noexcept { return node; }
        const juce::String& getText() const noexcept { return text; }
        bool isSelected() const noexcept { return selected; }
        void setSelected (bool shouldBeSelected);

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;

    private:
        WavetablePresetList& list;
        int index;
        juce::ValueTree node;
        juce::String text;
        bool selected = false;
    };

    // pattern: "*.tswv" or "*.tsln"; scans at once.
    explicit WavetablePresetList (const juce::String& filePattern);

    // Rescans the folder; no row is selected afterwards.
    void refresh();
    // Moves the selection by -1 or +1 over preset rows; the selected row or null.
    RowComponent* selectNext (int step);
    // Selects the first row named so, else the first row; no change message.
    RowComponent* selectByName (const juce::String& name);

    RowComponent* getSelectedRow() const noexcept { return selectedRow; }
    juce::String getSelectedPath() const;
    int getNumRows() const noexcept { return rows.size(); }
    RowComponent* getRow (int index) const noexcept { return rows[index]; }
    const juce::ValueTree& getListTree() const noexcept { return listTree; }
    const juce::String& getFilePattern() const noexcept { return pattern; }

    // Sorts and groups "Preset" nodes in place (the rule the rows are built from).
    static void groupPresets (juce::ValueTree& listTree);

    void resized() override;

private:
    friend class RowComponent;
    void rowPressed (RowComponent& row);
    void select (RowComponent* row, bool notify);

    juce::String pattern;
    juce::ValueTree listTree { stateids::presetList };
    juce::OwnedArray<RowComponent> rows;
    RowComponent* selectedRow = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WavetablePresetList)
};
}
