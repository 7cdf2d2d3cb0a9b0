// The patch list over a real library and patch manager in a fresh home: loading by
// selection without loading twice, stepping, random picks, and rename, delete and
// favourite reaching the file, the library and the list together.

#include "browser/lists/PatchFileEdits.h"
#include "browser/lists/PatchLibrary_PatchList.h"
#include "tests/browser/support/PopupRecorder.h"
#include "tests/patches/library/LibraryTestSupport.h"
#include "tests/patches/manager/ManagerTestSupport.h"
#include "tests/support/MouseEvents.h"

#include <gtest/gtest.h>

namespace
{
using namespace tessel::upb;

// Each test starts with four patch files on disk, a host whose library has found them, and a list
// filled from that library. Tests drive the list and then compare four sides: the files, the
// library entries, the list rows, and what the recorders caught (selections, lastRename, warning,
// revealed, menus).
struct PatchList : ::testing::Test
{
    void SetUp() override
    {
        // Must come before any folder is asked for, so that the patches below are written inside
        // the test home.
        tessel::test::isolateHome();
        folder = tessel::platform::productDocumentsFolder().getChildFile ("User Patches/Bass Sounds");
        folder.createDirectory();
        for (const char* name : { "Bass", "Keys", "Pad 2", "Pad 10" })
            tessel::test::library::writePatch (folder, tessel::test::library::makePatch (name, "User"), juce::String (name) + ".xml");

        // Built only after the patches are on disk. No test adds entries by hand, so the library
        // has to find the files by itself for the first refill to show four rows.
        host = std::make_unique<tessel::test::manager::ManagerHost>();
        library = host->manager.library.get();
        library->addListener (&selections);
        list = std::make_unique<PatchLibrary_PatchList> (gui, &host->manager, library, tessel::gui::SharedPointerHandle<tessel::gui::AlertManager>());
        list->setSize (400, 600);
        // Stands in for the owner of the list: it keeps the arguments, lets renamePatchFile do the
        // work and keeps its warning, then rebuilds the rows. A row number taken before a rename
        // may be stale afterwards, so the tests ask rowOf again.
        list->renamePatchAction = [this] (juce::String newPath, juce::String currentPath) {
            lastRename = { newPath, currentPath };
            warning = renamePatchFile (host->manager, newPath, currentPath);
            refill();
        };
        // Records the path instead of opening a file browser, and returns true as a successful
        // reveal would.
        list->revealFile = [this] (const juce::File& file) { revealed.add (file.getFullPathName()); return true; };
        refill();
    }

    void TearDown() override
    {
        // The list goes first because it holds plain pointers to the manager and library that host
        // owns. The listener is removed next, while the library is still alive: selections is
        // declared after host and so is destroyed before it, which would leave the library with a
        // dangling listener.
        list.reset();
        library->removeListener (&selections);
    }

    // What the library view does after every library change.
    void refill()
    {
        // Rebuilding from the library tree, rather than patching rows, means that renamed and
        // deleted entries show up exactly as the library now holds them.
        list->clearList();
        for (const auto& entry : library->getLibraryTree())
            list->addPatchItem (entry, -1);
        // Sort type 1 is A to Z with numbers compared by value, so "Pad 2" comes before "Pad 10"
        // whatever order the library holds its entries in.
        list->setSortType (1);
    }

    // Only builds text and never looks at the disk, so it also gives the paths of files that a
    // rename or delete has already removed.
    juce::String pathOf (const juce::String& name) const { return folder.getChildFile (name + ".xml").getFullPathName(); }
    // Looks the row up by path on each call, since sorting and refilling move rows. An item that
    // is not in the list gives -1.
    int rowOf (const juce::String& name) const { return list->getItems().indexOf (list->findItemByPath (pathOf (name))); }
    juce::StringArray names() const
    {
        juce::StringArray result;
        for (const auto& item : list->getItems())
            result.add (item["ListData"].toString());
        return result;
    }

    juce::File folder;
    std::unique_ptr<tessel::test::manager::ManagerHost> host;
    MDL_Manager* library = nullptr;
    std::shared_ptr<juce::ValueTree> gui = std::make_shared<juce::ValueTree> ("GUIProperties");
    std::unique_ptr<PatchLibrary_PatchList> list;
    tessel::test::library::RecordingLibraryListener selections;
    std::pair<juce::String, juce::String> lastRename;
    juce::String warning;
    juce::StringArray revealed;
    tessel::test::browser::PopupRecorder menus;
};

TEST_F (PatchList, SelectingARowLoadsItOnce)
{
    ASSERT_EQ (names(), juce::StringArray ("Bass", "Keys", "Pad 2", "Pad 10"));
    list->selectRow (rowOf ("Keys"));
    // Selecting a row tells the library, and the library's notice comes back to the list. One
    // recorded selection shows that this round trip does not start a second load.
    ASSERT_EQ (selections.selections.size(), 1);
    EXPECT_EQ (selections.selections[0]["path"].toString(), pathOf ("Keys"));
    EXPECT_TRUE (list->hasCurrentPatch());
    EXPECT_TRUE (list->isRowSelected (rowOf ("Keys")));
    EXPECT_EQ ((*gui)["patchLBState"], list->getSelectedRowsAsVar());

    // A load from elsewhere selects its row without loading again.
    library->setSelected (pathOf ("Pad 2"), true);
    // The count goes from 1 to 2 for the setSelected call itself; a list that loaded again when
    // its row became selected would make it 3.
    EXPECT_EQ (selections.selections.size(), 2);
    EXPECT_TRUE (list->isRowSelected (rowOf ("Pad 2")));
}

// Stepping starts from the entry given to setCurrentEntry, not from a clicked row. With rows Bass,
// Keys, Pad 2, Pad 10, next from row 3 wraps to row 0 and previous from row 0 wraps to row 3.
TEST_F (PatchList, NextAndPreviousWrapAround)
{
    struct Case
    {
        const char* current;   // empty: no patch loaded
        bool next;
        const char* expected;
    };
    const Case cases[] = {
        { "", true, "Bass" }, { "Pad 10", true, "Bass" }, { "Bass", true, "Keys" },
        { "Bass", false, "Pad 10" }, { "Pad 2", false, "Keys" },
    };
    for (const auto& c : cases)
    {
        // An empty name stands for no loaded patch and is passed as an invalid tree; next then
        // begins at the first row.
        list->setCurrentEntry (juce::String (c.current).isEmpty() ? juce::ValueTree() : library->findEntryByPath (pathOf (c.current)));
        const int before = selections.selections.size();
        c.next ? list->selectNext (false) : list->selectPrevious (false);
        // Each step must load exactly once. ASSERT also keeps the check below from reading a
        // selection left by an earlier case.
        ASSERT_EQ (selections.selections.size(), before + 1) << c.current;
        EXPECT_EQ (selections.selections.getLast()["path"].toString(), pathOf (c.expected)) << c.current;
    }

    // A loaded patch filtered out of the list: next gives the first, previous the last.
    list->clearList();
    // "Bass" stays in the library but gets no row here, so the current entry is valid and yet
    // cannot be found in the list.
    for (const char* name : { "Keys", "Pad 2" })
        list->addPatchItem (library->findEntryByPath (pathOf (name)), -1);
    list->setCurrentEntry (library->findEntryByPath (pathOf ("Bass")));
    list->selectNext (false);
    EXPECT_EQ (selections.selections.getLast()["path"].toString(), pathOf ("Keys"));
    list->selectPrevious (false);
    EXPECT_EQ (selections.selections.getLast()["path"].toString(), pathOf ("Pad 2"));
}

TEST_F (PatchList, RandomNeverPicksTheSelectedRow)
{
    // With two rows the pick has only one row left to go to, so the loads must alternate. A pick
    // that ignored the selection would repeat a row about every second round, and twenty rounds
    // make that show.
    list->clearList();
    for (const char* name : { "Bass", "Keys" })
        list->addPatchItem (library->findEntryByPath (pathOf (name)), -1);
    for (int i = 0; i < 20; ++i)
    {
        // Read before the pick, because the pick itself moves the selection.
        const auto selectedPath = list->getItemPath (list->getItems().getChild (list->getSelectedRow()));
        list->selectRandomPatch();
        EXPECT_NE (selections.selections.getLast()["path"].toString(), selectedPath);
    }

    // With a single row that is already taken there may be no other row to choose, and the call
    // must then load nothing instead of loading the same patch again.
    list->clearList();
    list->addPatchItem (library->findEntryByPath (pathOf ("Bass")), -1);
    const int before = selections.selections.size();
    list->selectRandomPatch();
    EXPECT_EQ (selections.selections.size(), before);
}

// Calls the static path builder alone, with no files involved. Only the file name may change:
// replacing the text "Bass" throughout the first path would also turn the folder into "Lead
// Sounds". In "Pad 1.5" the ".5" belongs to the name and must not be cut off as an extension.
TEST_F (PatchList, RenameBuildsTheNewPathFromFolderAndName)
{
    struct Case
    {
        const char* current;
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        { "/p/Bass Sounds/Bass.xml", "Lead", "/p/Bass Sounds/Lead.xml" },
        { "/p/x/Bass Bass.xml", "Lead", "/p/x/Lead.xml" },      // never "Lead Lead.xml"
        { "/p/x/MyBass.xml", "Bass 2", "/p/x/Bass 2.xml" },
        { "/p/x/Pad.xml", "Pad 1.5", "/p/x/Pad 1.5.xml" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (PatchLibrary_PatchList::renamedPath (c.current, c.name), c.expected);
}

TEST_F (PatchList, RenameReachesFileLibraryAndList)
{
    // showPopup fixes the row that renameSelectedPatch will act on; no row has been selected in
    // this test.
    list->showPopup (rowOf ("Bass"));
    list->renameSelectedPatch ("Lead");
    EXPECT_EQ (lastRename.first, pathOf ("Lead"));
    EXPECT_EQ (lastRename.second, pathOf ("Bass"));
    EXPECT_TRUE (warning.isEmpty()) << warning;

    EXPECT_FALSE (juce::File (pathOf ("Bass")).exists());
    ASSERT_TRUE (juce::File (pathOf ("Lead")).existsAsFile());
    // Reads the renamed file back, because the name is also stored in the patch's metadata and has
    // to change there too, not just in the file name.
    const auto patch = juce::ValueTree::fromXml (*library->readPatchFile (juce::File (pathOf ("Lead"))));
    EXPECT_EQ (patch.getChildWithName ("metadata")["name"].toString(), "Lead");
    EXPECT_EQ (library->findEntryByPath (pathOf ("Lead"))["name"].toString(), "Lead");
    // The renamed row also moves: "Lead" now sorts between "Keys" and "Pad 2".
    EXPECT_EQ (names(), juce::StringArray ("Keys", "Lead", "Pad 2", "Pad 10"));

    // Names that already exist in the collection, or are unsafe, change nothing.
    list->showPopup (rowOf ("Lead"));
    list->renameSelectedPatch ("Keys");
    // A duplicate name does reach renamePatchAction, and the warning comes from renamePatchFile.
    // The unsafe names below are stopped earlier, inside the list.
    EXPECT_TRUE (warning.startsWith ("A patch with name 'Keys' already exists in the Collection 'User'"));
    // Taken after the "Keys" attempt, so it holds that attempt's paths. If an unsafe name got as
    // far as the callback, lastRename would differ from it.
    const auto before = lastRename;
    for (const char* unsafe : { "", "../up", "a/b", "~home", "." })
    {
        list->renameSelectedPatch (unsafe);
        EXPECT_EQ (lastRename, before) << unsafe;
    }
    EXPECT_TRUE (juce::File (pathOf ("Lead")).existsAsFile());
    // Still four files: no attempt left a copy behind or removed one.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 4);
}

TEST_F (PatchList, DeleteAndShowActOnTheRowTheMenuWasOpenedOn)
{
    // "Keys" is selected on purpose while the menu opens on "Pad 2". An action that used the
    // selection instead of the clicked row would reveal or delete "Keys".
    list->selectRow (rowOf ("Keys"));
    list->listBoxItemClicked (rowOf ("Pad 2"), tessel::test::mouseAt (*list, { 5.0f, 5.0f }, juce::ModifierKeys::rightButtonModifier));
    ASSERT_EQ (menus.opened, 1);
    menus.choose ("Show Patch File");
    EXPECT_EQ (revealed, juce::StringArray (pathOf ("Pad 2")));

    list->showPopup (rowOf ("Pad 2"));
    menus.choose ("Delete Patch");
    EXPECT_FALSE (juce::File (pathOf ("Pad 2")).exists());
    // Delete moves the file to the trash folder rather than erasing it.
    EXPECT_TRUE (tessel::platform::commonDataFolder().getChildFile ("Trash/files/Pad 2.xml").existsAsFile());
    EXPECT_FALSE (library->findEntryByPath (pathOf ("Pad 2")).isValid());
    EXPECT_TRUE (juce::File (pathOf ("Keys")).existsAsFile());
    // The fixture hooks a refill to rename only, so after a delete the test rebuilds the rows
    // itself.
    refill();
    EXPECT_EQ (names(), juce::StringArray ("Bass", "Keys", "Pad 10"));
}

TEST_F (PatchList, HeartReachesFileLibraryAndOnlyItsRow)
{
    // The library view carries the item's "favourite" to the entry and the file.
    struct Carrier : juce::ValueTree::Listener
    {
        MDL_Manager& library;
        explicit Carrier (MDL_Manager& l) : library (l) {}
        void valueTreePropertyChanged (juce::ValueTree& item, const juce::Identifier& property) override
        {
            // The listener sits on the whole item tree and hears changes to each property of each
            // row, so anything but "favourite" has to be passed over.
            if (property == juce::Identifier ("favourite"))
                setPatchFavouriteState (library, library.findEntryByPath (item["path"]), item["favourite"]);
        }
    } carrier (*library);
    list->getItems().addListener (&carrier);

    auto* keys = dynamic_cast<PatchLibrary_Patch_ListRowComponent*> (list->getComponentForRowNumber (rowOf ("Keys")));
    auto* bass = dynamic_cast<PatchLibrary_Patch_ListRowComponent*> (list->getComponentForRowNumber (rowOf ("Bass")));
    ASSERT_NE (keys, nullptr);
    keys->favouriteButton.triggerClick();
    // triggerClick posts the click to the message queue, so nothing has changed when it returns.
    // Messages are pumped until the toggle state shows that the click arrived.
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return keys->favouriteButton.getToggleState(); }));

    EXPECT_TRUE (static_cast<bool> (list->findItemByPath (pathOf ("Keys"))["favourite"]));
    EXPECT_TRUE (static_cast<bool> (library->findEntryByPath (pathOf ("Keys"))["favourite"]));
    const auto patch = juce::ValueTree::fromXml (*library->readPatchFile (juce::File (pathOf ("Keys"))));
    EXPECT_TRUE (static_cast<bool> (patch.getChildWithName ("metadata")["favourite"]));
    EXPECT_FALSE (bass->favouriteButton.getToggleState());

    // Sort type 3 puts favourites first, which lifts "Keys" above "Bass".
    list->setSortType (3);
    EXPECT_EQ (names()[0], "Keys");
    // The carrier is local to this test while the list lives until TearDown, so it must be taken
    // off before it goes out of scope.
    list->getItems().removeListener (&carrier);
}

TEST_F (PatchList, SelectedRowShowsDarkIconsAndItsMenuButton)
{
    list->selectRow (rowOf ("Keys"));
    for (int row = 0; row < list->getNumRows(); ++row)
    {
        auto* component = dynamic_cast<PatchLibrary_Patch_ListRowComponent*> (list->getComponentForRowNumber (row));
        ASSERT_NE (component, nullptr);
        EXPECT_EQ (component->menuButton.isVisible(), row == rowOf ("Keys")) << row;
        EXPECT_FALSE (component->alphaMark.isVisible());
        // Both flags start at the opposite of what is expected, so the checks pass only if the
        // call really fills them. The row lets clicks through to the list box beneath, while its
        // buttons still take theirs.
        bool takesOwnClicks = true, childrenTakeClicks = false;
        component->getInterceptsMouseClicks (takesOwnClicks, childrenTakeClicks);
        EXPECT_FALSE (takesOwnClicks);
        EXPECT_TRUE (childrenTakeClicks);
    }

    // A double click in program-change mode neither loads nor closes.
    int closed = 0;
    list->doubleClickAction = [&] { ++closed; };
    list->setProgramChangeMode (true);
    const int before = selections.selections.size();
    list->listBoxItemDoubleClicked (0, tessel::test::mouseAt (*list, { 5.0f, 5.0f }));
    EXPECT_EQ (closed, 0);
    EXPECT_EQ (selections.selections.size(), before);
    // Returning false leaves the key unhandled, so in this mode the arrow keys do not step through
    // patches either.
    EXPECT_FALSE (list->keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    list->setProgramChangeMode (false);
    list->listBoxItemDoubleClicked (0, tessel::test::mouseAt (*list, { 5.0f, 5.0f }));
    EXPECT_EQ (closed, 1);
}
}
