/*
 * Checks how stored browser settings are merged over a default tree, how the patch folder list is
 * read and rebuilt, and how a manager subclass brings in defaults of its own. The early tests work
 * on trees in memory, which a helper wraps in the layout of the settings file. The folder list
 * also goes through a compressed file and back, since it is read by a separate function and left
 * out of the merged tree. The last test runs the whole path: it writes a settings file, then
 * builds a processor with a manager and looks at the merged state and the program change slots.
 */
#include "patches/manager/Zen_PatchManager.h"
#include "patches/patchfile/BrowserState.h"
#include "patches/patchfile/PatchIds.h"
#include "model/CompressedTreeFile.h"
#include "model/settings/Settings.h"
#include "model/tree/Zen_ValueTreeState.h"
#include "testkit/ParameterLayoutHost.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace tessel::upb;

namespace
{
// Compared as path values only; no test here creates these folders.
const juce::File factory ("/data/Tessel/Zentrova3/Patches");
const juce::File user ("/docs/Tessel/Zentrova3/User Patches");

// Keeps the order of the children, so comparing the joined names checks positions as well as
// presence.
juce::StringArray stateChildTypes (const juce::ValueTree& tree)
{
    juce::StringArray types;
    for (const auto& child : tree)
        types.add (child.getType().toString());
    return types;
}

// A user settings tree as the processor writes it: root "user", then "UPB_Props".
juce::ValueTree settingsWith (const juce::ValueTree& browserState)
{
    // The browser state is attached, not copied: it must not have another parent yet, and it stays
    // the same data as the caller's tree.
    juce::ValueTree settings ("user");
    settings.appendChild (juce::ValueTree ("user"), nullptr);
    settings.appendChild (browserState, nullptr);
    return settings;
}
}

TEST (BrowserState, FirstStartDefaults)
{
    const juce::ValueTree noSettings;   // no file, or one that cannot be read
    const auto state = readBrowserState (noSettings, createDefaultBrowserStateTree (user));

    EXPECT_EQ (state.getType().toString(), "UPB_Props");
    EXPECT_EQ (stateChildTypes (state).joinIntoString (" "),
               "ProgChangeSlots AndOrStates QsConfimationState ProgChangeOverwriteState PatchSortState SearchBarState LastDirectorySaved");

    const auto slots = state.getChildWithName ("ProgChangeSlots");
    // Stops the test here on a wrong count, before the loop reads slots that do not exist.
    ASSERT_EQ (slots.getNumChildren(), 128);
    for (int i = 0; i < 128; ++i)
    {
        EXPECT_EQ (slots.getChild (i).getType().toString(), "Slot" + juce::String (i + 1));
        EXPECT_EQ (slots.getChild (i)["assigned_patch"].toString(), "Empty");
        // A missing property also reads as an empty string, so its presence needs a check of its
        // own.
        EXPECT_TRUE (slots.getChild (i).hasProperty ("path"));
        EXPECT_EQ (slots.getChild (i)["path"].toString(), "");
    }

    EXPECT_EQ (state.getChildWithName ("AndOrStates")["typeAndFilterState"].toString(), "or");
    EXPECT_EQ (state.getChildWithName ("AndOrStates")["timbreAndFilterState"].toString(), "or");
    EXPECT_EQ (state.getChildWithName ("QsConfimationState")["state"], juce::var (true));
    EXPECT_EQ (state.getChildWithName ("ProgChangeOverwriteState")["state"], juce::var (true));
    EXPECT_EQ (static_cast<int> (state.getChildWithName ("PatchSortState")["id"]), 4);
    EXPECT_EQ (static_cast<int> (state.getChildWithName ("SearchBarState")["id"]), 1);
    EXPECT_EQ (state.getChildWithName ("LastDirectorySaved")["state"].toString(), user.getFullPathName());

    // Without readable settings the list falls back to both standard folders, factory first.
    // Readable settings that lack the list give an empty one instead, as the folder list test
    // shows.
    EXPECT_EQ (readPatchFolderList (noSettings, factory, user), (juce::Array<juce::File> { factory, user }));
}

TEST (BrowserState, SavedChildrenReplaceDefaultsAtTheirPosition)
{
    // Mixes what the merge takes, two children with a known default, with what it leaves out: a
    // property on the root, an unknown child and the folder list.
    juce::ValueTree saved ("UPB_Props");
    saved.setProperty ("stray", 1, nullptr);
    saved.appendChild (juce::ValueTree ("PatchSortState").setProperty ("id", 2, nullptr), nullptr);
    saved.appendChild (juce::ValueTree ("UnknownChild"), nullptr);
    saved.appendChild (juce::ValueTree ("GlobalDirectoryList").setProperty ("Dir0", "/x", nullptr), nullptr);
    saved.appendChild (juce::ValueTree ("QsConfimationState").setProperty ("state", false, nullptr), nullptr);

    // Saved child 0 comes out at position 0 and saved child 3 at position 3, although the two
    // between them are dropped. Defaults without a saved counterpart keep their order around them.
    const auto state = readBrowserState (settingsWith (saved), createDefaultBrowserStateTree (user));
    EXPECT_EQ (stateChildTypes (state).joinIntoString (" "),
               "PatchSortState ProgChangeSlots AndOrStates QsConfimationState ProgChangeOverwriteState SearchBarState LastDirectorySaved");
    EXPECT_EQ (static_cast<int> (state.getChildWithName ("PatchSortState")["id"]), 2);
    EXPECT_EQ (state.getChildWithName ("QsConfimationState")["state"], juce::var (false));
    EXPECT_EQ (state.getNumProperties(), 0);

    // A deep copy: later edits of the loaded state never reach the saved tree.
    state.getChildWithName ("PatchSortState").setProperty ("id", 3, nullptr);
    // The settings tree holds this very tree, so a merge that shared its children would show the 3
    // here.
    EXPECT_EQ (static_cast<int> (saved.getChildWithName ("PatchSortState")["id"]), 2);

    // A settings tree without "UPB_Props" keeps the defaults.
    EXPECT_TRUE (readBrowserState (juce::ValueTree ("user"), createDefaultBrowserStateTree (user)).isEquivalentTo (createDefaultBrowserStateTree (user)));
}

TEST (BrowserState, FolderListFromSettings)
{
    juce::ValueTree props ("UPB_Props");
    props.appendChild (juce::ValueTree ("GlobalDirectoryList")
                           .setProperty ("Dir0", factory.getFullPathName(), nullptr)
                           .setProperty ("Dir2", "/extra", nullptr)     // Dir1 missing
                           .setProperty ("Dir3", "relative/path", nullptr),
                       nullptr);

    // The number of properties sets how many entries are read, starting at Dir0. Three properties
    // give Dir0, Dir1 and Dir2: the missing Dir1 leaves an empty entry, and Dir3 is never reached.
    const auto folders = readPatchFolderList (settingsWith (props), factory, user);
    ASSERT_EQ (folders.size(), 3) << "one entry per property";
    EXPECT_EQ (folders[0], factory);
    EXPECT_EQ (folders[1], juce::File()) << "a gap gives an empty path";
    EXPECT_EQ (folders[2], juce::File ("/extra"));

    // Readable settings without the list scan nothing.
    EXPECT_TRUE (readPatchFolderList (juce::ValueTree ("user"), factory, user).isEmpty());
    EXPECT_TRUE (readPatchFolderList (settingsWith (juce::ValueTree ("UPB_Props")), factory, user).isEmpty());
}

TEST (BrowserState, DirectoryListIsRebuiltLastAndSurvivesTheSettingsFile)
{
    auto state = createDefaultBrowserStateTree (user);
    const juce::Array<juce::File> first { factory, user, juce::File ("/extra") };
    updateGlobalDirectoryList (state, first);
    updateGlobalDirectoryList (state, { factory, user });   // a folder removed in the menu

    const auto list = state.getChild (state.getNumChildren() - 1);
    EXPECT_EQ (list.getType().toString(), "GlobalDirectoryList");
    // Seven default children plus one list.
    EXPECT_EQ (state.getNumChildren(), 8) << "replaced, not added twice";
    // A leftover Dir2 from the first call would count as a third folder when the list is read
    // back.
    ASSERT_EQ (list.getNumProperties(), 2);
    EXPECT_EQ (list["Dir0"].toString(), factory.getFullPathName());
    EXPECT_EQ (list["Dir1"].toString(), user.getFullPathName());

    // Through the settings file and back, as the next instance reads it.
    const auto file = tessel::test::isolatedRoot().getChildFile ("settings/data.tessel");
    // Wrapping a copy leaves the state itself without a parent.
    ASSERT_TRUE (tessel::saveGzippedValueTree (settingsWith (state.createCopy()), file));
    const auto settings = tessel::loadGzippedValueTree (file);
    // The fallback folders differ from the stored ones, so the expected result can only have come
    // from the file.
    EXPECT_EQ (readPatchFolderList (settings, juce::File ("/f"), juce::File ("/u")), (juce::Array<juce::File> { factory, user }));
    EXPECT_FALSE (readBrowserState (settings, createDefaultBrowserStateTree (user)).getChildWithName ("GlobalDirectoryList").isValid())
        << "the folder list lives in the manager, not in the merged tree";
}

namespace
{
// A product whose browser opens on another sort mode and keeps a state of its own.
struct OwnDefaultsManager : Zen_PatchManager
{
    using Zen_PatchManager::Zen_PatchManager;

    // C++ does not dispatch to this override while the base constructor runs, so the defaults have
    // to be requested after that for the product's values to count.
    std::shared_ptr<juce::ValueTree> createDefaultBrowserState() override
    {
        // Starting from the base tree keeps the other defaults, including the 128 slots; only the
        // sort mode changes, from 4 to 2, and one child is added.
        auto state = Zen_PatchManager::createDefaultBrowserState();
        state->getChildWithName (ids::patchSortState).setProperty (ids::id, 2, nullptr);
        state->appendChild (juce::ValueTree ("ProductState").setProperty ("shown", true, nullptr), nullptr);
        return state;
    }
};

// Members are built in this order and destroyed in reverse: the parameters take the undo manager
// and the manager takes the parameters, so neither may outlive what it refers to.
struct OwnDefaultsHost : tessel::BareAudioProcessor
{
    juce::UndoManager undoManager;
    Zen_ValueTreeState parameters { *this, &undoManager, ids::parameterData };
    OwnDefaultsManager manager { parameters };
};
}

// The manager's defaults lie under the stored settings: what the settings file holds wins,
// the rest is the product's own, for the browser, the program changes and the next save.
TEST (BrowserState, AManagersOwnDefaultsLieUnderTheStoredState)
{
    // Comes before the settings path is asked for, so that the file is written to the test's own
    // home folder.
    tessel::test::isolateHome();
    auto stored = createDefaultBrowserStateTree (user);
    // Differs from the default of 1, so the value read later shows where it came from.
    stored.getChildWithName (ids::searchBarState).setProperty (ids::id, 3, nullptr);
    stored.getChildWithName (ids::progChangeSlots).getChild (5).setProperty (ids::assignedPatch, "Pad", nullptr);
    // A stored sort mode would win over the product's, so it is removed to let the 2 show through.
    stored.removeChild (stored.getChildWithName (ids::patchSortState), nullptr);
    // The file has to be in place before the host exists, because its manager reads the stored
    // state.
    ASSERT_TRUE (tessel::saveGzippedValueTree (settingsWith (stored), juce::File (tessel::settings::getUserSettingsFile())));

    OwnDefaultsHost host;
    const auto state = host.manager.getBrowserState();
    EXPECT_EQ (static_cast<int> (state->getChildWithName (ids::patchSortState)[ids::id]), 2) << "the product's default";
    EXPECT_TRUE (state->getChildWithName ("ProductState")["shown"]) << "the product's own child";
    EXPECT_EQ (static_cast<int> (state->getChildWithName (ids::searchBarState)[ids::id]), 3) << "the stored choice";
    EXPECT_EQ (state->getChildWithName (ids::progChangeSlots).getChild (5)[ids::assignedPatch].toString(), "Pad");
    // No slot is edited after loading, so this shows that assignments are also picked up from the
    // stored state and not only from later changes.
    EXPECT_TRUE (host.manager.programChange.isAssigned (5));
    EXPECT_FALSE (host.manager.programChange.isAssigned (4));
}
