// The library view over a real library: the tag cascade with AND and OR, the search and
// its options, selection memory, sorting, the layout, and the dialogue texts.

#include "browser/library/PatchLibrary.h"
#include "browser/lookandfeel/BrowserLookAndFeel.h"
#include "tests/browser/support/LibraryHome.h"
#include "tests/browser/support/ListClicks.h"
#include "tests/browser/support/PopupRecorder.h"
#include "tests/support/Pixels.h"

#include <gtest/gtest.h>

namespace
{
using namespace tessel::upb;
using tessel::test::browser::LibraryHome;

// Builds a small stored library of six patches, opens a real library view on it, and drives that
// view through its own controls: selecting rows, setting search text, clicking buttons. The
// results are read back from the lists, from the alert manager or from the stored state. Calling
// build() again makes a second view over the same manager and GUI state, so whatever the new view
// shows must have been stored outside the old one. Clicks and rescans finish through the message
// loop, so tests pump it until the view reports the new state.
struct LibraryView : ::testing::Test
{
    // Each entry gives name, collection, category, types and timbres, with the notes last. Tags
    // end in a comma, and two entries are deliberately uneven: "Glass Keys" begins its types with
    // an empty tag, and "Drone" has no tags or category. "PADDED" matches a search for "pad" only
    // if case is ignored.
    LibraryHome home { {
        { "Warm Pad", "Factory", "Pad", "Pad,Bass,", "Warm,Dark,", "Mia", "A slow pad" },
        { "PADDED", "Factory", "Pad", "Pad,", "Bright,", "Ole", "" },
        { "Sub Bass", "Factory", "Bass", "Bass,", "Dark,", "Mia", "" },
        { "Acid Lead", "User", "Lead", "Lead,Bass,", "Bright,", "Kai", "a pad underneath" },
        { "Glass Keys", "User", "Keys", ",Pad,", "Bright,Warm,", "Ole", "" },
        { "Drone", "User", "", "", "", "Kai", "" },
    } };
    // Lives outside the view, so alerts can still be read here and the same manager serves each
    // view that build() makes.
    std::shared_ptr<tessel::gui::AlertManager> alertManager = std::make_shared<tessel::gui::AlertManager> (home.parent);
    // Declared before the view so that it is destroyed after it; a JUCE look and feel must outlive
    // the components that use it.
    LookAndFeel lookAndFeel;
    std::unique_ptr<PatchLibrary> view;

    void SetUp() override { build(); }
    void TearDown() override { view.reset(); }

    void build()
    {
        // Without this, make_unique would construct the new view while the old one still existed,
        // and both would work on the same GUI state for a moment.
        view.reset();
        view = std::make_unique<PatchLibrary> (home.manager().directories, home.manager(), home.manager().guiState,
                                               tessel::gui::SharedPointerHandle<tessel::gui::AlertManager> (alertManager));
        view->setSize (1000, 500);
    }

    PatchLibrary_List& list (PatchLibrary::Column column) { return view->getList (column); }

    // Keeps the list's own order, so expectations on it check the sorting and the place of "ALL"
    // as well as the contents.
    juce::StringArray rows (PatchLibrary::Column column)
    {
        juce::StringArray result;
        for (const auto& item : list (column).getItems())
            result.add (item["ListData"].toString());
        return result;
    }

    juce::StringArray patches()
    {
        juce::StringArray result;
        for (const auto& item : view->getPatchList().getItems())
            result.add (item["ListData"].toString());
        // Sorting without regard to case makes the result independent of the view's sort choice;
        // "PADDED" lands between "Glass Keys" and "Sub Bass". Tests about order must read the list
        // items directly instead.
        result.sort (true);
        return result;
    }

    // Selects the rows with these texts (the first replacing the selection, the rest added).
    void select (PatchLibrary::Column column, const juce::StringArray& texts)
    {
        for (int i = 0; i < texts.size(); ++i)
        {
            // An item that is not among the rows gives -1, which the next line catches. The ASSERT
            // leaves only this helper, not the calling test, so the test continues with the
            // selection as it was.
            const int row = list (column).getItems().indexOf (list (column).findItem (texts[i]));
            ASSERT_GE (row, 0) << texts[i];
            list (column).selectRow (row, false, i == 0);
        }
    }

    void setAndMode (PatchLibrary::Column column, bool on)
    {
        // Any column other than types ends up at the timbres button, so call this only for those
        // two columns.
        auto& button = column == PatchLibrary::typesColumn ? view->typesAndOrButton : view->timbresAndOrButton;
        // A click toggles, so it is sent only when the button differs from the wanted state.
        if (button.getToggleState() != on)
            button.triggerClick();
        // triggerClick() posts its click, so the mode changes only once messages are handled. The
        // result of the wait is not checked here; a timeout shows up in the caller's expectations.
        tessel::test::pumpUntil ([&] { return view->isAndMode (column) == on; }, 2000);
    }
};

TEST_F (LibraryView, CascadeFiltersByEveryStage)
{
    struct Case
    {
        const char* collection;
        const char* category;
        juce::StringArray types;
        bool typesAnd;
        juce::StringArray timbres;
        bool timbresAnd;
        juce::StringArray expected;
    };
    // The AND case for Pad and Bass leaves only "Warm Pad", tagged "Pad,Bass,". With OR, "Glass
    // Keys" counts too, because its ",Pad," still yields Pad after the empty tag. The last case
    // needs several stages together: the user patches with Pad are just "Glass Keys", and its
    // "Bright,Warm," passes Warm.
    const Case cases[] = {
        { "ALL", "ALL", { "ALL" }, false, { "ALL" }, false,
          { "Acid Lead", "Drone", "Glass Keys", "PADDED", "Sub Bass", "Warm Pad" } },
        { "Factory", "ALL", { "ALL" }, false, { "ALL" }, false, { "PADDED", "Sub Bass", "Warm Pad" } },
        { "ALL", "Pad", { "ALL" }, false, { "ALL" }, false, { "PADDED", "Warm Pad" } },
        // OR: either type, each patch once; an empty first tag still lets the next count.
        { "ALL", "ALL", { "Pad", "Bass" }, false, { "ALL" }, false,
          { "Acid Lead", "Glass Keys", "PADDED", "Sub Bass", "Warm Pad" } },
        // AND: both, wherever they stand among the numbered types.
        { "ALL", "ALL", { "Pad", "Bass" }, true, { "ALL" }, false, { "Warm Pad" } },
        { "ALL", "ALL", { "Bass", "Lead" }, true, { "ALL" }, false, { "Acid Lead" } },
        { "ALL", "ALL", { "ALL" }, false, { "Bright", "Warm" }, true, { "Glass Keys" } },
        { "ALL", "ALL", { "ALL" }, false, { "Dark", "Warm" }, false, { "Glass Keys", "Sub Bass", "Warm Pad" } },
        { "User", "ALL", { "Pad" }, false, { "Warm" }, false, { "Glass Keys" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.collection) + " / " + c.category + " / " + c.types.joinIntoString (","));
        // Both modes are set in every case, since the view is shared by the whole loop and keeps
        // the mode of the case before.
        setAndMode (PatchLibrary::typesColumn, c.typesAnd);
        setAndMode (PatchLibrary::timbresColumn, c.timbresAnd);
        // The columns are selected from left to right because a change in one resets those to its
        // right; choosing the types first would lose them at the category step.
        select (PatchLibrary::collectionColumn, { c.collection });
        select (PatchLibrary::categoryColumn, { c.category });
        select (PatchLibrary::typesColumn, c.types);
        select (PatchLibrary::timbresColumn, c.timbres);
        EXPECT_EQ (patches(), c.expected);
    }
}

TEST_F (LibraryView, ListsOfferTheTagsThatPassAndResetToTheRight)
{
    // Empty tags add no rows; tags appear once.
    EXPECT_EQ (rows (PatchLibrary::categoryColumn), juce::StringArray ("ALL", "Bass", "Keys", "Lead", "Pad"));
    // Keys is missing here because it occurs only as a category; neither the empty tag of "Glass
    // Keys" nor the untagged "Drone" adds a blank row.
    EXPECT_EQ (rows (PatchLibrary::typesColumn), juce::StringArray ("ALL", "Bass", "Lead", "Pad"));

    select (PatchLibrary::collectionColumn, { "Factory" });
    EXPECT_EQ (rows (PatchLibrary::categoryColumn), juce::StringArray ("ALL", "Bass", "Pad"));

    select (PatchLibrary::categoryColumn, { "Pad" });
    select (PatchLibrary::typesColumn, { "Bass" });
    // Factory, Pad and Bass together leave only "Warm Pad", so just its two timbres are offered,
    // in alphabetical order although stored as "Warm,Dark,".
    EXPECT_EQ (rows (PatchLibrary::timbresColumn), juce::StringArray ("ALL", "Dark", "Warm"));
    select (PatchLibrary::timbresColumn, { "Warm" });

    // A category change puts Types and Timbres back on "ALL".
    select (PatchLibrary::categoryColumn, { "Bass" });
    for (auto column : { PatchLibrary::typesColumn, PatchLibrary::timbresColumn })
    {
        EXPECT_EQ (list (column).getNumSelectedRows(), 1);
        EXPECT_TRUE (list (column).isRowSelected (0));
    }
    // A leftover Warm filter would empty this list, since "Sub Bass" is tagged only Dark.
    EXPECT_EQ (patches(), juce::StringArray ("Sub Bass"));

    // Deselecting one of two OR tags keeps patches that also carry the other.
    select (PatchLibrary::collectionColumn, { "ALL" });
    select (PatchLibrary::typesColumn, { "Pad", "Bass" });
    list (PatchLibrary::typesColumn).deselectRow (list (PatchLibrary::typesColumn).getItems().indexOf (
        list (PatchLibrary::typesColumn).findItem ("Bass")));
    // Without Bass, "Acid Lead" and "Sub Bass" drop out, while "Warm Pad" stays because it also
    // carries Pad.
    EXPECT_EQ (patches(), juce::StringArray ("Glass Keys", "PADDED", "Warm Pad"));
}

TEST_F (LibraryView, SearchReadsTheChosenFieldAndTildeSearchesEverything)
{
    select (PatchLibrary::collectionColumn, { "Factory" });
    view->setSearchText ("pad");
    // The tag filter still applies while searching, and case is ignored.
    EXPECT_EQ (patches(), juce::StringArray ("PADDED", "Warm Pad"));
    EXPECT_EQ ((*home.manager().guiState)["searchBarText"].toString(), "pad");

    // Notes, through the search bar's option: stored in the browser state.
    view->getSearchBar().onSearchOptionChanged (3);
    EXPECT_EQ (static_cast<int> (home.manager().getBrowserState()->getChildWithName ("SearchBarState")["id"]), 3);
    // "PADDED" has no notes and drops out; "Acid Lead" does mention a pad in its notes but lies
    // outside the selected Factory collection.
    EXPECT_EQ (patches(), juce::StringArray ("Warm Pad")) << "the factory patch whose notes hold pad";

    // "~" ignores the tags but stays part of the text searched for.
    view->setSearchText ("~pad");
    // No field searched holds the literal "~pad", so ignoring the tags brings nothing in.
    EXPECT_TRUE (patches().isEmpty());
    view->getSearchBar().onSearchOptionChanged (1);
    view->setSearchText ("~");
    EXPECT_TRUE (patches().isEmpty());

    view->setSearchText ("");
    // Clearing the text gives back the three Factory patches, which shows that the searches left
    // the collection selection alone.
    EXPECT_EQ (patches(), juce::StringArray ("PADDED", "Sub Bass", "Warm Pad"));

    // The search and its option come back with a new view.
    view->setSearchText ("sub");
    build();
    EXPECT_EQ (view->getSearchBar().getText(), "sub");
    EXPECT_EQ (patches(), juce::StringArray ("Sub Bass"));
}

TEST_F (LibraryView, AStoredSearchTextShowsWithoutThePlaceholder)
{
    view->setSearchText ("sub");
    build();
    // The new view made by build() has not been given this look yet, so it is applied before
    // either picture is painted; both pictures then differ only in how the text got there.
    GUI_Base::propagateLookAndFeel (*view, &lookAndFeel);
    auto& bar = view->getSearchBar();
    ASSERT_EQ (bar.getText(), "sub");
    const auto restored = tessel::test::paintComponent (bar);

    // The text is emptied first because setting the same text again would change nothing; going
    // from empty to "sub" is what typing does.
    bar.setText ({}, true);
    bar.setText ("sub", true);
    // Lets the messages posted by the two text changes run before the second picture is taken.
    tessel::test::pumpFor (30);
    const auto typed = tessel::test::paintComponent (bar);

    // Between the end of the text and the clear button the bar shows its plain fill, where
    // the longer placeholder would still show through.
    const int from = bar.getLeftIndent() + juce::roundToInt (bar.getFont().getStringWidthFloat ("sub")) + 4;
    const int to = bar.clearButton.getX() - 2;
    // With an empty range the loops below would compare no pixels and the test would pass without
    // checking anything.
    ASSERT_LT (from, to);
    int differing = 0;
    // Only the middle half of the height is compared, which leaves out the top and bottom edges.
    for (int y = bar.getHeight() / 4; y < 3 * bar.getHeight() / 4; ++y)
        for (int x = from; x < to; ++x)
            differing += tessel::test::pixel (restored, x, y) != tessel::test::pixel (typed, x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);
}

TEST_F (LibraryView, TildeSearchFindsAcrossCollections)
{
    select (PatchLibrary::collectionColumn, { "User" });
    tessel::test::library::writePatch (home.folder, tessel::test::library::makePatch ("~pad tone", "Factory"), "tilde.xml");
    // The file was written straight into the folder, so the library has to read it in before a
    // search can find it.
    home.manager().refreshLibrary (nullptr);
    select (PatchLibrary::collectionColumn, { "User" });
    view->setSearchText ("~PAD");
    // The match is a Factory patch although User is selected, so the tags were ignored. "Warm Pad"
    // is absent because the tilde itself must match.
    EXPECT_EQ (patches(), juce::StringArray ("~pad tone"));
}

TEST_F (LibraryView, TheSelectedPatchRowIsTheLoadedPatchOrNone)
{
    // The loaded patch leaves the list through the search or a tag, while another patch
    // takes its row number.
    struct Case
    {
        const char* search;
        const char* collection;
    };
    // Both filters remove "Acid Lead": the first because its name lacks "pad", the second because
    // it is a user patch.
    const Case cases[] = { { "pad", "ALL" }, { "", "Factory" } };
    auto& patchList = view->getPatchList();
    // Looks the row up at the time of the call, so it follows each change of the list.
    const auto pathAt = [&] (int row) { return PatchLibrary_List::getItemPath (patchList.getItems().getChild (row)); };
    const auto loaded = [&] { return home.manager().getCurrentPatchPath(); };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.search) + " / " + c.collection);
        select (PatchLibrary::collectionColumn, { "ALL" });
        view->setSearchText ({});
        tessel::test::browser::clickRow (patchList, 0);
        ASSERT_EQ (loaded(), home.pathOf ("Acid Lead"));

        view->setSearchText (c.search);
        select (PatchLibrary::collectionColumn, { c.collection });
        ASSERT_FALSE (patchList.findItemByPath (loaded()).isValid());
        // Keeping row 0 selected would mark a patch that is not the loaded one.
        EXPECT_EQ (patchList.getNumSelectedRows(), 0);

        // Any row, the first one included, loads its patch when clicked.
        tessel::test::browser::clickRow (patchList, 0);
        // A list box reports no selection change for a row that is already selected, so a stale
        // selection of row 0 could swallow this click.
        EXPECT_EQ (loaded(), pathAt (0));
        EXPECT_TRUE (patchList.isRowSelected (0));

        // Back in the full list, the loaded patch's row is the one selected.
        select (PatchLibrary::collectionColumn, { "ALL" });
        view->setSearchText ({});
        const int row = patchList.getItems().indexOf (patchList.findItemByPath (loaded()));
        EXPECT_EQ (patchList.getSelectedRowsAsVar(), juce::var (juce::Array<juce::var> { row }));
    }
}

TEST_F (LibraryView, SelectionsComeBackWithTheStoredRows)
{
    auto& gui = *home.manager().guiState;
    // Row 0 is "ALL" and cannot stand beside another choice, so the stored pair 0 and 2 is
    // expected back as 2 alone.
    gui.setProperty ("colLBState", juce::Array<juce::var> { 0, 2 }, nullptr);      // "User"
    // These numbers count within the types of the user patches (ALL, Bass, Lead, Pad), so they
    // mean Bass and Pad only if the collection is restored first.
    gui.setProperty ("typLBState", juce::Array<juce::var> { 1, 3 }, nullptr);      // Bass and Pad of the user patches
    build();
    EXPECT_EQ (list (PatchLibrary::collectionColumn).getSelectedRowsAsVar(), juce::var (juce::Array<juce::var> { 2 }));
    EXPECT_EQ (list (PatchLibrary::typesColumn).getSelectedRowsAsVar(), juce::var (juce::Array<juce::var> { 1, 3 }));
    EXPECT_EQ (patches(), juce::StringArray ("Acid Lead", "Glass Keys"));

    // After a library change the same rows are selected again.
    home.library().removePatches ({ home.pathOf ("Drone") }, true, true);
    // "Drone" has no types and is not the only user patch, so its removal shifts no rows and the
    // same numbers still mean the same tags.
    EXPECT_EQ (list (PatchLibrary::collectionColumn).getSelectedRowsAsVar(), juce::var (juce::Array<juce::var> { 2 }));
    EXPECT_EQ (patches(), juce::StringArray ("Acid Lead", "Glass Keys"));
}

TEST_F (LibraryView, AndOrButtonsAndSortChoicesAreRemembered)
{
    tessel::test::browser::PopupRecorder menus;
    auto state = home.manager().getBrowserState();
    EXPECT_EQ (view->getSortType(), 4) << "alpha patches by default";

    view->sortButton.triggerClick();
    // The button's click is posted, so the menu opens only after the message loop has run.
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return menus.opened > 0; }));
    menus.choose ("Z - A");
    EXPECT_EQ (static_cast<int> (state->getChildWithName ("PatchSortState")["id"]), 2);
    // Read from the list itself, since patches() would sort the order away.
    EXPECT_EQ (view->getPatchList().getItems().getChild (0)["ListData"].toString(), "Warm Pad");

    setAndMode (PatchLibrary::typesColumn, true);
    EXPECT_EQ (view->typesAndOrButton.getButtonText(), "AND");
    // The stored value is lower case, unlike the button's text.
    EXPECT_EQ (state->getChildWithName ("AndOrStates")["typeAndFilterState"].toString(), "and");

    build();
    EXPECT_EQ (view->getSortType(), 2);
    EXPECT_TRUE (view->isAndMode (PatchLibrary::typesColumn));
    EXPECT_FALSE (view->isAndMode (PatchLibrary::timbresColumn));
    EXPECT_EQ (view->timbresAndOrButton.getButtonText(), "OR");
}

TEST_F (LibraryView, ColumnsShareTheWidthAndButtonsSitOverTheirColumns)
{
    for (bool programChange : { false, true })
    {
        view->setProgramChangeVisible (programChange);
        view->setSize (1000, 500);
        // setSize() lays nothing out when the size is unchanged, so the layout is asked for
        // explicitly after the mode switch.
        view->resized();
        int right = 0;
        for (auto column : { PatchLibrary::collectionColumn, PatchLibrary::categoryColumn, PatchLibrary::typesColumn,
                             PatchLibrary::timbresColumn })
        {
            // Each column must start exactly where the one before it ended, with no gap or
            // overlap.
            EXPECT_EQ (list (column).getX(), right);
            EXPECT_EQ (list (column).getY(), 50);
            EXPECT_EQ (list (column).getHeight(), 450);
            right = list (column).getRight();
        }
        EXPECT_EQ (view->getPatchList().getX(), right);
        // In program-change mode the right edge is that of the program-change list, or, where that
        // list does not exist, the patch list's edge plus 166 pixels in its place.
        const int last = programChange ? view->getProgramChangeList() != nullptr ? view->getProgramChangeList()->getRight()
                                                                                 : view->getPatchList().getRight() + 166
                                       : view->getPatchList().getRight();
        EXPECT_GE (1000 - last, 0);
        // Up to 4 of the 1000 pixels may stay unused at the right, but the columns may not run
        // past the edge.
        EXPECT_LE (1000 - last, 4);
        EXPECT_EQ (view->clearSlotsButton.isVisible(), programChange);
        EXPECT_TRUE (view->sortButton.getBounds().getX() >= view->getPatchList().getX());
        EXPECT_LE (view->sortButton.getRight(), view->getPatchList().getRight());
        // The button sits above the list, so its centre is moved down to y 100, inside the list's
        // 50 to 500; only the horizontal position is tested.
        EXPECT_TRUE (list (PatchLibrary::typesColumn).getBounds().contains (
            view->typesAndOrButton.getBounds().getCentre().withY (100)));
    }
}

TEST (LibraryDialogues, FileNameListsStopAtElevenNames)
{
    std::vector<juce::String> paths;
    for (int i = 1; i <= 12; ++i)
        paths.push_back ("/p/Patch " + juce::String (i) + ".xml");
    // Twelve names show eleven and then an ellipsis; exactly eleven, checked next, show all of
    // them without one.
    const auto twelve = PatchLibrary::listFileNames (paths);
    EXPECT_TRUE (twelve.endsWith ("Patch 10, Patch 11, ...")) << twelve;
    paths.pop_back();
    EXPECT_TRUE (PatchLibrary::listFileNames (paths).endsWith ("Patch 10, Patch 11"));

    // Only the last extension is cut, a name that is nothing but an extension stays whole, and a
    // path without a folder works too.
    EXPECT_EQ (PatchLibrary::listFileNames ({ "/p/My.Bass.xml", "/p/.xml", "Lead.xml" }), "My.Bass, .xml, Lead");
}

TEST_F (LibraryView, RescanShowsNewFilesAndReportsInvalidOnes)
{
    tessel::test::browser::writeSpecPatch (home.folder, { "New Bell", "User", "Keys", "Pluck,", "Bright," });
    auto broken = tessel::test::library::makePatch ("Broken", "User");
    // The file stays readable XML but lacks a part that a valid patch needs, so it counts as
    // invalid rather than unreadable.
    broken.removeChild (broken.getChildWithName ("macro_data"), nullptr);
    tessel::test::library::writePatch (home.folder, broken, "Broken.xml");
    // Plain assignment of a ValueTree shares the data, so a deep copy is needed to rename one
    // without the other.
    auto alsoBroken = broken.createCopy();
    alsoBroken.getChildWithName ("metadata").setProperty ("name", "Solo Lead", nullptr);
    tessel::test::library::writePatch (home.folder, alsoBroken, "Solo Lead.xml");
    // Moves the selection away from "ALL", so that finding row 0 selected after the rescan proves
    // the reset.
    select (PatchLibrary::collectionColumn, { "User" });

    view->refreshFromPatchFiles();
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! view->isRescanning(); }, 10000));
    EXPECT_TRUE (list (PatchLibrary::collectionColumn).isRowSelected (0)) << "a rescan starts at ALL";
    EXPECT_TRUE (patches().contains ("New Bell"));
    // Both invalid files share a single alert.
    EXPECT_EQ (alertManager->getAlerts().size(), 1);
    EXPECT_EQ (tessel::test::browser::alertText (*alertManager),
               "WARNING|2 invalid patch(es) detected.\nWould you like to move these files to trash?\n\nBroken, Solo Lead");

    tessel::test::browser::pressAlertButton (*alertManager, "Yes");
    EXPECT_FALSE (home.folder.getChildFile ("Broken.xml").exists());
    EXPECT_FALSE (home.folder.getChildFile ("Solo Lead.xml").exists());
}

// A file in a patch folder that cannot be read is no longer passed over in silence.
TEST_F (LibraryView, RescanReportsTheFilesItCouldNotRead)
{
    // The XML breaks off inside a tag, so it cannot be parsed at all, unlike the invalid patches
    // of the test above.
    home.folder.getChildFile ("Garbled.xml").replaceWithText ("<patch><metadata name=");

    view->refreshFromPatchFiles();
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! view->isRescanning(); }, 10000));
    // Unreadable files get their own message, with no offer to move them to trash.
    EXPECT_EQ (tessel::test::browser::alertText (*alertManager),
               "WARNING|1 patch file could not be read and was skipped.\n\nGarbled");
}
}
