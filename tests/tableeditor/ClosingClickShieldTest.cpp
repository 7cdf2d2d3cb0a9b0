// The rest of a click that closes a panel of the table editor: a double-click on a
// browser row loads the table and hides the browser, and a third press at that spot,
// now over the key frame's editor, changes nothing; once the click is over, a press
// there edits again. Events go through the window's peer as the framework delivers a
// user's, so hit-testing and click counting are the framework's own.

#include "engine/tables/Wavetable.h"
#include "tableeditor/files/TableFiles.h"
#include "tests/tableeditor/TableEditorTestSupport.h"

#include <optional>

using namespace tessel::test;

namespace
{
struct TableEditorOnDesktop : TableEditorOnInstrument
{
    void SetUp() override
    {
        window->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window->setVisible (true);
        settle();
    }

    void TearDown() override { window->removeFromDesktop(); }

    // The pointer at a point of the window, the left button down or up.
    void pointer (juce::Point<float> at, bool down)
    {
        pointerThroughWindow (*window->getPeer(), at,
                              down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys());
    }

    void click (juce::Point<float> at)
    {
        pointer (at, true);
        pointer (at, false);
        settle();   // the browser reports a pick through the message loop
    }

    // Saved wavetables enough to fill the browser's list down over the page's display.
    static void saveTables (int count)
    {
        const auto folder = tessel::tables::userWavetablesFolder();
        ASSERT_TRUE (folder.createDirectory());
        for (int i = 0; i < count; ++i)
        {
            Wavetable table;
            auto state = table.getState();
            state.setProperty ("name", "Table " + juce::String (i).paddedLeft ('0', 2), nullptr);
            state.setProperty ("category", "User", nullptr);
            ASSERT_TRUE (tessel::tables::writeTableFile (state, folder.getChildFile ("t" + juce::String (i) + ".tswv")));
        }
    }

    // The centre of a browser row that lies over the key frame's editor of the page.
    std::optional<juce::Point<float>> rowOverTheKeyFrame()
    {
        auto* frameEditor = osc1().getVisibleFrameEditor();
        if (frameEditor == nullptr)
            return {};
        const auto editorArea = window->getLocalArea (frameEditor, frameEditor->getLocalBounds()).reduced (10);
        auto& list = editor().browser.getCurrentList();
        for (int i = 0; i < list.getNumRows(); ++i)
        {
            auto* row = list.getRow (i);
            const auto centre = window->getLocalPoint (row, row->getLocalBounds().getCentre());
            if (! row->isCategoryRow() && editorArea.contains (centre) && window->getComponentAt (centre) == row)
                return centre.toFloat();
        }
        return {};
    }
};

TEST_F (TableEditorOnDesktop, APressContinuingTheDoubleClickThatClosedTheBrowserEditsNothing)
{
    saveTables (12);
    auto& e = editor();
    e.browser.getCurrentList().refresh();
    e.nameArea.triggerClick();
    settle();
    ASSERT_TRUE (e.browser.isVisible());
    const auto row = rowOverTheKeyFrame();
    ASSERT_TRUE (row.has_value()) << "no row of the list lies over the key frame's editor";
    const auto at = *row;

    // The row's table is loaded by a first click, so the double-click below only has to
    // hide the browser: its presses and the third one follow each other at once.
    pointer (at, false);
    click (at);
    ASSERT_TRUE (e.getCurrentName().startsWith ("Table"));
    const auto loaded = e.getCurrentTable()->getState().createCopy();
    pumpFor (juce::MouseEvent::getDoubleClickTimeout() + 100);

    const auto trembled = at + juce::Point<float> (2.0f, 1.0f);   // still the same click
    for (auto p : { at, at, trembled })
    {
        pointer (p, false);
        pointer (p, true);
        pointer (p, false);
    }
    settle();
    ASSERT_FALSE (e.browser.isVisible()) << "the double-click on the row closes the browser";
    EXPECT_TRUE (e.getCurrentTable()->getState().isEquivalentTo (loaded)) << "the third press edited the table";

    // Once the click is over, the key frame's editor takes presses again.
    pumpFor (juce::MouseEvent::getDoubleClickTimeout() + 100);
    pointer (trembled, false);
    pointer (at, false);
    click (at);
    EXPECT_FALSE (e.getCurrentTable()->getState().isEquivalentTo (loaded)) << "a later press no longer stamps";
}
}
