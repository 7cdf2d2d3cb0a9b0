// The program-change pass on its own: what the audio thread reads, that it allocates
// nothing, and that slot changes on the message thread reach it. Run under
// ThreadSanitizer, the stress case checks the hand-off between the two threads.

#include "patches/manager/ProgramChangeProcessor.h"
#include "patches/patchfile/BrowserState.h"
#include "patches/patchfile/PatchIds.h"
#include "tests/support/AudioBlockThread.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>

namespace ids = tessel::upb::ids;

namespace
{
std::shared_ptr<juce::ValueTree> browserState()
{
    return std::make_shared<juce::ValueTree> (tessel::upb::createDefaultBrowserStateTree (juce::File ("/user")));
}

// The program is the zero-based child index, so 0 edits Slot1 and 127 edits Slot128.
void assign (juce::ValueTree& state, int program, const juce::String& path)
{
    // A ValueTree is a handle on shared data, so setting properties on this local changes the
    // caller's tree and notifies its listeners.
    auto slot = state.getChildWithName (ids::progChangeSlots).getChild (program);
    slot.setProperty (ids::path, path, nullptr);
    // An empty path stores the name "Empty", which marks the slot as unassigned; "/p/First.xml"
    // stores "First".
    slot.setProperty (ids::assignedPatch, path.isEmpty() ? "Empty" : juce::File (path).getFileNameWithoutExtension(), nullptr);
}

juce::MidiBuffer programChanges (std::initializer_list<std::pair<int, int>> channelAndProgram)
{
    juce::MidiBuffer midi;
    int time = 0;
    // Rising sample positions keep the events in list order, which the test of the last change
    // relies on.
    for (const auto& [channel, program] : channelAndProgram)
        midi.addEvent (juce::MidiMessage::programChange (channel, program), time++);
    return midi;
}
}

TEST (ProgramChange, TheMaskFollowsTheSlotsAndTheLastChangeDecides)
{
    auto state = browserState();
    tessel::upb::ProgramChangeProcessor processor (state);
    juce::StringArray loads;
    processor.loadCallback = [&loads] (const juce::String& path) { loads.add (path); };

    assign (*state, 0, "/p/First.xml");
    assign (*state, 127, "/p/Last.xml");
    EXPECT_TRUE (processor.isAssigned (0));
    EXPECT_TRUE (processor.isAssigned (127));
    EXPECT_FALSE (processor.isAssigned (1));

    // Replacing the whole slot list (as a settings merge does) is followed too.
    auto slots = state->getChildWithName (ids::progChangeSlots);
    // The copy is detached from the state, so the edit below reaches the processor only once the
    // copy is added as a child.
    auto replacement = slots.createCopy();
    // Only the name changes. The slot still holds the path "/p/First.xml", so the check below
    // shows that the name alone decides whether a slot counts as assigned.
    replacement.getChild (0).setProperty (ids::assignedPatch, "Empty", nullptr);
    state->removeChild (slots, nullptr);
    state->addChild (replacement, 0, nullptr);
    EXPECT_FALSE (processor.isAssigned (0));
    EXPECT_TRUE (processor.isAssigned (127));
    // Both programs of the block must be assigned, otherwise a load of Last.xml would not prove
    // that the later event won over the earlier one.
    assign (*state, 0, "/p/First.xml");

    // The last program change of a block decides; the events stay for the passes after.
    auto midi = programChanges ({ { 1, 0 }, { 16, 127 } });
    processor.processMidi (midi);
    EXPECT_EQ (midi.getNumEvents(), 2);
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return loads.size() == 1; }));
    EXPECT_EQ (loads[0], "/p/Last.xml");
    // Program 127 selects the child at index 127, whose type name counts from one.
    EXPECT_EQ (processor.currentSlot.getType().toString(), "Slot128");
}

TEST (ProgramChange, TheAudioPassAllocatesNothing)
{
    auto state = browserState();
    tessel::upb::ProgramChangeProcessor processor (state);
    assign (*state, 3, "/p/Three.xml");

    // An unassigned program between two assigned ones, plus a note, takes the pass through its
    // different cases in one block.
    auto midi = programChanges ({ { 1, 3 }, { 2, 4 }, { 3, 3 } });
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 5);
    processor.processMidi (midi);   // first use outside the count

    for (int block = 0; block < 4; ++block)
    {
        const tessel::test::AllocationCounter allocations;
        processor.processMidi (midi);
        EXPECT_EQ (allocations.count(), 0) << block;
    }
}

TEST (ProgramChange, SlotsReassignedWhileBlocksRun)
{
    auto state = browserState();
    tessel::upb::ProgramChangeProcessor processor (state);
    std::atomic<int> loads { 0 };
    processor.loadCallback = [&loads] (const juce::String&) { loads.fetch_add (1); };

    tessel::test::AudioBlockThread audio ([&] (juce::MidiBuffer& midi, int i)
    {
        // Channels run from 1 to 16 and programs from 0 to 127: block 130 sends program 2 on
        // channel 3.
        midi.addEvent (juce::MidiMessage::programChange (1 + i % 16, i % 128), 0);
        processor.processMidi (midi);
    });

    // Both minimums must be met: 300 rounds touch each position at least twice, and 1000 blocks
    // keep a slow audio thread from ending up barely tested.
    for (int round = 0; round < 300 || audio.blocks() < 1000; ++round)
    {
        assign (*state, round % 128, round % 3 == 0 ? juce::String() : "/p/Patch" + juce::String (round) + ".xml");
        // Moving the first slot to the end shifts the others down by one, so assignments change
        // place without a property being set.
        if (round % 50 == 0)
            state->getChildWithName (ids::progChangeSlots).moveChild (0, 127, nullptr);
        tessel::test::pumpFor (1);
    }

    // Once no more blocks run, the last pumping delivers loads still waiting. Their number depends
    // on timing, so only "more than none" is checked.
    audio.stop();
    tessel::test::pumpFor (30);
    EXPECT_GT (loads.load(), 0);
}
