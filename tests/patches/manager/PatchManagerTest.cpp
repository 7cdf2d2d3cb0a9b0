// The patch manager's construction (with and without a library file), loading files,
// setting parameters as a patch does, and the first factory patch.

#include "tests/patches/manager/ManagerTestSupport.h"
#include "tests/support/FactoryData.h"

#include "patches/patchfile/BrowserState.h"
#include "model/CompressedTreeFile.h"

using namespace tessel::test::manager;

namespace
{
juce::File libraryFile()
{
    return tessel::platform::productUserDataFolder().getChildFile ("Data/UPB_md_lib.tessel");
}

juce::StringArray entryNames (tessel::upb::MDL_Manager& library)
{
    juce::StringArray names;
    for (const auto& entry : library.getLibraryTree())
        names.add (entry[ids::name].toString());
    names.sort (true);
    return names;
}

struct CountingParameterListener : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override { ++calls; }
    void parameterGestureChanged (int, bool) override {}
    int calls = 0;
};
}

TEST_F (Manager, WithoutALibraryFileTheFoldersAreScannedAtOnceAndTheFileWritten)
{
    const auto factory = tessel::test::installFactoryPatches();
    writePatch (userPatchFolder(), makePatch ("Mine"));
    ASSERT_FALSE (libraryFile().exists());

    ManagerHost host;
    auto& manager = host.manager;

    // No settings file: the factory folder, then the user folder.
    EXPECT_EQ (manager.directories, (juce::Array<juce::File> { factory, userPatchFolder() }));
    EXPECT_TRUE (libraryFile().existsAsFile());
    juce::StringArray expected ({ "Init", "Mine" });
    for (const auto& file : tessel::test::shippedFactoryPatchFolder().findChildFiles (juce::File::findFiles, false, "*.xml"))
        expected.add (file.getFileNameWithoutExtension());
    expected.sort (true);
    EXPECT_EQ (entryNames (*manager.library), expected);
    EXPECT_EQ (manager.library->getFilePattern(), "*.xml;*.aupreset;*.fxp");

    // Nothing is loaded until asked.
    EXPECT_EQ (manager.getCurrentPatchName(), "");
    EXPECT_EQ (manager.getCurrentPatchPath(), "");

    // The browser state starts from its defaults; its folder list mirrors `directories`.
    const auto state = manager.getBrowserState();
    EXPECT_EQ (state->getChildWithName (ids::progChangeSlots).getNumChildren(), 128);
    const auto list = state->getChild (state->getNumChildren() - 1);
    EXPECT_EQ (list.getType(), ids::globalDirectoryList);
    EXPECT_EQ (list["Dir0"].toString(), factory.getFullPathName());
    EXPECT_EQ (list["Dir1"].toString(), userPatchFolder().getFullPathName());

    EXPECT_EQ (manager.getInitPatchFile(), factory.getFullPathName() + "/Init.xml");
    EXPECT_TRUE (manager.getCollectionOrder().isEmpty());
}

TEST_F (Manager, WithALibraryFileItIsLoadedAndTheSettingsGiveFoldersAndSlots)
{
    const auto folder = userPatchFolder();
    const auto listed = writePatch (folder, makePatch ("Listed"));

    // A stored library that knows one file, and settings with one folder and an assigned slot.
    juce::ValueTree stored (ids::library);
    stored.appendChild (tessel::upb::MDL_Manager::readMetadataFromPatch (makePatch ("Listed"), listed.getFullPathName()), nullptr);
    ASSERT_TRUE (tessel::saveGzippedValueTree (stored, libraryFile()));

    auto browserState = tessel::upb::createDefaultBrowserStateTree (folder);
    browserState.getChildWithName (ids::progChangeSlots).getChild (4).setProperty (ids::assignedPatch, "Listed", nullptr);
    tessel::upb::updateGlobalDirectoryList (browserState, { folder });
    juce::ValueTree settings ("user");
    settings.appendChild (browserState, nullptr);
    ASSERT_TRUE (tessel::saveGzippedValueTree (settings, juce::File (tessel::settings::getUserSettingsFile())));

    // A file the stored library does not know stays out until a rescan.
    writePatch (folder, makePatch ("Unlisted"));

    ManagerHost host;
    EXPECT_EQ (host.manager.directories, juce::Array<juce::File> { folder });
    EXPECT_EQ (entryNames (*host.manager.library), juce::StringArray ({ "Listed" }));
    EXPECT_TRUE (host.manager.programChange.isAssigned (4));
    EXPECT_FALSE (host.manager.programChange.isAssigned (5));

    host.manager.refreshLibrary (nullptr);
    EXPECT_EQ (entryNames (*host.manager.library), juce::StringArray ({ "Listed", "Unlisted" }));
}

TEST_F (Manager, LoadingNothingUsableChangesNothing)
{
    const auto folder = userPatchFolder();
    const auto notXml = folder.getChildFile ("Broken.xml");
    notXml.replaceWithText ("this is not a patch <");

    ManagerHost host;
    auto& manager = host.manager;
    manager.applyPatch (makePatch ("Before", "FilterFreq", 300.0));
    manager.audition.setActive (true);

    RecordingListener listener;
    manager.listeners.add (&listener);
    const auto pathBefore = manager.getCurrentPatchPath();

    // A folder, a missing file, the empty path and a file that does not parse: no
    // notification, no audition note, and the current patch keeps its sound and its path.
    for (const auto& file : { folder, folder.getChildFile ("Missing.xml"), juce::File(), notXml })
    {
        manager.loadPatch (file);
        EXPECT_TRUE (listener.events.isEmpty()) << file.getFullPathName();
        EXPECT_EQ (manager.getCurrentPatchPath(), pathBefore);
        EXPECT_EQ (manager.getCurrentPatchName(), "Before");
        EXPECT_NEAR (host.plain ("FilterFreq"), 300.0f, 0.01f);
        EXPECT_FALSE (manager.audition.isTimerRunning());
    }

    manager.listeners.remove (&listener);
}

TEST_F (Manager, SetParameterValueAsAPatchDoes)
{
    ManagerHost host;
    auto& manager = host.manager;

    CountingParameterListener heard;
    auto& filterFreq = host.parameter ("FilterFreq");
    filterFreq.addListener (&heard);

    manager.setParameterValue ("FilterFreq", 1000.0f);
    EXPECT_NEAR (host.plain ("FilterFreq"), 1000.0f, 0.01f);
    EXPECT_EQ (heard.calls, 1);

    // The same value again changes nothing, but its listeners hear it once more.
    manager.setParameterValue ("FilterFreq", 1000.0f);
    EXPECT_EQ (heard.calls, 2);
    EXPECT_NEAR (host.plain ("FilterFreq"), 1000.0f, 0.01f);
    filterFreq.removeListener (&heard);

    // Locked groups and the parameters that never take patch values keep theirs.
    host.perInstanceSettings.setProperty ("delayLock", true, nullptr);
    const float delayMix = host.plain ("DelayMixLeft");
    manager.setParameterValue ("DelayMixLeft", 5.0f);
    EXPECT_EQ (host.plain ("DelayMixLeft"), delayMix);

    const float modWheel = host.plain ("ModWheelInput");
    manager.setParameterValue ("ModWheelInput", 100.0f);
    EXPECT_EQ (host.plain ("ModWheelInput"), modWheel);

    manager.setParameterValue ("NoSuchParameter", 1.0f);   // nothing to set, nothing breaks
}

TEST_F (Manager, FirstAlphaPatchLoadsOnlyWhenOneHasAlphaOne)
{
    auto noAlpha = makePatch ("Numbered", "FilterFreq", 700.0);
    noAlpha.getChildWithName (ids::metadata).setProperty (ids::alpha, "2", nullptr);
    writePatch (userPatchFolder(), noAlpha);
    {
        ManagerHost host;
        RecordingListener listener;
        host.manager.listeners.add (&listener);
        host.manager.loadFirstAlphaPatch();
        EXPECT_TRUE (listener.events.isEmpty());
        host.manager.listeners.remove (&listener);
    }

    libraryFile().deleteFile();
    const auto factory = tessel::test::installFactoryPatches();
    ManagerHost host;
    host.manager.loadFirstAlphaPatch();
    EXPECT_EQ (host.manager.getCurrentPatchName(), "First Light");
    EXPECT_EQ (host.manager.getCurrentPatchPath(), factory.getChildFile ("First Light.xml").getFullPathName());
    EXPECT_NEAR (host.parameter ("FilterFreq").getPlainValue().f, 2200.0f, 0.5f);
}
