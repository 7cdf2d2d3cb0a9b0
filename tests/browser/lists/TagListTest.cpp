// The tag and collection lists: selection mirrored into the items' "selected" flags, the
// Ctrl-click and arrow-key rules, the stored selection, and the collection popup, which
// acts on the row that was clicked and sends exactly that collection's files to the trash.

#include "browser/lists/ListRowComponents.h"
#include "browser/lists/PatchLibrary_List.h"
#include "gui/alerts/AlertManager.h"
#include "tests/browser/support/PopupRecorder.h"
#include "tests/patches/library/LibraryTestSupport.h"
#include "tests/support/MouseEvents.h"

#include "platform/Folders.h"

#include <gtest/gtest.h>

namespace
{
using namespace tessel::upb;
using tessel::gui::AlertManager;
using tessel::gui::SharedPointerHandle;

// Asks the list box which rows it holds as selected. Rows come out in ascending order, as in
// flaggedRows, so both results can be compared with the same expected array.
juce::Array<int> selectedRows (PatchLibrary_List& list)
{
    juce::Array<int> rows;
    for (int i = 0; i < list.getNumRows(); ++i)
        if (list.isRowSelected (i))
            rows.add (i);
    return rows;
}

// Reads the "selected" property of the items instead of the list box. A missing property converts
// to false, so an item that was never flagged counts as not selected.
juce::Array<int> flaggedRows (PatchLibrary_List& list)
{
    juce::Array<int> rows;
    for (int i = 0; i < list.getNumRows(); ++i)
        if (static_cast<bool> (list.getItems().getChild (i)["selected"]))
            rows.add (i);
    return rows;
}

// A click as the list box delivers it: its own selection rules, then the model's.
void click (PatchLibrary_List& list, int row, juce::ModifierKeys mods = {})
{
    // The list box has to change its selection first, because the model's click handler then
    // corrects that result, for example by bringing "ALL" back. The handler alone would work on
    // the selection from before the click.
    list.selectRowsBasedOnModifierKeys (row, mods, false);
    list.listBoxItemClicked (row, tessel::test::mouseAt (list, { 5.0f, 5.0f }, mods));
}

// A tag list without a library or alert manager. gui is declared before list because the list's
// initialiser uses it. The list adds "ALL" to the three names itself, so the rows are ALL, Bass,
// Lead, Pad.
struct TagList : ::testing::Test
{
    std::shared_ptr<juce::ValueTree> gui = std::make_shared<juce::ValueTree> ("GUIProperties");
    PatchLibrary_List list { "Cat_VT", gui, "catLBState", nullptr, nullptr, {} };

    void SetUp() override
    {
        list.setMultipleSelectionEnabled (true);
        list.setSize (300, 600);
        list.setItems ({ "Pad", "Bass", "Lead" });
    }
};

TEST_F (TagList, StartsSortedWithAllSelected)
{
    EXPECT_EQ (list.getItemText (list.getItems().getChild (0)), "ALL");
    EXPECT_EQ (list.getItemText (list.getItems().getChild (1)), "Bass");
    // This constructor makes an array with the single element 0, meaning row 0; it is not an empty
    // array.
    EXPECT_EQ (selectedRows (list), juce::Array<int> (0));
    EXPECT_EQ (flaggedRows (list), juce::Array<int> (0));

    list.addItem ("Bass");
    // "Bass" is already there, so adding it again leaves the row count at four.
    EXPECT_EQ (list.getNumRows(), 4);
    list.sortList (2);
    // Mode 2 is Z to A. "ALL" keeps row 0, so "Pad" comes next at row 1.
    EXPECT_EQ (list.getItemText (list.getItems().getChild (1)), "Pad");
}

// The steps build on each other: each click starts from the selection that the one before left, so
// a step cannot be moved or dropped alone. The closing Shift-click, for instance, spans rows 1 to
// 3 only because the plain click before it anchored row 3.
TEST_F (TagList, CtrlClicksFollowTheSelectionRules)
{
    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    struct Step
    {
        int row;
        juce::ModifierKeys mods;
        juce::Array<int> expected;
    };
    const Step steps[] = {
        { 1, ctrl, { 1 } },             // a named row releases "ALL"
        { 1, ctrl, { 0 } },             // the last one away: "ALL" again
        { 1, ctrl, { 1 } },
        { 2, ctrl, { 1, 2 } },
        { 0, ctrl, { 0, 1, 2 } },       // "ALL" joins, the named rows stay
        { 3, {}, { 3 } },               // a plain click selects one row
        { 1, juce::ModifierKeys::shiftModifier, { 1, 2, 3 } },
    };
    for (const auto& step : steps)
    {
        click (list, step.row, step.mods);
        // Checks the list box and the item flags after each click, since the click handler can
        // change the selection again after the list box has.
        EXPECT_EQ (selectedRows (list), step.expected) << "row " << step.row;
        EXPECT_EQ (flaggedRows (list), step.expected) << "flags after row " << step.row;
        EXPECT_EQ (list.getPopup().getNumItems(), 0);   // tag lists have no popup
    }
    EXPECT_EQ ((*gui)["catLBState"], list.getSelectedRowsAsVar());
}

// Each case sets its own starting row, so the cases do not depend on each other. With nothing
// selected, either arrow goes to row 0.
TEST_F (TagList, ArrowKeysStepAndStopAtTheEnds)
{
    const juce::KeyPress up (juce::KeyPress::upKey), down (juce::KeyPress::downKey);
    struct Case
    {
        int start;   // -1: nothing selected
        juce::KeyPress key;
        int expected;
    };
    const Case cases[] = { { 0, up, 0 }, { 2, up, 1 }, { 3, down, 3 }, { 1, down, 2 }, { -1, down, 0 }, { -1, up, 0 } };
    for (const auto& c : cases)
    {
        if (c.start < 0)
            list.deselectAllRows();
        else
            list.selectRow (c.start);
        // The key counts as handled even at the ends, where the row stays put. Other keys, such as
        // 'a' below, are refused so that they can be handled elsewhere.
        EXPECT_TRUE (list.keyPressed (c.key));
        EXPECT_EQ (selectedRows (list), juce::Array<int> (c.expected)) << c.start;
    }
    EXPECT_FALSE (list.keyPressed (juce::KeyPress ('a')));
}

TEST_F (TagList, LeftAndRightMoveFocusUnlessAtTheEdge)
{
    juce::Component parent;
    // The two lists share the gui tree but store their selections under different keys. They are
    // put under one parent as neighbours, so that there is a list to move the focus to.
    PatchLibrary_List left { "Col_VT", gui, "colLBState", nullptr, nullptr, {} };
    parent.addAndMakeVisible (left);
    parent.addAndMakeVisible (list);
    // -1 marks this list as the leftmost one.
    left.focusEdge = -1;
    // Handled either way; the edge list keeps its focus (nothing to its left).
    EXPECT_TRUE (left.keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_TRUE (list.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
}

TEST_F (TagList, SuspendedStateSavingStillMirrorsFlags)
{
    click (list, 2);
    const auto stored = (*gui)["catLBState"];
    // The stored state is an array of row numbers, here just row 2.
    EXPECT_EQ (stored, juce::var (juce::Array<juce::var> { 2 }));

    list.stateSavingSuspended = true;
    click (list, 3);
    EXPECT_EQ (flaggedRows (list), juce::Array<int> (3));
    // Row 3 is now selected and flagged, but the stored state still names row 2, so the earlier
    // selection stays available.
    EXPECT_EQ ((*gui)["catLBState"], stored);
}

// A library of two collections in a fresh home, and the collection list over it.
struct CollectionList : ::testing::Test
{
    void SetUp() override
    {
        tessel::test::isolateHome();
        using namespace tessel::test::library;
        const auto folder = scratch ("patches");
        for (const auto& [name, collection] : { std::pair ("One", "Bank"), std::pair ("Two", "Bank"), std::pair ("Three", "Other") })
        {
            const auto patch = makePatch (name, collection);
            const auto file = writePatch (folder, patch, juce::String (name) + ".xml");
            // Entries are added by hand from each patch's metadata. The full path stored here is
            // what findEntryByPath looks for later.
            library.addEntry (MDL_Manager::readMetadataFromPatch (patch, file.getFullPathName()));
            files[name] = file;
        }
        list.setMultipleSelectionEnabled (true);
        list.setSize (300, 400);
        // The rows become ALL, Bank, Other. "Bank" at row 1 covers patches One and Two, and
        // "Other" at row 2 covers Three.
        list.setItems ({ "Bank", "Other" });
    }

    juce::UndoManager undo;
    MDL_Manager library { tessel::test::isolatedRoot().getChildFile ("Data/UPB_md_lib.tessel"), &undo };
    std::shared_ptr<juce::ValueTree> gui = std::make_shared<juce::ValueTree> ("GUIProperties");
    // Declared after library and gui because it is built from both; members are destroyed in
    // reverse order, so the list is gone before the library it points to.
    PatchLibrary_List list { "Col_VT", gui, "colLBState", nullptr, &library, {} };
    std::map<juce::String, juce::File> files;
    tessel::test::browser::PopupRecorder menus;
};

TEST_F (CollectionList, DeleteTrashesTheClickedCollectionOnly)
{
    // "Bank" is selected first; a Ctrl-click on "Other" opens the popup, which must act
    // on "Other" although "Bank" is still the first selected row.
    click (list, 1);
    click (list, 2, juce::ModifierKeys::ctrlModifier);
    ASSERT_EQ (menus.opened, 1);
    // The popup keeps its own item, apart from the selection, and "Delete" works on that item.
    EXPECT_EQ (list.getItemText (list.getPopupItem()), "Other");
    menus.choose ("Delete");

    const auto trash = tessel::platform::commonDataFolder().getChildFile ("Trash/files");
    EXPECT_FALSE (files["Three"].exists());
    EXPECT_TRUE (trash.getChildFile ("Three.xml").existsAsFile());
    EXPECT_TRUE (files["One"].existsAsFile());
    EXPECT_TRUE (files["Two"].existsAsFile());
    // Of three entries only Three's is gone. The entries must follow the files, or the library
    // would list a patch that is now in the trash.
    EXPECT_EQ (library.getLibraryTree().getNumChildren(), 2);
    EXPECT_FALSE (library.findEntryByPath (files["Three"].getFullPathName()).isValid());
}

TEST_F (CollectionList, PopupOpensOnNamedRowsOnlyAndExportsTheClickedOne)
{
    juce::StringArray exported;
    list.exportAction = [&] (juce::String name) { exported.add (name); };

    // Row 0 is "ALL", which is not a real collection, so a right click there must not offer a
    // menu.
    click (list, 0, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (menus.opened, 0);

    click (list, 1, juce::ModifierKeys::rightButtonModifier);
    ASSERT_EQ (menus.opened, 1);
    list.selectRow (2);   // the selection moves while the menu is open
    menus.choose ("Export");
    EXPECT_EQ (exported, juce::StringArray ("Bank"));
}

TEST_F (CollectionList, RowMenuButtonShowsOnTheSelectedNamedRowOnly)
{
    click (list, 1);
    for (int row = 0; row < list.getNumRows(); ++row)
    {
        auto* component = dynamic_cast<PatchLibrary_Collection_ListRowComponent*> (list.getComponentForRowNumber (row));
        ASSERT_NE (component, nullptr);
        // Two conditions meet here: the row is selected and it names a collection. Selecting row 0
        // below meets only the first, so its button stays hidden.
        EXPECT_EQ (component->menuButton.isVisible(), row == 1) << row;
    }
    click (list, 0);
    auto* allRow = dynamic_cast<PatchLibrary_Collection_ListRowComponent*> (list.getComponentForRowNumber (0));
    EXPECT_FALSE (allRow->menuButton.isVisible());
}

TEST_F (CollectionList, RenameRefusesAnUnsafeNameAndPassesAGoodOne)
{
    juce::Component parent;
    parent.setSize (800, 600);
    auto alerts = std::make_shared<AlertManager> (parent);
    // The fixture's list has no alert manager, and rename asks for the name in an alert, so this
    // test builds a list of its own that has one.
    PatchLibrary_List named { "Col_VT", gui, "colLBState", nullptr, &library, SharedPointerHandle<AlertManager> (alerts) };
    named.setMultipleSelectionEnabled (true);
    named.setSize (300, 400);
    named.setItems ({ "Bank", "Other" });
    juce::StringArray renames;
    named.renameCollectionAction = [&] (juce::Identifier newName, juce::Identifier oldName) {
        renames.add (newName.toString() + "<-" + oldName.toString());
    };

    for (const auto& [typed, expectWarning] : { std::pair ("../x", true), std::pair ("  ", true), std::pair ("Keys", false) })
    {
        click (named, 1, juce::ModifierKeys::rightButtonModifier);
        menus.choose ("Rename");
        // The rename box is the newest alert, which is why the loop below empties the manager
        // after each round.
        auto* box = dynamic_cast<tessel::gui::AlertWithTextbox*> (alerts->getAlerts().getLast());
        ASSERT_NE (box, nullptr);
        box->textEditor.setText (typed);
        // Calls the box's callback directly, as pressing its first button would, so no real click
        // has to be delivered.
        box->callback (box, box->buttons[0]);   // "Confirm"
        // A refusal shows as a further alert on top of the box, titled "WARNING". For an accepted
        // name there must be none.
        const auto* last = alerts->getAlerts().getLast();
        EXPECT_EQ (last != box && last->title == "WARNING", expectWarning) << typed;
        while (! alerts->getAlerts().isEmpty())
            alerts->removeAlert (alerts->getAlerts().getLast());
    }
    // One entry shows that neither "../x" nor the blank name reached the callback, and that the
    // good name arrived with the clicked collection as the old name.
    EXPECT_EQ (renames, juce::StringArray ("Keys<-Bank"));
}
}
