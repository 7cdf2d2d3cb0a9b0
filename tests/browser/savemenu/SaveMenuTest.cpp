// The save dialog over a real patch manager and library in a fresh home: the bars and
// their limits, the tag lists writing the form, loading a library entry, tag entry and
// its validation, the form and selections coming back after reopening, the save folder,
// the focus order and the layout's bounds.

#include "browser/savemenu/SaveMenu.h"
#include "tests/browser/support/AlertAnswers.h"
#include "tests/patches/library/LibraryTestSupport.h"
#include "tests/patches/manager/ManagerTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace tessel::upb;
using tessel::test::browser::lastAlertMessage;

// The GUI state a browser creates the first time.
std::shared_ptr<juce::ValueTree> browserGuiState()
{
    auto gui = std::make_shared<juce::ValueTree> ("GUIProperties");
    // Each list stores its selected rows as an array; row 0 is "NO TAG", so every list starts with
    // only that row chosen.
    for (const char* key : { "colEditLBState", "catEditLBState", "typEditLBState", "timEditLBState" })
        gui->setProperty (key, juce::Array<juce::var> { 0 }, nullptr);
    juce::ValueTree form ("IVT_State");
    form.setProperty ("name", "Untitled", nullptr).setProperty ("author", "", nullptr);
    form.setProperty ("collection", "User", nullptr).setProperty ("category", "", nullptr);
    // All ten numbered types and timbres exist from the start, as empty strings.
    for (int i = 0; i < 10; ++i)
        form.setProperty ("types" + juce::String (i), "", nullptr).setProperty ("timbres" + juce::String (i), "", nullptr);
    for (int i = 1; i <= 4; ++i)
        form.setProperty ("macro_label" + juce::String (i), "Macro " + juce::String (i), nullptr);
    // The form is a child of the GUI state, so it outlives a dialog and the next one finds it
    // there.
    gui->appendChild (form, nullptr);
    return gui;
}

// The GUI state, the manager and the patch folder live as long as the test, while the dialog can
// be destroyed and opened again on top of them. This is how the tests tell what the dialog stores
// from what it merely shows.
struct SaveDialog : ::testing::Test
{
    void SetUp() override
    {
        tessel::test::isolateHome();
        folder = tessel::test::manager::userPatchFolder();
        // Types and timbres are given as one string with a comma after each tag. The file is named
        // after the patch, which entryOf relies on.
        auto write = [this] (const char* name, const char* collection, const char* types, const char* category) {
            auto patch = tessel::test::library::makePatch (name, collection, types, "Dark,Warm,");
            patch.getChildWithName (ids::metadata).setProperty (ids::category, category, nullptr);
            tessel::test::library::writePatch (folder, patch, juce::String (name) + ".xml");
        };
        write ("Deep Bass", "Bass Sounds", "Bass,Lead,", "Synth");
        write ("Soft Keys", "Keys", "Keys,", "Piano");
        // The tags are spread over two patches so that the types list offers eleven, one more than
        // may be selected, while no single patch has more than ten.
        write ("Many Tags", "Bass Sounds", "T01,T02,T03,T04,T05,T06,T07,T08,T09,T10,", "");
        write ("More Tags", "Bass Sounds", "T11,", "");

        host = std::make_unique<tessel::test::manager::ManagerHost>();
        // The library is read only after the files are written and before the dialog opens, so
        // their tags can appear in its lists.
        host->manager.refreshLibrary (nullptr);
        parent.setSize (1200, 700);
        alerts = std::make_shared<tessel::gui::AlertManager> (parent);
        open();
    }

    void TearDown() override
    {
        // The dialog goes first, as it refers to the alerts and the manager.
        dialog.reset();
        alerts.reset();
        host.reset();
    }

    void open()
    {
        // The new dialog is built before the assignment would destroy an old one. A test that
        // reopens therefore resets the old dialog first, or two of them would share the form for a
        // moment.
        dialog = std::make_unique<SaveMenu> (gui, host->manager, tessel::gui::SharedPointerHandle<tessel::gui::AlertManager> (alerts));
        dialog->resetListsOnLoad = true;
        dialog->setSize (1200, 500);
        settle();
    }

    // The bars reach the form through change messages.
    static void settle() { tessel::test::pumpFor (30); }

    // A missing property reads as an empty string too, so "" does not prove that it is there.
    juce::String form (const juce::String& property) const { return dialog->formTree[juce::Identifier (property)].toString(); }
    // Returns ten entries with blanks included, so a comparison also covers the order and the
    // unused places.
    juce::StringArray formTypes() const
    {
        juce::StringArray types;
        for (int i = 0; i < 10; ++i)
            types.add (form ("types" + juce::String (i)));
        return types;
    }
    // A row number is the item's index in itemTree, so rows and tree children must keep the same
    // order.
    static int rowOf (SaveMenu_List& list, const juce::String& text) { return list.itemTree.indexOf (list.findItem (text)); }
    juce::ValueTree entryOf (const juce::String& name) const
    {
        return host->manager.library->findEntryByPath (folder.getChildFile (name + ".xml").getFullPathName());
    }

    juce::File folder;
    std::unique_ptr<tessel::test::manager::ManagerHost> host;
    // Created once per test and handed to each dialog that open() makes.
    std::shared_ptr<juce::ValueTree> gui = browserGuiState();
    juce::Component parent;
    std::shared_ptr<tessel::gui::AlertManager> alerts;
    std::unique_ptr<SaveMenu> dialog;
};

TEST_F (SaveDialog, TypedTextsAreCutToEachFieldsLimit)
{
    struct Case
    {
        const char* what;
        // A pointer to member lets one table name the bars without a dialog at hand.
        TextBar SaveMenu::* bar;
        const char* property;
        int limit;
    };
    const Case cases[] = {
        { "name", &SaveMenu::nameBar, "name", 50 },
        { "author", &SaveMenu::authorBar, "author", 30 },
        { "notes", &SaveMenu::notesBar, "notes", 200 },
    };
    // 300 characters, enough for the longest case of 200 + 10.
    const auto longText = juce::String::repeatedString ("abcdefghij", 30);

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.what);
        auto& bar = (*dialog).*(test.bar);
        // Emptied without a change message, so that the pasted text alone decides the result.
        bar.setText ({}, false);
        // Ten characters too many: for the name 60 go in and the first 50 stay.
        bar.insertTextAtCaret (longText.substring (0, test.limit + 10));   // a paste
        settle();
        EXPECT_EQ (bar.getText(), longText.substring (0, test.limit));
        EXPECT_EQ (form (test.property), longText.substring (0, test.limit));
    }

    for (int i = 0; i < 4; ++i)
    {
        // Bars count from 0 and labels from 1, so bar 0 writes macro_label1. Of the 20 characters
        // the form keeps 15.
        dialog->macroBars[(size_t) i].insertTextAtCaret (longText.substring (0, 20));
        settle();
        EXPECT_EQ (form ("macro_label" + juce::String (i + 1)), longText.substring (0, 15));
    }

    dialog->typeEntry.bar.insertTextAtCaret (longText.substring (0, 20));
    settle();
    EXPECT_EQ (dialog->typeEntry.bar.getText(), longText.substring (0, 15));
    // The add button must be usable once the bar holds text.
    EXPECT_TRUE (dialog->typeEntry.addButton.isEnabled());
}

TEST_F (SaveDialog, ListSelectionsWriteCollectionCategoryAndTypes)
{
    auto& collections = dialog->collectionList;
    collections.selectItem (rowOf (collections, "Keys"), true);
    // No settle is needed here: unlike the bars, the lists write the form at once.
    EXPECT_EQ (form ("collection"), "Keys");
    // "NO TAG" means "User" for a collection, but an empty string for a category.
    collections.selectNoTag();
    EXPECT_EQ (form ("collection"), "User");

    auto& categories = dialog->categoryList;
    categories.selectItem (rowOf (categories, "Piano"), true);
    EXPECT_EQ (form ("category"), "Piano");
    categories.selectNoTag();
    EXPECT_EQ (form ("category"), "");

    // Types in list order, "NO TAG" leaving the selection as soon as a tag is chosen.
    auto& types = dialog->typesList;
    // With false the rows already chosen stay selected. "Lead" is chosen first on purpose, to show
    // that the form follows the list and not the order of the clicks.
    types.selectItem (rowOf (types, "Lead"), false);
    types.selectItem (rowOf (types, "Bass"), false);
    EXPECT_FALSE (types.isRowSelected (0));
    EXPECT_EQ (formTypes(), juce::StringArray ({ "Bass", "Lead", "", "", "", "", "", "", "", "" }));

    // "NO TAG" alone again: the ten numbered types are empty.
    types.selectNoTag();
    // The one row left is "NO TAG" itself; a list does not end up without a selection here.
    EXPECT_EQ (types.getNumSelectedRows(), 1);
    EXPECT_EQ (formTypes(), juce::StringArray ({ "", "", "", "", "", "", "", "", "", "" }));

    // Ten at most: an eleventh is undone at once.
    for (int i = 1; i <= 11; ++i)
        types.selectItem (rowOf (types, juce::String ("T") + juce::String (i).paddedLeft ('0', 2)), false);
    // T01 to T10 stay and only the row that went over the limit is deselected.
    EXPECT_EQ (types.getNumSelectedRows(), 10);
    EXPECT_FALSE (types.isRowSelected (rowOf (types, "T11")));
    EXPECT_EQ (formTypes()[9], "T10");
    // The stored selection must be corrected along with the visible one, or reopening could bring
    // the eleventh row back.
    EXPECT_EQ (gui->getProperty ("typEditLBState").getArray()->size(), 10);

    // The written patch joins them, each followed by a comma.
    types.selectNoTag();
    types.selectItem (rowOf (types, "Lead"), false);
    types.selectItem (rowOf (types, "Bass"), false);
    dialog->nameBar.setText ("Joined", true);
    // The form must have the new name before it is saved, as the file is named after it.
    settle();
    ASSERT_TRUE (host->manager.savePatch (dialog->formTree, folder.getFullPathName(), false));
    const auto saved = tessel::test::manager::readPatch (folder.getChildFile ("Joined.xml")).getChildWithName (ids::metadata);
    // Eight of the ten numbered types are empty and add nothing, not even a comma.
    EXPECT_EQ (saved[ids::types].toString(), "Bass,Lead,");
    EXPECT_EQ (saved[ids::collection].toString(), "User");
}

TEST_F (SaveDialog, SelectingAPatchFillsTheFormAndTheLists)
{
    // The selection is made in the library, not in the dialog, so this also checks that the dialog
    // follows the library.
    host->manager.library->setSelected (entryOf ("Deep Bass")[ids::path].toString(), true);
    settle();

    EXPECT_EQ (dialog->nameBar.getText(), "Deep Bass");
    EXPECT_EQ (dialog->authorBar.getText(), "Tessel");
    EXPECT_EQ (form ("name"), "Deep Bass");
    EXPECT_EQ (form ("collection"), "Bass Sounds");
    EXPECT_EQ (form ("category"), "Synth");
    EXPECT_EQ (form ("path"), folder.getChildFile ("Deep Bass.xml").getFullPathName());
    // The patch's "Bass,Lead," arrives split into types0 and types1, without the commas.
    EXPECT_EQ (formTypes()[0], "Bass");
    EXPECT_EQ (formTypes()[1], "Lead");
    EXPECT_EQ (form ("timbres0"), "Dark");
    EXPECT_TRUE (dialog->collectionList.isRowSelected (rowOf (dialog->collectionList, "Bass Sounds")));
    EXPECT_TRUE (dialog->categoryList.isRowSelected (rowOf (dialog->categoryList, "Synth")));
    EXPECT_EQ (dialog->typesList.getNumSelectedRows(), 2);
    EXPECT_EQ (dialog->timbresList.getNumSelectedRows(), 2);

    // The init patch empties the bars and selects "NO TAG" everywhere.
    auto init = entryOf ("Deep Bass").createCopy();
    // The copy still has the name and tags of "Deep Bass"; only its path makes it the init patch.
    // A copy is needed because ValueTree handles share their data, and a change would reach the
    // library's own entry.
    init.setProperty (ids::path, host->manager.getInitPatchFile(), nullptr);
    dialog->loadMetadata (init);
    settle();
    for (auto* bar : dialog->fieldBars())
        EXPECT_EQ (bar->getText(), "");
    EXPECT_EQ (form ("name"), "");
    // Both conditions are needed: row 0 is selected, and no other row with it.
    for (auto* list : { &dialog->collectionList, &dialog->categoryList, &dialog->typesList, &dialog->timbresList })
        EXPECT_TRUE (list->isRowSelected (0) && list->getNumSelectedRows() == 1);

    // A collection the list does not have: the list stays at "NO TAG", the form keeps it.
    auto stray = entryOf ("Soft Keys").createCopy();
    stray.setProperty (ids::collection, "Elsewhere", nullptr);
    dialog->loadMetadata (stray);
    settle();
    // Showing "NO TAG" after a load must not write "User" over the form, as choosing it by hand
    // does.
    EXPECT_EQ (form ("collection"), "Elsewhere");
    EXPECT_TRUE (dialog->collectionList.isRowSelected (0));
}

TEST_F (SaveDialog, LoadedTextsLongerThanTheLimitsAreKeptWholeAndSavedWhole)
{
    const auto longName = juce::String::repeatedString ("Long name ", 8).trimEnd();   // 79 characters
    const auto longNotes = juce::String::repeatedString ("notes ", 60);              // 360 characters
    auto entry = entryOf ("Soft Keys").createCopy();
    entry.setProperty (ids::name, longName, nullptr).setProperty (ids::notes, longNotes, nullptr);
    // 28 characters, where a typed label is cut to 15.
    entry.setProperty ("macro_label1", "A macro name of thirty chars", nullptr);

    dialog->loadMetadata (entry);
    settle();
    EXPECT_EQ (dialog->nameBar.getText(), longName);
    EXPECT_EQ (form ("name"), longName);
    EXPECT_EQ (form ("notes"), longNotes);
    EXPECT_EQ (form ("macro_label1"), "A macro name of thirty chars");

    // The limits must not come back on saving either; the file name carries all 79 characters as
    // well.
    ASSERT_TRUE (host->manager.savePatch (dialog->formTree, folder.getFullPathName(), false));
    const auto saved = tessel::test::manager::readPatch (folder.getChildFile (longName + ".xml")).getChildWithName (ids::metadata);
    EXPECT_EQ (saved[ids::name].toString(), longName);
    EXPECT_EQ (saved[ids::notes].toString(), longNotes);

    // A text the user changes afterwards is held to the limit again.
    dialog->nameBar.setText (longName + "!", true);
    settle();
    // Adding one character makes it 80, and the whole text is cut to 50, not just the addition.
    EXPECT_EQ (dialog->nameBar.getText().length(), 50);
}

TEST_F (SaveDialog, TagEntriesAddValidNewTagsOnly)
{
    // An existing tag neither warns nor is added, so the two flags are independent.
    struct Case
    {
        const char* typed;
        bool warns;
        bool added;
    };
    const Case cases[] = {
        { "Pad,Soft", true, false },
        { "   ", true, false },
        { "Airy", false, true },
        { "Bass", false, false },    // exists: nothing happens, the text stays
        { "bass", false, true },     // another letter case is another tag
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.typed);
        auto& types = dialog->typesList;
        // Every case starts with "Lead" alone selected, so it can be seen whether a new tag joins
        // the selection or replaces it.
        types.selectNoTag();
        types.selectItem (rowOf (types, "Lead"), false);
        // Counted anew each time, because tags added by earlier cases stay in the list.
        const int rowsBefore = types.getNumRows();

        // No change message and no settle: addTag reads the bar directly.
        dialog->typeEntry.bar.setText (test.typed, false);
        dialog->addTag (dialog->typeEntry, types);

        EXPECT_EQ (lastAlertMessage (*alerts).isNotEmpty(), test.warns);
        if (test.warns)
        {
            EXPECT_EQ (lastAlertMessage (*alerts), "Invalid tag name. Please do not use commas or exclusively whitespace characters");
        }
        EXPECT_EQ (types.getNumRows(), rowsBefore + (test.added ? 1 : 0));
        // The bar is emptied only when the tag was added; a refused text stays for the user to
        // correct.
        EXPECT_EQ (dialog->typeEntry.bar.getText(), test.added ? juce::String() : juce::String (test.typed));
        if (test.added)
        {
            EXPECT_TRUE (types.isRowSelected (rowOf (types, test.typed)));
            EXPECT_TRUE (types.isRowSelected (rowOf (types, "Lead"))) << "added to the selection";
            // New tags must not push "NO TAG" from row 0, since the tests and the stored
            // selections count on that row.
            EXPECT_EQ (types.itemTree.getChild (0)["ListData"].toString(), "NO TAG");
        }
        // The next case takes any alert message as its own warning, so none may be left over.
        tessel::test::browser::dismissAll (*alerts);
    }

    // In a single-selection list the new tag replaces the selection.
    dialog->collectionEntry.bar.setText ("Fresh", false);
    dialog->addTag (dialog->collectionEntry, dialog->collectionList);
    EXPECT_EQ (dialog->collectionList.getNumSelectedRows(), 1);
    // Selecting the new tag writes the form like a click on the row would.
    EXPECT_EQ (form ("collection"), "Fresh");
}

TEST_F (SaveDialog, TheFormAndTheSelectionsComeBackWhenReopened)
{
    dialog->nameBar.setText ("Evening", true);
    dialog->notesBar.setText ("Slow attack", true);
    dialog->macroBars[2].setText ("Drive", true);
    dialog->collectionList.selectItem (rowOf (dialog->collectionList, "Keys"), true);
    dialog->typesList.selectItem (rowOf (dialog->typesList, "Bass"), false);
    dialog->typesList.selectItem (rowOf (dialog->typesList, "T03"), false);
    // The bars' change messages must be handled before the dialog is destroyed, or the typed texts
    // would not reach the form.
    settle();

    // Only the dialog is replaced; the GUI state stays, so all that follows was read back from it.
    dialog.reset();
    open();

    EXPECT_EQ (dialog->nameBar.getText(), "Evening");
    EXPECT_EQ (dialog->notesBar.getText(), "Slow attack");
    EXPECT_EQ (dialog->macroBars[2].getText(), "Drive");
    // A label that was not touched comes back with its default, next to the changed third one.
    EXPECT_EQ (dialog->macroBars[0].getText(), "Macro 1");
    EXPECT_EQ (form ("collection"), "Keys");
    EXPECT_TRUE (dialog->collectionList.isRowSelected (rowOf (dialog->collectionList, "Keys")));
    // Two rows that are not neighbours, so the selection is restored row by row and not as a
    // range.
    EXPECT_EQ (dialog->typesList.getSelectedTexts(), juce::StringArray ({ "Bass", "T03" }));
    EXPECT_EQ (formTypes()[0], "Bass");
    EXPECT_EQ (formTypes()[1], "T03");
}

TEST_F (SaveDialog, TheSaveFolderFollowsTheChooser)
{
    // In a fresh home no folder has been chosen yet, so the dialog starts with the user patch
    // folder.
    const auto before = dialog->lastDirectory;
    EXPECT_EQ (before, tessel::test::manager::userPatchFolder().getFullPathName());
    juce::StringArray reported;
    dialog->onDirectoryChosen = [&reported] (juce::String path) { reported.add (path); };

    dialog->directoryChosen ({});   // cancelled
    EXPECT_EQ (dialog->lastDirectory, before);
    EXPECT_TRUE (reported.isEmpty());

    const auto chosen = tessel::test::library::scratch ("Saves").getFullPathName();
    dialog->directoryChosen (chosen);
    EXPECT_EQ (dialog->lastDirectory, chosen);
    // The choice is also written to the browser state, apart from the dialog's own member and the
    // callback.
    EXPECT_EQ (host->manager.getBrowserState()->getChildWithName (ids::lastDirectorySaved)[ids::state].toString(), chosen);
    // The callback ran once in all: not for the cancelled chooser, and not twice for the chosen
    // folder.
    EXPECT_EQ (reported, juce::StringArray ({ chosen }));
}

TEST_F (SaveDialog, FocusOrderAndLayout)
{
    auto traverser = dialog->createKeyboardFocusTraverser();
    // The expected order: the four tag entry bars first, then the field bars as fieldBars() lists
    // them.
    std::vector<juce::Component*> order { &dialog->collectionEntry.bar, &dialog->categoryEntry.bar, &dialog->typeEntry.bar,
                                          &dialog->timbreEntry.bar };
    for (auto* bar : dialog->fieldBars())
        order.push_back (bar);
    for (size_t i = 0; i + 1 < order.size(); ++i)
        EXPECT_EQ (traverser->getNextComponent (order[i]), order[i + 1]) << i;
    // The order does not wrap: the last bar is followed by itself and the first one preceded by
    // itself.
    EXPECT_EQ (traverser->getNextComponent (order.back()), order.back());
    EXPECT_EQ (traverser->getPreviousComponent (order.front()), order.front());
    // A component outside the order gets itself back, so the focus stays where it is.
    EXPECT_EQ (traverser->getNextComponent (&dialog->collectionList), &dialog->collectionList);

    // Four macro fields in a two-by-two grid under the notes.
    const auto& m = dialog->macroBars;
    EXPECT_EQ (m[0].getY(), m[1].getY());
    EXPECT_EQ (m[2].getY(), m[3].getY());
    EXPECT_LT (m[0].getRight(), m[1].getX());
    // Only the relations between the fields are checked, not pixel positions, so margins may
    // change without breaking the test.
    EXPECT_GT (m[0].getY(), dialog->notesBar.getBottom());
    EXPECT_LE (m[3].getBottom(), dialog->getHeight());
    EXPECT_EQ (dialog->whiteBorder.getBounds(), dialog->timbresList.getBounds());

    // Never a negative size, however small the dialog.
    for (auto size : { juce::Point<int> (0, 0), juce::Point<int> (40, 12), juce::Point<int> (300, 30) })
    {
        // setSize lays the children out at once, so their bounds can be read without pumping. At
        // 40 by 12 the margins alone can exceed the space there is.
        dialog->setSize (size.x, size.y);
        for (auto* child : dialog->getChildren())
            EXPECT_TRUE (child->getWidth() >= 0 && child->getHeight() >= 0) << size.toString();
    }
}
}
