/*
 * Checks the manager that ties MIDI controllers to parameters: learning, controller values, layout
 * files and what survives in the settings file. Controllers seen while learning are collected
 * first and bound later, when the message loop runs, so the learning test pumps it before looking
 * at the mappings. Other tests bind directly and then pass in controller messages, which take
 * effect at once. The manager reads the layout folder and the settings file when it is built, so
 * files must be in place by then or be followed by a rescan. Edits go through the host's undo
 * manager, which lets tests step back through them.
 */
#include "platform/Folders.h"
#include "model/CompressedTreeFile.h"
#include "model/midicc/MidiCCManager.h"
#include "tests/model/ParameterSetHost.h"
#include "tests/support/FolderEvents.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <limits>

using tessel::test::ParameterSetHost;

namespace
{
// The block starts with a note, so collecting has to pass over events that are not controllers.
// Each event gets its own sample position, which fixes the order of arrival.
juce::MidiBuffer controllerMessages (std::initializer_list<int> controllers)
{
    juce::MidiBuffer midi;
    int position = 0;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), position++);
    for (int controller : controllers)
        midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, 100), position++);
    return midi;
}

// Writes each callback down as one line of text, so a test can compare the kinds of event, their
// arguments and their order in a single check.
struct RecordingListener : tessel::MidiCCManager::Listener
{
    void learnModeChanged (bool on) override { events.push_back (on ? "learn on" : "learn off"); }
    void learnTargetChanged (const juce::String& id) override { events.push_back ("target " + id.toStdString()); }
    void mappingChanged (const juce::String& id, int cc) override { events.push_back ("changed " + id.toStdString() + " " + std::to_string (cc)); }
    void mappingAdded (const juce::String& id, int cc) override { events.push_back ("added " + id.toStdString() + " " + std::to_string (cc)); }
    void mappingRemoved (const juce::String& id) override { events.push_back ("removed " + id.toStdString()); }
    std::vector<std::string> events;
};

// Saves a layout in the form the manager reads: a compressed MIDICC tree with one MAPPING child
// per binding. The instrument is passed in so that a file of another instrument can be made too.
void writeMappingFile (const juce::File& file, const char* instrument, const char* name,
                       std::initializer_list<std::pair<const char*, int>> mappings)
{
    juce::ValueTree tree ("MIDICC");
    tree.setProperty ("instrument", instrument, nullptr);
    tree.setProperty ("name", name, nullptr);
    for (const auto& [id, cc] : mappings)
        tree.appendChild (juce::ValueTree ("MAPPING", { { "id", id }, { "cc", cc } }), nullptr);
    // A failure here ends this helper but not the test that called it.
    ASSERT_TRUE (tessel::saveGzippedValueTree (tree, file));
}

class MidiCCManagerTest : public ::testing::Test
{
protected:
    // The folders outlast a single test, so each one first clears what an earlier one left. Only
    // the outside folder is created again, as tests write straight into it.
    void SetUp() override
    {
        mappingFolder().deleteRecursively();
        settingsFile().deleteFile();
        outside().deleteRecursively();
        outside().createDirectory();
    }

    static juce::File mappingFolder() { return tessel::platform::productCommonDataFolder().getChildFile ("CC"); }
    static juce::File settingsFile() { return tessel::platform::productUserDataFolder().getChildFile ("Data/data.tessel"); }
    static juce::File outside() { return tessel::test::isolatedRoot().getChildFile ("Downloads"); }

    // Called by each test once its files are in place, because the constructor reads them. The
    // last argument is the learn target used when the settings file supplies none. The manager
    // must not outlive the fixture's host, whose state it works on.
    std::unique_ptr<Zen_MidiCCManager> makeManager()
    {
        return std::make_unique<Zen_MidiCCManager> (host.state, settingsFile().getFullPathName(), "FilterFreq");
    }

    // Binds the parameter to the controller as learning does.
    static void bind (tessel::MidiCCManager& manager, const char* id, int controller)
    {
        // The target has to be set first, as assignMapping takes just the controller and binds it
        // to the current target. Learn mode need not be on, and the target stays on this parameter
        // afterwards.
        manager.setLearnTarget (id);
        manager.assignMapping (controller);
    }

    ParameterSetHost host;
};
}

TEST_F (MidiCCManagerTest, LearningBindsTheTargetToTheLastControllerMoved)
{
    auto manager = makeManager();
    EXPECT_FALSE (manager->isLearning());
    EXPECT_TRUE (manager->isLearnTarget ("FilterFreq"));
    RecordingListener listener;
    manager->addListener (&listener);

    manager->setLearnMode (true);
    manager->collectLearnMessages (controllerMessages ({ 74 }));
    // collectLearnMessages only hands the controller over; the binding appears once the message
    // loop has run.
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return manager->getMappedCC ("FilterFreq") == 74; }));
    manager->collectLearnMessages (controllerMessages ({ 71 }));
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return manager->getMappedCC ("FilterFreq") == 71; }));
    // The second controller replaces the first in the same entry, so the listener sees one
    // addition and one change.
    EXPECT_EQ (manager->getState().getNumChildren(), 1);
    EXPECT_EQ (listener.events, (std::vector<std::string> { "learn on", "added FilterFreq 74", "changed FilterFreq 71" }));

    // Several controllers in one block: assigned in arrival order, the last one wins.
    manager->setLearnTarget ("OscMix");
    manager->collectLearnMessages (controllerMessages ({ 10, 20 }));
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return manager->getMappedCC ("OscMix") == 20; }));
    // Changed rather than added, because 10 was bound first and 20 then replaced it.
    EXPECT_EQ (listener.events.back(), "changed OscMix 20");
    EXPECT_TRUE (manager->isLearning());   // binding does not end learning

    // Controllers not yet assigned when learning stops are dropped; outside learning
    // nothing is collected.
    manager->setLearnTarget ("NoiseMix");
    manager->collectLearnMessages (controllerMessages ({ 30 }));
    manager->setLearnMode (false);
    manager->collectLearnMessages (controllerMessages ({ 31 }));
    // Learning is turned on again so that a controller kept by mistake would get its chance to be
    // bound during the wait.
    manager->setLearnMode (true);
    // There is no event to wait for when nothing should happen, so the loop runs for a fixed time.
    tessel::test::pumpFor (30);
    EXPECT_EQ (manager->getMappedCC ("NoiseMix"), -1);

    // Learn mode is an undoable step of its own.
    ASSERT_TRUE (host.undoManager.undo());
    // Only the last switch, from off to on, is taken back.
    EXPECT_FALSE (manager->isLearning());
    EXPECT_EQ (listener.events.back(), "learn off");
    // The listener is declared after the manager and so destroyed before it; the manager must not
    // keep a pointer to it.
    manager->removeListener (&listener);
}

TEST_F (MidiCCManagerTest, DelayLengthsAreBoundAndUnboundWithTheirPartner)
{
    auto manager = makeManager();
    // Each side has a plain and a Sync parameter that share a controller. One case learns the Sync
    // half and the other the plain half, which checks the link in both directions, while the
    // opposite side must stay unbound.
    for (const auto& [learned, partner, other] : { std::tuple { "DelayLengthLeftSync", "DelayLengthLeft", "DelayLengthRight" },
                                                   std::tuple { "DelayLengthRight", "DelayLengthRightSync", "DelayLengthLeft" } })
    {
        bind (*manager, learned, 5);
        EXPECT_EQ (manager->getMappedCC (learned), 5);
        EXPECT_EQ (manager->getMappedCC (partner), 5);
        EXPECT_EQ (manager->getMappedCC (other), -1);

        // The removal names the partner, not the parameter that was learned, and still clears
        // both.
        manager->removeMapping (partner);
        EXPECT_EQ (manager->getMappedCC (learned), -1);
        EXPECT_EQ (manager->getMappedCC (partner), -1);

        // Each pair is bound and removed in one undoable step.
        ASSERT_TRUE (host.undoManager.undo());
        EXPECT_EQ (manager->getMappedCC (learned), 5);
        EXPECT_EQ (manager->getMappedCC (partner), 5);
        // The first undo reversed the removal and this one reverses the binding; the empty tree
        // also gives the next case a clean start.
        ASSERT_TRUE (host.undoManager.undo());
        EXPECT_EQ (manager->getState().getNumChildren(), 0);
    }
}

TEST_F (MidiCCManagerTest, ControllerValuesFollowTheParameterRange)
{
    auto manager = makeManager();
    bind (*manager, "Osc2Detune", 20);    // -1200..1200 cents: centred on 0
    bind (*manager, "FilterDrive", 20);   // 0..100 %: a second parameter on the same controller
    bind (*manager, "DelayState", 21);    // off/on
    // An id with no parameter behind it can be bound; it must not keep DelayState, on the same
    // controller, from following.
    bind (*manager, "NoSuchParameter", 21);

    // Values run from 0 to 127 and have no exact middle, as 64 / 127 is about 0.504. For a range
    // centred on 0, 64 gives exactly 0.5, so the detune can reach 0 cents; other values, such as
    // 32, are divided by 127. A switch turns on from 64: 63 gives 0 and 64 gives 1.
    struct Case { int controller, value; const char* id; float expected; };
    for (const auto& c : { Case { 20, 64, "Osc2Detune", 0.5f }, Case { 20, 64, "FilterDrive", 64.0f / 127.0f },
                           Case { 20, 127, "Osc2Detune", 1.0f }, Case { 20, 127, "FilterDrive", 1.0f },
                           Case { 20, 0, "Osc2Detune", 0.0f }, Case { 20, 32, "Osc2Detune", 32.0f / 127.0f },
                           Case { 21, 64, "DelayState", 1.0f }, Case { 21, 63, "DelayState", 0.0f },
                           Case { 21, 127, "DelayState", 1.0f } })
    {
        manager->handleControllerMessage (1, c.controller, c.value);
        EXPECT_FLOAT_EQ (host.get (c.id).getValue(), c.expected) << c.id << " " << c.value;
    }

    // A locked parameter keeps its value.
    auto& drive = host.get ("FilterDrive");
    // The last message on controller 20 was 32, so the drive stands at 32 / 127 and an applied 10
    // would show.
    const float driveBefore = drive.getValue();
    drive.locked = true;
    manager->handleControllerMessage (1, 20, 10);
    EXPECT_EQ (drive.getValue(), driveBefore);
    // The lock holds for one parameter; the other one on the same controller still moves.
    EXPECT_FLOAT_EQ (host.get ("Osc2Detune").getValue(), 10.0f / 127.0f);

    // Removed mappings no longer move their parameter.
    manager->removeAllMappings();
    // Unlocked first, or the lock would hide a mapping that was still active.
    drive.locked = false;
    manager->handleControllerMessage (1, 20, 127);
    EXPECT_EQ (drive.getValue(), driveBefore);
}

TEST_F (MidiCCManagerTest, ImportRefusesForeignFilesAndMovesValidOnes)
{
    auto manager = makeManager();
    bind (*manager, "FilterFreq", 74);

    // Three grounds for refusal: another instrument, contents that cannot be read, and a valid
    // layout under the wrong extension.
    writeMappingFile (outside().getChildFile ("Other.tscc"), "OtherSynth", "Other", { { "FilterQ", 1 } });
    outside().getChildFile ("Broken.tscc").replaceWithText ("not a compressed tree");
    writeMappingFile (outside().getChildFile ("Renamed.txt"), "Zentrova3", "Renamed", { { "FilterQ", 1 } });
    for (const char* name : { "Other.tscc", "Broken.tscc", "Renamed.txt" })
    {
        const auto file = outside().getChildFile (name);
        const auto result = manager->importMappingFile (file);
        EXPECT_TRUE (result.failed()) << name;
        EXPECT_EQ (result.getErrorMessage(), "Invalid mapping file.") << name;
        // A successful import moves the file, so a refused one must be left in place.
        EXPECT_TRUE (file.existsAsFile()) << name;
    }
    EXPECT_EQ (manager->getLayouts().getNumChildren(), 0);

    const auto valid = outside().getChildFile ("Live Set.tscc");
    writeMappingFile (valid, "Zentrova3", "Live Set", { { "FilterQ", 7 } });
    ASSERT_TRUE (manager->importMappingFile (valid).wasOk());
    EXPECT_FALSE (valid.exists());
    EXPECT_TRUE (mappingFolder().getChildFile ("Live Set.tscc").existsAsFile());
    // Importing lists the layout without selecting it, so its FilterQ binding is not in force yet.
    ASSERT_EQ (manager->getLayouts().getNumChildren(), 1);
    EXPECT_EQ (manager->getLayouts().getChild (0)["name"].toString(), "Live Set");
    EXPECT_EQ (manager->getMappedCC ("FilterFreq"), 74);   // current mappings unchanged
    EXPECT_EQ (manager->getMappedCC ("FilterQ"), -1);

    // A layout of the same name is replaced; the old file goes to the trash.
    writeMappingFile (valid, "Zentrova3", "Live Set", { { "FilterQ", 8 } });
    // Watching starts before the import, since deleting the old file and then moving the new one
    // would give the same end result and show only as the name leaving the folder.
    tessel::test::FolderEvents events (mappingFolder());
    ASSERT_TRUE (manager->importMappingFile (valid).wasOk());
    EXPECT_FALSE (events.namesThatLeft().contains ("Live Set.tscc")) << "the layout must exist at every moment";
    EXPECT_EQ ((int) manager->getLayouts().getChild (0).getChild (0)["cc"], 8);
    EXPECT_TRUE (tessel::platform::commonDataFolder().getChildFile ("Trash/files/Live Set.tscc").existsAsFile());
    // One file in all, so the replacement leaves no temporary file behind.
    EXPECT_EQ (mappingFolder().findChildFiles (juce::File::findFiles, false, "*").size(), 1);

    // A mapping folder that cannot exist: the file stays where it is.
    mappingFolder().deleteRecursively();
    // A plain file now takes the folder's path, so no directory can be created there. The layout
    // itself is valid, hence a different message from the refusals above.
    mappingFolder().replaceWithText ("in the way");
    writeMappingFile (valid, "Zentrova3", "Live Set", {});
    const auto blocked = manager->importMappingFile (valid);
    EXPECT_EQ (blocked.getErrorMessage(), "Failed to import file.");
    EXPECT_TRUE (valid.existsAsFile());
    mappingFolder().deleteFile();
}

TEST_F (MidiCCManagerTest, ExportNamesTheLayoutAndSelectionReplacesMappings)
{
    auto manager = makeManager();
    bind (*manager, "FilterFreq", 74);
    bind (*manager, "OscMix", 10);

    ASSERT_TRUE (manager->exportMappingFile (mappingFolder().getChildFile ("My Layout.tscc")).wasOk());
    // The name comes from the file name without its extension and is set on the current state too.
    EXPECT_EQ (manager->getState()["name"].toString(), "My Layout");
    writeMappingFile (mappingFolder().getChildFile ("alt.tscc"), "Zentrova3", "alt", { { "NoiseMix", 3 }, { "OscMix", 3 } });
    // The second file was written without the manager, so the list has to be read again.
    manager->rescanMappingLayouts();
    ASSERT_EQ (manager->getLayouts().getNumChildren(), 2);
    // By character codes, the capital M would come before the small a.
    EXPECT_EQ (manager->getLayouts().getChild (0)["name"].toString(), "alt");   // sorted ignoring case
    const auto exported = manager->getLayouts().getChild (1);
    EXPECT_EQ (exported["name"].toString(), "My Layout");
    EXPECT_EQ (exported["instrument"].toString(), "Zentrova3");
    EXPECT_EQ (exported.getNumChildren(), 2);

    // A folder that cannot be created fails the export and writes nothing.
    outside().getChildFile ("blocker").replaceWithText ("in the way");
    EXPECT_TRUE (manager->exportMappingFile (outside().getChildFile ("blocker/x.tscc")).failed());
    // A write that fails is reported, not taken for success.
    outside().getChildFile ("Folder.tscc").createDirectory();
    // A directory already has this name, so the parent folder exists but the file cannot be
    // written.
    EXPECT_EQ (manager->exportMappingFile (outside().getChildFile ("Folder.tscc")).getErrorMessage(), "Failed to save file.");

    // Set before the selection, to show that it replaces the mappings but neither learn mode nor
    // the learn target.
    manager->setLearnMode (true);
    manager->setLearnTarget ("FilterQ");
    manager->selectMappingLayout (0);
    EXPECT_EQ (manager->getState()["name"].toString(), "alt");
    EXPECT_EQ (manager->getState().getNumChildren(), 2);
    EXPECT_EQ (manager->getMappedCC ("FilterFreq"), -1);
    EXPECT_EQ (manager->getMappedCC ("NoiseMix"), 3);
    EXPECT_TRUE (manager->isLearning());
    EXPECT_TRUE (manager->isLearnTarget ("FilterQ"));

    const float filterFreq = host.get ("FilterFreq").getValue();
    // Learning is still on and the values are applied all the same, so a caller that wants them
    // held back has to check isLearning itself. Controller 3 drives both of its parameters.
    manager->handleControllerMessage (1, 3, 127);
    manager->handleControllerMessage (1, 74, 0);
    EXPECT_FLOAT_EQ (host.get ("NoiseMix").getValue(), 1.0f);
    EXPECT_FLOAT_EQ (host.get ("OscMix").getValue(), 1.0f);
    EXPECT_EQ (host.get ("FilterFreq").getValue(), filterFreq);

    // An index outside the list selects nothing; one undo brings the previous mappings back.
    manager->selectMappingLayout (2);
    // The list has indexes 0 and 1, so 2 is the first one outside. That call must leave no undo
    // step, or the undo below would not reach the selection.
    EXPECT_EQ (manager->getMappedCC ("NoiseMix"), 3);
    ASSERT_TRUE (host.undoManager.undo());
    EXPECT_EQ (manager->getMappedCC ("FilterFreq"), 74);
    EXPECT_EQ (manager->getMappedCC ("NoiseMix"), -1);
    // Learn mode was switched on in an earlier step of its own, so this undo leaves it on.
    EXPECT_TRUE (manager->isLearning());
}

// A damaged layout: a "cc" that is not a controller number (not finite, out of range, a
// text) binds nothing.
TEST_F (MidiCCManagerTest, ALayoutsControllerThatIsNoNumberBindsNothing)
{
    juce::ValueTree tree ("MIDICC");
    tree.setProperty ("instrument", "Zentrova3", nullptr);
    tree.setProperty ("name", "Damaged", nullptr);
    // Four damaged values and a good one, which shows that a bad entry does not stop the rest from
    // loading.
    const std::pair<const char*, juce::var> mappings[] = {
        { "FilterQ", std::numeric_limits<double>::quiet_NaN() }, { "OscMix", std::numeric_limits<double>::infinity() },
        { "NoiseMix", 1.0e300 }, { "FilterDrive", "nan" }, { "FilterFreq", 5 },
    };
    for (const auto& [id, cc] : mappings)
        tree.appendChild (juce::ValueTree ("MAPPING", { { "id", id }, { "cc", cc } }), nullptr);
    ASSERT_TRUE (tessel::saveGzippedValueTree (tree, mappingFolder().getChildFile ("Damaged.tscc")));

    auto manager = makeManager();
    ASSERT_EQ (manager->getLayouts().getNumChildren(), 1);
    manager->selectMappingLayout (0);

    for (const auto& [id, cc] : mappings)
        EXPECT_EQ (manager->getMappedCC (id), juce::String (id) == "FilterFreq" ? 5 : -1) << id;

    const float drive = host.get ("FilterDrive").getValue();
    // Being reported as unmapped is not enough: a text turned into some number could still tie
    // FilterDrive to a controller, so the others are tried too. Controller 5 belongs to the good
    // entry.
    for (int controller = 0; controller < 128; ++controller)
        if (controller != 5)
            manager->handleControllerMessage (1, controller, 127);
    EXPECT_EQ (host.get ("FilterDrive").getValue(), drive);
}

TEST_F (MidiCCManagerTest, MappingsSurviveAManagerRebuiltOverTheSettingsFile)
{
    {
        // The inner scope destroys the first manager before the second is built.
        auto manager = makeManager();
        bind (*manager, "FilterQ", 7);
        manager->setLearnMode (true);

        // What the settings writer does: the "MIDICC" tree itself goes into the file.
        juce::ValueTree root ("user");
        root.appendChild (juce::ValueTree ("user"), nullptr);
        root.appendChild (manager->getState(), nullptr);
        ASSERT_TRUE (tessel::saveGzippedValueTree (root, settingsFile()));
    }

    auto rebuilt = makeManager();
    EXPECT_EQ (rebuilt->getMappedCC ("FilterQ"), 7);
    // Learning was on when the tree was saved but is not resumed, neither in the manager's answer
    // nor in the tree's property. The learn target does come back: FilterQ, not the FilterFreq
    // given to the constructor.
    EXPECT_FALSE (rebuilt->isLearning());
    EXPECT_FALSE ((bool) rebuilt->getState()["learn"]);
    EXPECT_TRUE (rebuilt->isLearnTarget ("FilterQ"));
    rebuilt->handleControllerMessage (1, 7, 127);
    EXPECT_FLOAT_EQ (host.get ("FilterQ").getValue(), 1.0f);
}
