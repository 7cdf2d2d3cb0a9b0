// The patch manager inside the processor: a fresh install starts on the first factory
// patch, a user patch is saved, reloaded and named by a host state, and MIDI program
// changes reach the patch slots through processBlock, with the load on the message thread.

#include "tests/processor/plugin/ProcessorTestSupport.h"
#include "tests/support/FactoryData.h"
#include "tests/support/HostEdits.h"
#include "tests/support/Programs.h"

#include "model/parameters/CurvedParameters.h"
#include "patches/patchfile/PatchIds.h"
#include "testkit/ParameterLayoutHost.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <utility>

using tessel::test::createProcessor;
using tessel::test::plainValue;
using tessel::test::setPlainValue;

namespace ids = tessel::upb::ids;

namespace
{
class PatchManagerInProcessor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tessel::test::isolateHome();
        factory = tessel::test::installFactoryPatches();
    }

    juce::File factory;
};

juce::File userPatchFolder()
{
    auto folder = tessel::platform::productDocumentsFolder().getChildFile ("User Patches");
    folder.createDirectory();
    return folder;
}

void assignSlot (Zentrova3AudioProcessor& processor, int program, const juce::File& patch)
{
    auto slot = processor.patchManager.browserState->getChildWithName (ids::progChangeSlots).getChild (program);
    slot.setProperty (ids::path, patch.getFullPathName(), nullptr);
    slot.setProperty (ids::assignedPatch, patch.getFileNameWithoutExtension(), nullptr);
}

// The cutoff the filter plays, in Hz.
float cutoffHz (Zentrova3AudioProcessor& processor)
{
    return tessel::parameterOf (processor.parameters, "FilterFreq").getPlainValue().f;
}

// One block on a thread of its own, as a host's audio thread would run it.
void processOnAudioThread (Zentrova3AudioProcessor& processor, juce::MidiBuffer& midi)
{
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        processor.processBlock (buffer, midi);
    });
    audio.join();
}
}

TEST_F (PatchManagerInProcessor, StartsOnTheAlphaPatchSavesReloadsAndRestoresAUserPatch)
{
    const auto mine = userPatchFolder().getChildFile ("My Patch.xml");
    juce::MemoryBlock hostState;
    {
        auto processor = createProcessor();
        auto& manager = processor->patchManager;
        EXPECT_EQ (manager.getCurrentPatchName(), "First Light");
        EXPECT_NEAR (cutoffHz (*processor), 2200.0f, 0.5f);
        EXPECT_EQ (processor->macroManager.createMacroDataTree().getChildWithName ("macro1")["name"].toString(), "Brightness");
        EXPECT_EQ (processor->firstVoice.load()->tables.getTable (0)->getNumSources(), 4);   // its own harmonic table

        // Save a changed sound as a user patch: it becomes the current patch.
        setPlainValue (*processor, "FilterFreq", 3333.0f);
        const juce::ValueTree form (ids::metadata, { { ids::name, "My Patch" }, { ids::collection, "User" },
                                                     { "macro_label1", "Brightness" } });
        ASSERT_TRUE (manager.savePatch (form, userPatchFolder().getFullPathName(), false));
        EXPECT_EQ (manager.getCurrentPatchPath(), mine.getFullPathName());

        // Back to the factory patch, then the user patch again through the library.
        manager.loadFirstAlphaPatch();
        EXPECT_EQ (manager.getCurrentPatchName(), "First Light");
        EXPECT_NEAR (cutoffHz (*processor), 2200.0f, 0.5f);

        manager.selectInLibrary (mine.getFullPathName());
        EXPECT_EQ (manager.getCurrentPatchName(), "My Patch");
        EXPECT_NEAR (plainValue (*processor, "FilterFreq"), 3333.0f, 0.5f);

        assignSlot (*processor, 10, mine);
        processor->getStateInformation (hostState);
    }

    // A new instance starts on the factory patch; the host's state brings the user patch
    // back, by name and path. The slot assignment came through the settings file.
    auto restored = createProcessor();
    EXPECT_EQ (restored->patchManager.getCurrentPatchName(), "First Light");
    EXPECT_TRUE (restored->patchManager.programChange.isAssigned (10));

    restored->setStateInformation (hostState.getData(), static_cast<int> (hostState.getSize()));
    EXPECT_EQ (restored->patchManager.getCurrentPatchName(), "My Patch");
    EXPECT_EQ (restored->patchManager.getCurrentPatchPath(), mine.getFullPathName());
    EXPECT_NEAR (plainValue (*restored, "FilterFreq"), 3333.0f, 0.5f);
}

TEST_F (PatchManagerInProcessor, ProgramChangesLoadTheirSlotsOnTheMessageThread)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, int>> changes;   // channel, program
        const char* loads;                          // nullptr: the first patch stays
    };
    const Case cases[] = {
        { "program 0 is the first slot", { { 1, 0 } }, "Round Bass" },
        { "any channel", { { 10, 2 } }, "Glass Pluck" },
        { "an empty slot", { { 1, 5 } }, nullptr },
        { "assigned, then empty in one block", { { 1, 0 }, { 1, 5 } }, nullptr },
        { "empty, then assigned in one block", { { 1, 5 }, { 1, 2 } }, "Glass Pluck" },
        { "the current patch", { { 1, 1 } }, nullptr },
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.what);
        auto processor = createProcessor();
        processor->prepareToPlay (48000.0, 256);
        assignSlot (*processor, 0, factory.getChildFile ("Round Bass.xml"));
        assignSlot (*processor, 1, factory.getChildFile ("First Light.xml"));
        assignSlot (*processor, 2, factory.getChildFile ("Glass Pluck.xml"));
        tessel::test::takeAnnouncedPatches (*processor);

        juce::MidiBuffer midi;
        int time = 0;
        for (const auto& [channel, program] : test.changes)
            midi.addEvent (juce::MidiMessage::programChange (channel, program), time++);
        processOnAudioThread (*processor, midi);

        // The block only asked; the message thread loads.
        EXPECT_EQ (tessel::test::takeAnnouncedPatches (*processor), 0);
        if (test.loads != nullptr)
        {
            EXPECT_TRUE (tessel::test::pumpUntil ([&] { return processor->patchManager.getCurrentPatchName() == test.loads; }));
            EXPECT_EQ (tessel::test::takeAnnouncedPatches (*processor), 1);
        }
        else
        {
            tessel::test::pumpFor (100);
            EXPECT_EQ (processor->patchManager.getCurrentPatchName(), "First Light");
            EXPECT_EQ (tessel::test::takeAnnouncedPatches (*processor), 0);
        }
    }
}

// A patch chosen in the library, as the browser and the editor's arrows choose one: the
// load resets every parameter, its macros' mappings change and the aux amounts switch
// modes on the way, yet a host (through the framework's wrapper, a listener of the
// processor) hears every parameter once, with the value it ends on, inside a gesture.
TEST_F (PatchManagerInProcessor, APatchChangeTellsTheHostEachParameterOnceWithItsFinalValue)
{
    auto processor = createProcessor();
    ASSERT_EQ (processor->patchManager.getCurrentPatchName(), "First Light");

    auto patch = juce::ValueTree::fromXml (*juce::parseXML (factory.getChildFile ("First Light.xml")));
    patch.getChildWithName (ids::metadata).setProperty (ids::name, "Wide", nullptr);
    auto values = patch.getChildWithName (ids::parameterData);
    auto destination = values.getChildWithProperty ("id", "AuxModDestination");
    destination.setProperty ("value", ((int) destination["value"] + 3) % 9, nullptr);
    values.getChildWithProperty ("id", "AuxModAmount").setProperty ("value", 0.3, nullptr);
    values.getChildWithProperty ("id", "macro1").setProperty ("value", 0.8, nullptr);
    auto mapping = patch.getChildWithName (ids::macroData).getChildWithName ("macro1").getChild (0);
    ASSERT_TRUE (mapping.isValid());
    mapping.setProperty ("amount", 0.1, nullptr);
    const auto file = userPatchFolder().getChildFile ("Wide.xml");
    ASSERT_TRUE (file.replaceWithText (patch.toXmlString()));
    processor->patchManager.refreshLibrary (nullptr);

    const tessel::test::HostEdits host (*processor);
    const int modeBefore = dynamic_cast<ModalFloatParameter&> (*processor->parameters.getParameter ("AuxModAmount")).getMode();
    processor->patchManager.selectInLibrary (file.getFullPathName());
    ASSERT_EQ (processor->patchManager.getCurrentPatchName(), "Wide");
    ASSERT_NE (dynamic_cast<ModalFloatParameter&> (*processor->parameters.getParameter ("AuxModAmount")).getMode(), modeBefore);

    const auto& parameters = processor->getParameters();
    for (int i = 0; i < parameters.size(); ++i)
    {
        EXPECT_EQ (host.editsOf (i), std::vector<float> { parameters[i]->getValue() }) << parameters[i]->getName (100);
        EXPECT_TRUE (host.editsAreInGestures (i)) << parameters[i]->getName (100);
    }
    EXPECT_NEAR (plainValue (*processor, "macro1"), 0.8f, 1e-6f);
}

namespace
{
// A program change in one block of the host's audio thread, then the message thread's
// handling of it (the slot it chose is taken before its patch is loaded, or not).
bool changeProgram (Zentrova3AudioProcessor& processor, int program)
{
    auto& changes = processor.patchManager.programChange;
    changes.currentSlot = {};
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::programChange (1, program), 0);
    processOnAudioThread (processor, midi);
    return tessel::test::pumpUntil ([&] { return changes.currentSlot.isValid(); });
}

void savePatchAs (Zentrova3AudioProcessor& processor, const juce::String& name, bool overwrite = false)
{
    const juce::ValueTree form (ids::metadata, { { ids::name, name }, { ids::collection, "User" } });
    ASSERT_TRUE (processor.patchManager.savePatch (form, userPatchFolder().getFullPathName(), overwrite));
}
}

// Another program spoils the file of an assigned slot (cut short, as a crash or a sync tool
// leaves it). A program change to it loads nothing, and the patch that plays stays the
// current one with its own file: a quick save writes that file, never the spoilt one. Known
// not to load, the slot's change clears no effects, whatever the library does meanwhile
// (the start's read of it ending, another patch taken out of it); once the file is whole
// it loads again.
TEST_F (PatchManagerInProcessor, AProgramChangeToAFileThatDoesNotLoadKeepsTheCurrentPatch)
{
    auto processor = createProcessor();
    processor->prepareToPlay (48000.0, 256);
    auto& manager = processor->patchManager;
    const auto victim = userPatchFolder().getChildFile ("Victim.xml");
    const auto mine = userPatchFolder().getChildFile ("Mine.xml");
    const auto other = userPatchFolder().getChildFile ("Other.xml");

    savePatchAs (*processor, "Other");
    setPlainValue (*processor, "FilterFreq", 1000.0f);
    savePatchAs (*processor, "Victim");
    setPlainValue (*processor, "FilterFreq", 3333.0f);
    savePatchAs (*processor, "Mine");
    ASSERT_EQ (manager.getCurrentPatchPath(), mine.getFullPathName());
    assignSlot (*processor, 3, victim);
    ASSERT_TRUE (manager.programChange.loads (3));

    const auto whole = victim.loadFileAsString();
    ASSERT_TRUE (victim.replaceWithText (whole.substring (0, whole.length() / 2)));
    const auto spoilt = victim.loadFileAsString();

    ASSERT_TRUE (changeProgram (*processor, 3));
    EXPECT_EQ (manager.getCurrentPatchName(), "Mine");
    EXPECT_EQ (manager.getCurrentPatchPath(), mine.getFullPathName());
    EXPECT_NEAR (plainValue (*processor, "FilterFreq"), 3333.0f, 0.5f);
    EXPECT_TRUE (manager.programChange.isAssigned (3));
    EXPECT_FALSE (manager.programChange.loads (3));

    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! manager.library->isLoading() && ! manager.library->isCheckingFiles()
                                                       && ! manager.library->isRebuildingInBackground(); }));
    ASSERT_TRUE (manager.library->removePatches ({ other.getFullPathName() }, true, false));
    EXPECT_FALSE (manager.programChange.loads (3));

    // The quick save, as the browser hands it over: the current patch's folder and name.
    setPlainValue (*processor, "FilterFreq", 4444.0f);
    savePatchAs (*processor, "Mine", true);
    EXPECT_EQ (victim.loadFileAsString(), spoilt);
    EXPECT_EQ (manager.getCurrentPatchPath(), mine.getFullPathName());

    ASSERT_TRUE (victim.replaceWithText (whole));
    ASSERT_TRUE (changeProgram (*processor, 3));
    EXPECT_EQ (manager.getCurrentPatchName(), "Victim");
    EXPECT_EQ (manager.getCurrentPatchPath(), victim.getFullPathName());
    EXPECT_NEAR (plainValue (*processor, "FilterFreq"), 1000.0f, 0.5f);
}

// A slot's patch deleted while the instrument was not running: the library the next start
// reads no longer lists it. A program change to it, from a keyboard or through the host's
// program call, loads nothing and is told as any failed load is (the editor shows it, at
// once or when it opens): which patch, its file, and that the file is gone.
TEST_F (PatchManagerInProcessor, AProgramChangeToAPatchDeletedBeforeTheStartIsTold)
{
    const auto gone = userPatchFolder().getChildFile ("Gone.xml");
    {
        auto earlier = createProcessor();
        savePatchAs (*earlier, "Gone");
        assignSlot (*earlier, 4, gone);
    }   // the slots stay in the settings the session writes as it closes
    ASSERT_TRUE (gone.deleteFile());

    auto processor = createProcessor();
    processor->prepareToPlay (48000.0, 256);
    auto& manager = processor->patchManager;
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! manager.library->isCheckingFiles()
                                                       && ! manager.library->isRebuildingInBackground(); }));
    ASSERT_FALSE (manager.library->findEntryByPath (gone.getFullPathName()).isValid());
    ASSERT_TRUE (manager.programChange.isAssigned (4));
    ASSERT_EQ (manager.getCurrentPatchName(), "First Light");

    struct Heard : tessel::upb::PatchManagerListener
    {
        int failures = 0;
        void patchLoadFailed (tessel::upb::PatchManager&) override { ++failures; }
    } heard;
    manager.listeners.add (&heard);

    const std::pair<const char*, std::function<void()>> roads[] = {
        { "MIDI program change", [&] { changeProgram (*processor, 4); } },
        { "host's program call", [&] { processor->setCurrentProgram (4); } },
    };
    for (const auto& [road, change] : roads)
    {
        SCOPED_TRACE (road);
        heard.failures = 0;
        change();
        EXPECT_TRUE (tessel::test::pumpUntil ([&] { return heard.failures == 1; })) << "not a word";

        const auto failures = manager.takeLoadFailures();
        ASSERT_EQ (failures.size(), 1u);
        EXPECT_EQ (failures[0].name, "Gone");
        EXPECT_EQ (failures[0].path, gone.getFullPathName());
        EXPECT_TRUE (failures[0].fileGone);
        EXPECT_EQ (manager.getCurrentPatchName(), "First Light");
    }
    manager.listeners.remove (&heard);
}

// A project reopened on a machine without its patch file: the restored patch is the
// current one under the path the project names, so a program change to the patch that
// played before loads it, and the project saved again still names its own file.
TEST_F (PatchManagerInProcessor, ARestoredPatchWhoseFileIsMissingIsTheCurrentOne)
{
    const auto travelled = userPatchFolder().getChildFile ("Travelled.xml");
    juce::MemoryBlock project;
    {
        auto elsewhere = createProcessor();
        savePatchAs (*elsewhere, "Travelled");
        elsewhere->getStateInformation (project);
    }
    ASSERT_TRUE (travelled.deleteFile());

    auto processor = createProcessor();
    processor->prepareToPlay (48000.0, 256);
    auto& manager = processor->patchManager;
    ASSERT_EQ (manager.getCurrentPatchName(), "First Light");
    assignSlot (*processor, 1, factory.getChildFile ("First Light.xml"));

    processor->setStateInformation (project.getData(), static_cast<int> (project.getSize()));
    EXPECT_EQ (manager.getCurrentPatchName(), "Travelled");
    EXPECT_EQ (manager.getCurrentPatchPath(), travelled.getFullPathName());
    EXPECT_TRUE (manager.programChange.loads (1));

    juce::MemoryBlock savedAgain;
    processor->getStateInformation (savedAgain);
    const auto state = juce::AudioProcessor::getXmlFromBinary (savedAgain.getData(), static_cast<int> (savedAgain.getSize()));
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getChildByName ("metadata")->getStringAttribute ("path"), travelled.getFullPathName());

    ASSERT_TRUE (changeProgram (*processor, 1));
    EXPECT_EQ (manager.getCurrentPatchName(), "First Light");
    EXPECT_EQ (manager.getCurrentPatchPath(), factory.getChildFile ("First Light.xml").getFullPathName());
}

// The footer's Undo after a patch was chosen in the browser plays the patch before again.
// (The load the undo started used to record its own steps while the undo manager was
// undoing, which it refuses: the instrument never came back.)
TEST_F (PatchManagerInProcessor, DISABLED_UndoOfAPatchChoice)
{
    auto processor = createProcessor();
    auto& manager = processor->patchManager;
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! manager.library->isRebuildingInBackground() && ! manager.library->isCheckingFiles(); }));
    ASSERT_EQ (manager.getCurrentPatchName(), "First Light");
    const auto firstLight = manager.getCurrentPatchPath();
    const auto firstCutoff = plainValue (*processor, "FilterFreq");

    manager.library->setSelected (factory.getChildFile ("Aurora.xml").getFullPathName(), true);   // a click in the list
    ASSERT_EQ (manager.getCurrentPatchName(), "Aurora");
    ASSERT_NE (plainValue (*processor, "FilterFreq"), firstCutoff);

    ASSERT_TRUE (processor->undoManager.undo());
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return manager.getCurrentPatchPath() == firstLight; }));
    EXPECT_EQ (manager.getCurrentPatchName(), "First Light");
    EXPECT_EQ (plainValue (*processor, "FilterFreq"), firstCutoff);
}

TEST (PatchManagerInProcessorProcesses, UndoOfAPatchChoiceComesBack)
{
    const auto run = tessel::test::runOwnTest ("PatchManagerInProcessor.DISABLED_UndoOfAPatchChoice", 120000);
    ASSERT_NE (run.exitCode, -1) << "the undo never came back:\n" << run.output;
    EXPECT_TRUE (tessel::test::passedAlone (run)) << run.output;
}
