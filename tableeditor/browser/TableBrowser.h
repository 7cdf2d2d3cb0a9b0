#pragma once

// The table editor's browser: the saved tables of the current table's kind (two preset
// lists, one shown at a time in a scrolling view), a stack-view preview of the selected
// file with its notes, and "Init" and "Close" buttons that the editor wires. A user
// selection (a press on a row, or the Up and Down keys) previews the file and calls
// onSelectionChanged, which loads it; selectByName only marks and previews.
//
// TableBrowser_LF is the patch browser's look in the table editor's cyan. Message thread.

#include "browser/lookandfeel/BrowserLookAndFeel.h"
#include "browser/panels/ListHeader.h"
#include "browser/widgets/BrowserWidgets.h"
#include "tableeditor/browser/WavetablePresetList.h"
#include "tableeditor/visualiser/Visualiser.h"

namespace tessel::tables
{
class TableBrowser_LF : public tessel::upb::LookAndFeel
{
public:
    TableBrowser_LF();

    juce::Colour getAccentColour() const override { return juce::Colour (0xff48f0ef); }
    float getListFontHeight() override { return 35.0f; }
    float getHeaderFontHeight() override { return 45.0f; }
    float getCornerSize() override { return 3.0f; }
    std::unique_ptr<juce::FocusOutline> createFocusOutlineForComponent (juce::Component&) override;
    void drawInfoLabel (juce::Graphics&, juce::Label&, float backgroundWidth, bool lowerText, bool hideText) override;

    // The panel colour: the window background with red, green and blue x 0.8.
    juce::Colour getPanelColour() const;
};

class TableBrowser : public juce::Component,
                     public tessel::upb::GUI_Base,
                     public juce::ChangeListener
{
    // First, so it outlives every child that draws with it.
    TableBrowser_LF lookAndFeel;

public:
    TableBrowser();
    ~TableBrowser() override;

    // true: the LFO-table list; false: the wavetable list.
    void setTableKind (bool lfoTable);
    void selectByName (const juce::String& name);
    juce::String getSelectedPath() const { return currentList->getSelectedPath(); }
    WavetablePresetList& getCurrentList() noexcept { return *currentList; }
    WavetablePresetList& getWavetableList() noexcept { return wavetableList; }
    WavetablePresetList& getLfoTableList() noexcept { return lfoTableList; }

    std::function<void()> onSelectionChanged;

    juce::TextButton initButton { "Init" }, closeButton { "Close" };
    tessel::upb::ListHeader listTitle { "Table" }, notesTitle { "notes" };
    Visualiser& getVisualiser() noexcept { return visualiser; }
    tessel::upb::InfoLabel& getNotesLabel() noexcept { return notesLabel; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    TableBrowser_LF& getTableLookAndFeel() noexcept { return lookAndFeel; }

    // Moves the view so the selected row's top-left shows.
    void scrollToSelectedRow();

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    void visibilityChanged() override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    void updatePreview();

    WavetablePresetList wavetableList { "*.tswv" }, lfoTableList { "*.tsln" };
    WavetablePresetList* currentList = &wavetableList;
    juce::Viewport viewport;
    Visualiser visualiser;
    tessel::upb::InfoLabel notesLabel;
    juce::Rectangle<int> footer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TableBrowser)
};
}
