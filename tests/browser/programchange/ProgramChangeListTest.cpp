// The program-change slots over a real processor in a fresh home: single and multiple
// drops, moves and clearing, the overwrite question and its "OK & Hide" surviving a
// restart, a MIDI program change loading the slot's patch through processBlock, and
// slots cleared while the audio thread reads them (run under ThreadSanitizer too).

#include "browser/lists/PatchLibrary_PatchList.h"
#include "browser/programchange/ProgramChange_List.h"
#include "patches/patchfile/PatchIds.h"
#include "tests/browser/support/AlertAnswers.h"
#include "tests/processor/plugin/ProcessorTestSupport.h"
#include "tests/support/AudioBlockThread.h"
#include "tests/support/FactoryData.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace tessel::upb;
using tessel::test::browser::answer;
using tessel::test::browser::lastAlertMessage;

// The fixture can restart the plugin within a test: stop and start replace the processor, the
// alerts and the list but keep the home folder, so whatever is still there afterwards was stored
// outside these objects.
struct ProgramChangeSlots : ::testing::Test
{
    void SetUp() override
    {
        tessel::test::isolateHome();
        // The factory patches are in place before the processor is created, and the folder is kept
        // to build the paths for the drops.
        factory = tessel::test::installFactoryPatches();
        start();
    }

    void TearDown() override { stop(); }

    void start()
    {
        processor = tessel::test::createProcessor();
        // The block size matches the 64-sample buffers the tests pass to processBlock.
        processor->prepareToPlay (48000.0, 64);
        parent.setSize (800, 600);
        alerts = std::make_shared<tessel::gui::AlertManager> (parent);
        // The list gets a plain pointer to the processor's patch manager and a handle to the
        // alerts, so it must go before both.
        list = std::make_unique<ProgramChange_List> (tessel::gui::SharedPointerHandle<tessel::gui::AlertManager> (alerts),
                                                     &processor->patchManager);
    }

    void stop()
    {
        // The reverse of start: the list first, as it refers to the other two.
        list.reset();
        alerts.reset();
        processor.reset();
    }

    // Builds a drop as if dragged from the patch list. The description tells one patch from
    // several, and names and paths run in parallel: entry k of one belongs to entry k of the
    // other. A patch's name is also its file name without ".xml".
    SlotDrop patches (std::initializer_list<const char*> names) const
    {
        SlotDrop drop;
        drop.description = names.size() > 1 ? "ProgramChangeMulti" : "ProgramChange";
        for (const auto* name : names)
        {
            drop.names.add (name);
            drop.paths.add (factory.getChildFile (juce::String (name) + ".xml").getFullPathName());
        }
        return drop;
    }

    // A move is a drop with no names or paths, only the zero-based index of the slot it starts
    // from.
    static SlotDrop slotMove (int from)
    {
        SlotDrop drop;
        drop.description = "Reorder";
        drop.sourceSlot = from;
        return drop;
    }

    // Slots are read by zero-based index. An index out of range gives an invalid tree and so an
    // empty string, not a crash.
    juce::String nameIn (int slot) const { return list->slots.getChild (slot)[ids::assignedPatch].toString(); }
    juce::String pathIn (int slot) const { return list->slots.getChild (slot)[ids::path].toString(); }
    int openAlerts() const { return alerts->getAlerts().size(); }

    // One block with a program change, on a thread of its own as a host's audio thread.
    void sendProgramChange (int channel, int program)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::programChange (channel, program), 0);
        std::thread audio ([&] {
            juce::AudioBuffer<float> buffer (2, 64);
            processor->processBlock (buffer, midi);
        });
        // The lambda holds references to the locals, so the thread must end before they do. After
        // the join the block is done, but the patch may not be loaded yet; callers pump the
        // message loop for that.
        audio.join();
    }

    juce::File factory;
    std::unique_ptr<Zentrova3AudioProcessor> processor;
    juce::Component parent;
    std::shared_ptr<tessel::gui::AlertManager> alerts;
    std::unique_ptr<ProgramChange_List> list;
};

TEST_F (ProgramChangeSlots, SingleDropsAssignEmptySlotsAndAskBeforeOverwriting)
{
    list->assignToSlot (patches ({ "Round Bass" }), 3);
    EXPECT_EQ (nameIn (3), "Round Bass");
    EXPECT_EQ (pathIn (3), factory.getChildFile ("Round Bass.xml").getFullPathName());
    EXPECT_EQ (openAlerts(), 0);
    EXPECT_TRUE (list->isSlotAssigned (3));
    EXPECT_FALSE (list->isSlotAssigned (4));
    // 128 is one past the last index and is answered with false.
    EXPECT_FALSE (list->isSlotAssigned (128));

    // Over an assigned slot: asked first; "Cancel" keeps the slot.
    list->assignToSlot (patches ({ "Glass Pluck" }), 3);
    EXPECT_EQ (nameIn (3), "Round Bass");
    EXPECT_TRUE (lastAlertMessage (*alerts).startsWith ("The current drag operation will overwrite pre-existing slots."));
    answer (*alerts, "Cancel");
    EXPECT_EQ (nameIn (3), "Round Bass");

    // The answer completes the drop it was asked for, even after a later drop elsewhere.
    list->assignToSlot (patches ({ "Glass Pluck" }), 3);
    // Slot 7 is empty, so this drop goes through without a question while the one for slot 3 is
    // still open. The pending drop must therefore keep its own patch and slot; using the latest
    // drop would put "First Light" in slot 3.
    list->assignToSlot (patches ({ "First Light" }), 7);
    answer (*alerts, "OK");
    EXPECT_EQ (nameIn (3), "Glass Pluck");
    EXPECT_EQ (nameIn (7), "First Light");

    // "OK & Hide": this drop goes ahead and later ones no longer ask, also after a restart.
    list->assignToSlot (patches ({ "Round Bass" }), 3);
    answer (*alerts, "OK & Hide");
    EXPECT_EQ (nameIn (3), "Round Bass");
    tessel::test::browser::dismissAll (*alerts);

    // The home is not isolated again, so both the slots and the choice to hide the question must
    // be read back from what was stored there.
    stop();
    start();
    EXPECT_EQ (nameIn (3), "Round Bass");
    list->assignToSlot (patches ({ "Glass Pluck" }), 3);
    // The alert manager is new since the restart, so a count of 0 means that this drop asked
    // nothing.
    EXPECT_EQ (openAlerts(), 0);
    EXPECT_EQ (nameIn (3), "Glass Pluck");

    // A drop past the last slot changes nothing.
    list->assignToSlot (patches ({ "Glass Pluck" }), 128);
    // An index past the end must not append a slot either.
    EXPECT_EQ (list->slots.getNumChildren(), 128);
}

TEST_F (ProgramChangeSlots, MultipleDropsFillConsecutiveSlotsUpToTheLast)
{
    // Slot numbers in the fields are zero-based, while the descriptions count from 1: "slot 127"
    // is firstSlot 126.
    struct Case
    {
        const char* what;
        int firstSlot;
        int assignedBefore;     // a slot assigned before the drop, or -1
        bool asks;
        // The indices expected to hold the dropped patches, in drop order. It is shorter than the
        // drop when patches run past the end: from 126 the third patch has no slot.
        std::vector<int> filled;
    };
    const Case cases[] = {
        { "three patches on slot 127 fill 127 and 128", 126, -1, false, { 126, 127 } },
        { "an assigned slot among the targets asks", 0, 2, true, { 0, 1, 2 } },
        { "an assigned slot beyond the targets does not ask", 0, 3, false, { 0, 1, 2 } },
        { "slots past 128 are never asked about", 125, 124, false, { 125, 126, 127 } },
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.what);
        // Each case starts from empty slots, so the assignment below raises no question of its
        // own.
        list->clearAllSlots();
        if (test.assignedBefore >= 0)
            list->assignToSlot (patches ({ "First Light" }), test.assignedBefore);

        list->assignToMultipleSlots (patches ({ "Round Bass", "Glass Pluck", "First Light" }), test.firstSlot);
        // One alert stands for the whole drop of three patches.
        EXPECT_EQ (openAlerts(), test.asks ? 1 : 0);
        if (test.asks)
            answer (*alerts, "OK");

        const char* expected[] = { "Round Bass", "Glass Pluck", "First Light" };
        for (size_t k = 0; k < test.filled.size(); ++k)
            EXPECT_EQ (nameIn (test.filled[k]), expected[k]) << "slot index " << test.filled[k];
        EXPECT_EQ (list->slots.getNumChildren(), 128);
        // Leaves no alert open, since the next case counts from 0.
        tessel::test::browser::dismissAll (*alerts);
    }
}

TEST_F (ProgramChangeSlots, AMultipleDropClearsThePatchListsMarks)
{
    std::shared_ptr<juce::ValueTree> gui = std::make_shared<juce::ValueTree> ("GUIProperties");
    PatchLibrary_PatchList patchList (gui, &processor->patchManager, processor->patchManager.library.get(), {});
    for (const auto& entry : processor->patchManager.library->getLibraryTree())
        patchList.addPatchItem (entry, -1);
    patchList.setProgramChangeMode (true);
    patchList.markRowForClick (0, {});
    // A click on row 0 and a shift-click on row 2 mark the range, rows 0 to 2.
    patchList.markRowForClick (2, juce::ModifierKeys::shiftModifier);
    // Without marks to begin with, the zero expected after the drop would prove nothing.
    ASSERT_EQ (patchList.getNumMultiDragItems(), 3);

    auto drop = patches ({ "Round Bass", "Glass Pluck", "First Light" });
    // The drop names the list it came from, which is how the slots can clear that list's marks.
    drop.sourceList = &patchList;
    // Only two of the three patches find a slot from 126 on, yet all three marks are cleared.
    list->assignToMultipleSlots (drop, 126);
    EXPECT_EQ (patchList.getNumMultiDragItems(), 0);
    EXPECT_EQ (nameIn (127), "Glass Pluck");
}

TEST_F (ProgramChangeSlots, MovingAndClearingKeepEverySlotInItsPlace)
{
    list->assignToSlot (patches ({ "Round Bass" }), 4);
    list->assignToSlot (patches ({ "Glass Pluck" }), 10);

    // Slot 5 onto slot 9.
    list->reorderSlots (slotMove (4), 8);
    EXPECT_EQ (nameIn (8), "Round Bass");
    EXPECT_EQ (pathIn (8), factory.getChildFile ("Round Bass.xml").getFullPathName());
    // An unassigned slot holds the name "Empty" and an empty path.
    EXPECT_EQ (nameIn (4), "Empty");
    EXPECT_EQ (pathIn (4), "");

    // Onto itself: nothing, no question. Onto an assigned slot: asked.
    list->reorderSlots (slotMove (8), 8);
    EXPECT_EQ (nameIn (8), "Round Bass");
    EXPECT_EQ (openAlerts(), 0);
    // Slot index 10 holds "Glass Pluck". After the OK it is overwritten, not swapped: the source
    // slot ends up empty.
    list->reorderSlots (slotMove (8), 10);
    answer (*alerts, "OK");
    EXPECT_EQ (nameIn (10), "Round Bass");
    EXPECT_EQ (nameIn (8), "Empty");

    list->clearSlot (10);
    EXPECT_EQ (nameIn (10), "Empty");
    EXPECT_EQ (pathIn (10), "");

    // Moves and clears change what the nodes hold, not their order: index 0 stays Slot1 and index
    // 127 stays Slot128.
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ (list->slots.getChild (i).getType().toString(), "Slot" + juce::String (i + 1));
}

TEST_F (ProgramChangeSlots, AProgramChangeFromMidiLoadsTheSlotsPatch)
{
    list->assignToSlot (patches ({ "Glass Pluck" }), 0);
    list->assignToSlot (patches ({ "Round Bass" }), 9);
    // Compared at the end, to show that the processor did not start with "Round Bass".
    const auto before = processor->patchManager.getCurrentPatchName();

    // Program numbers are zero-based in JUCE, so program 0 picks slot index 0.
    sendProgramChange (1, 0);
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return processor->patchManager.getCurrentPatchName() == "Glass Pluck"; }));

    // Channel 16 works as channel 1 did above: both ends of the channel range load a patch.
    sendProgramChange (16, 9);
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return processor->patchManager.getCurrentPatchName() == "Round Bass"; }));

    // A cleared slot loads nothing.
    list->clearSlot (0);
    sendProgramChange (1, 0);
    // Nothing signals that no load happened, so the test waits a fixed time before it looks.
    tessel::test::pumpFor (100);
    EXPECT_EQ (processor->patchManager.getCurrentPatchName(), "Round Bass");
    EXPECT_NE (before, "Round Bass");
}

TEST_F (ProgramChangeSlots, SlotsEditedWhileTheAudioThreadReadsThem)
{
    const auto drop = patches ({ "Round Bass", "Glass Pluck", "First Light" });
    tessel::test::AudioBlockThread audio ([this] (juce::MidiBuffer& midi, int i) {
        juce::AudioBuffer<float> buffer (2, 64);
        // 7 and 128 share no factor, so 128 consecutive values of i request every program once.
        midi.addEvent (juce::MidiMessage::programChange (1, (i * 7) % 128), 0);
        processor->processBlock (buffer, midi);
    });

    // Runs on until both 60 rounds and 200 blocks are done, so a slow audio thread still overlaps
    // with the edits.
    for (int round = 0; round < 60 || audio.blocks() < 200; ++round)
    {
        // The start moves by 5 each round and wraps: round 51 gives 255 % 128 = 127, where only
        // the first patch has a slot.
        list->assignToMultipleSlots (drop, (round * 5) % 128);
        // Questions raised by assigned targets are closed unanswered; otherwise they would pile up
        // over the rounds.
        tessel::test::browser::dismissAll (*alerts);
        if (round % 3 == 0)
            list->clearAllSlots();
        else
            list->reorderSlots (slotMove ((round * 5) % 128), (round * 11) % 128);
        tessel::test::browser::dismissAll (*alerts);
        tessel::test::pumpFor (1);
    }
    // The audio thread ends first, then the pump below handles what it had still posted.
    audio.stop();
    tessel::test::pumpFor (50);
    EXPECT_EQ (list->slots.getNumChildren(), 128);
}
}
