// A note that starts together with a patch change keeps its reverb and echo, through the
// processor as a host plays it: blocks on an audio thread of their own, and what the
// message thread does (the load a program change asks for) between blocks.
//
// What such a note keeps: the program change and the note share a tick, so the note is
// the first sound of the new patch and nothing it plays may be cleared. The load itself
// can only follow on the message thread after the note's block, and a patch change ends
// the notes that are held (the keyboard's rule), so the note lasts to the end of its
// block; the same note with no change is played for as long. The reset after a patch
// change is for the old patch's tail, and that still goes.
//
// Only a load that happens clears: a program change that loads nothing (the current
// patch's slot, a slot whose file was deleted) leaves the tail whole, and the next load,
// whatever starts it, still clears.

#include "tests/processor/plugin/ProcessorTestSupport.h"

#include "patches/patchfile/PatchIds.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

using tessel::test::createProcessor;
using tessel::test::setPlainValue;

namespace ids = tessel::upb::ids;

namespace
{
constexpr double rate = 48000.0;
constexpr long noteAt = 24000;   // samples: half a second in

// One sound with a long reverb and a fed-back echo, saved under three names.
struct WetPatches
{
    juce::File a, b, c;
};

WetPatches writeWetPatches()
{
    const auto folder = tessel::platform::productDocumentsFolder().getChildFile ("User Patches");
    folder.createDirectory();

    auto processor = createProcessor();
    const std::pair<const char*, float> sound[] = {
        { "AmpAttack", 1.0f }, { "AmpRelease", 5.0f }, { "ChorusLevel", 0.0f },
        { "DelayState", 1.0f }, { "DelayLengthLeft", 230.0f }, { "DelayLengthRight", 310.0f },
        { "DelayFeedbackLeft", 45.0f }, { "DelayFeedbackRight", 45.0f }, { "DelayMixLeft", 35.0f }, { "DelayMixRight", 35.0f },
        { "ReverbState", 1.0f }, { "ReverbSize", 1.2f }, { "ReverbDecay", 0.85f }, { "ReverbMix", 0.5f },
    };
    for (const auto& [id, value] : sound)
        setPlainValue (*processor, id, value);

    for (auto* name : { "Wet A", "Wet B", "Wet C" })
    {
        const juce::ValueTree form (ids::metadata, { { ids::name, name }, { ids::collection, "User" } });
        EXPECT_TRUE (processor->patchManager.savePatch (form, folder.getFullPathName(), false));
    }
    return { folder.getChildFile ("Wet A.xml"), folder.getChildFile ("Wet B.xml"), folder.getChildFile ("Wet C.xml") };
}

juce::MidiBuffer message (const juce::MidiMessage& m, int time = 0)
{
    juce::MidiBuffer midi;
    midi.addEvent (m, time);
    return midi;
}

// One instance as a host plays it: every block on a thread that is not the message thread.
struct Host
{
    Host (const juce::File& patch, int blockSize) : n (blockSize)
    {
        processor = createProcessor();
        processor->patchManager.refreshLibrary (nullptr);   // the patches saved since the library was built
        processor->patchManager.loadPatch (patch);
        processor->prepareToPlay (rate, n);

        // Program change 1 chooses the file that plays, program change 0 the second file.
        // Slot 0 comes last, so nothing but its own path's arrival makes it one that loads.
        assign (1, patch);
        assign (0, patch.getSiblingFile ("Wet B.xml"));
    }

    // As the browser assigns a slot: the name first, then the path.
    void assign (int program, const juce::File& patch)
    {
        auto slot = processor->patchManager.browserState->getChildWithName (ids::progChangeSlots).getChild (program);
        slot.setProperty (ids::assignedPatch, patch.getFileNameWithoutExtension(), nullptr);
        slot.setProperty (ids::path, patch.getFullPathName(), nullptr);
    }

    void block (juce::MidiBuffer midi = {})
    {
        std::thread audio ([&]
        {
            juce::AudioBuffer<float> buffer (2, n);
            buffer.clear();
            processor->processBlock (buffer, midi);
            left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            right.insert (right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
        });
        audio.join();
    }

    long played() const { return static_cast<long> (left.size()); }

    // Blocks up to the one that holds sample `time`; returns its position in that block.
    int playUntil (long time)
    {
        while (played() + n <= time)
            block();
        return static_cast<int> (time - played());
    }

    // The message thread loads what the block's program change chose.
    void waitForLoad (const char* name)
    {
        EXPECT_TRUE (tessel::test::pumpUntil ([&] { return processor->patchManager.getCurrentPatchName() == name; }));
    }

    // The message thread has handled a program change to the slot (whether it loaded or not).
    void waitForHandling (int program)
    {
        const auto slot = processor->patchManager.browserState->getChildWithName (ids::progChangeSlots).getChild (program);
        EXPECT_TRUE (tessel::test::pumpUntil ([&] { return processor->patchManager.programChange.currentSlot == slot; }));
    }

    // Key `key` from its block's `tick` to the end of that block.
    void shortNote (int key, int tick, juce::MidiBuffer with, const char* loads = nullptr)
    {
        with.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), tick);
        block (with);
        if (loads != nullptr)
            waitForLoad (loads);
        block (message (juce::MidiMessage::noteOff (1, key, (juce::uint8) 64)));
    }

    // Signal energy of both channels from `from` on, to `until` (played on as needed).
    double energy (long from, long until)
    {
        playUntil (until + n);
        double sum = 0.0;
        for (auto i = static_cast<size_t> (from); i < static_cast<size_t> (until); ++i)
            sum += static_cast<double> (left[i]) * left[i] + static_cast<double> (right[i]) * right[i];
        return sum;
    }

    int n;
    std::unique_ptr<Zentrova3AudioProcessor> processor;
    std::vector<float> left, right;
};

// From after the note's release to the end of the reverb and echo tail we compare.
constexpr long tailFrom = noteAt + 4800;
constexpr long tailTo = noteAt + 72000;

// A chord held for a fifth of a second from the start; `during` runs while it is held.
void ringChord (Host& host, const std::function<void()>& during = {})
{
    for (int key : { 48, 55, 64 })
        host.block (message (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100)));
    if (during)
        during();
    host.playUntil (static_cast<long> (0.2 * rate));
    host.block (message (juce::MidiMessage::allNotesOff (1)));
}
}

TEST (PatchChangeTail, ANoteOnTheTickOfAProgramChangeKeepsItsReverbAndEcho)
{
    tessel::test::isolateHome();
    const auto patches = writeWetPatches();

    // The tick starts a block, or lies inside one off the engine's 32-sample grid.
    for (const auto& [blockSize, tickOffset] : { std::pair { 64, 37 }, std::pair { 256, 0 }, std::pair { 1024, 517 } })
    {
        SCOPED_TRACE (blockSize);
        const long tick = noteAt + tickOffset;

        Host plain (patches.b, blockSize);
        plain.shortNote (60, plain.playUntil (tick), {});
        const double expected = plain.energy (tailFrom, tailTo);
        ASSERT_GT (expected, 0.0);

        // The program change before the note on the same tick.
        Host changed (patches.a, blockSize);
        const int t = changed.playUntil (tick);
        changed.shortNote (60, t, message (juce::MidiMessage::programChange (1, 0), t), "Wet B");
        EXPECT_NEAR (changed.energy (tailFrom, tailTo) / expected, 1.0, 0.02);
    }
}

TEST (PatchChangeTail, ANoteRightAfterAPatchLoadKeepsItsReverbAndEcho)
{
    tessel::test::isolateHome();
    const auto patches = writeWetPatches();

    Host plain (patches.b, 256);
    plain.shortNote (60, plain.playUntil (noteAt), {});

    // The patch is loaded on the message thread just before the note's block.
    Host loaded (patches.a, 256);
    const int tick = loaded.playUntil (noteAt);
    loaded.processor->patchManager.loadPatch (patches.b);
    loaded.shortNote (60, tick, {});

    EXPECT_NEAR (loaded.energy (tailFrom, tailTo) / plain.energy (tailFrom, tailTo), 1.0, 0.02);
}

TEST (PatchChangeTail, AProgramChangeStillClearsTheOldPatchsTail)
{
    tessel::test::isolateHome();
    const auto patches = writeWetPatches();

    // A chord of the old patch rings when the program change comes.
    Host kept (patches.a, 256);
    ringChord (kept);
    const double tail = kept.energy (tailFrom, tailTo);

    Host changed (patches.a, 256);
    ringChord (changed);
    const int tick = changed.playUntil (noteAt);
    changed.block (message (juce::MidiMessage::programChange (1, 0), tick));
    changed.waitForLoad ("Wet B");

    // What is left is the few samples the decimator still held.
    EXPECT_LT (changed.energy (tailFrom, tailTo), 1e-5 * tail);
}

// A program change that loads nothing leaves the chord's echo and reverb ringing as if it
// had not come: a host that sends the program of the patch that plays (at every loop
// start, say), or a block whose last program change names an empty slot.
TEST (PatchChangeTail, AProgramChangeThatLoadsNothingLeavesTheTailWhole)
{
    tessel::test::isolateHome();
    const auto patches = writeWetPatches();

    struct Case
    {
        const char* what;
        int blockSize;
        std::vector<int> programs;   // sent on the same tick, in order
    };
    const Case cases[] = {
        { "the current patch", 64, { 1 } },
        { "the current patch", 256, { 1 } },
        { "the current patch", 1024, { 1 } },
        { "another patch, then an empty slot", 256, { 0, 5 } },
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (juce::String (test.what) + ", blocks of " + juce::String (test.blockSize));
        Host kept (patches.a, test.blockSize);
        ringChord (kept);
        const double tail = kept.energy (tailFrom, tailTo);
        ASSERT_GT (tail, 0.0);

        Host changed (patches.a, test.blockSize);
        ringChord (changed);
        const int tick = changed.playUntil (noteAt);
        juce::MidiBuffer midi;
        for (int program : test.programs)
            midi.addEvent (juce::MidiMessage::programChange (1, program), tick);
        changed.block (midi);
        changed.waitForHandling (test.programs.back());
        EXPECT_EQ (changed.processor->patchManager.getCurrentPatchName(), "Wet A");

        EXPECT_NEAR (changed.energy (tailFrom, tailTo) / tail, 1.0, 0.02);
    }
}

// The slot's file was deleted: its program change loads nothing, and the next load, of
// another patch or of a new one where the deleted file was, still clears the old echo. The
// chord is held across the program change, so the echo has something of the old patch to
// carry after it.
TEST (PatchChangeTail, AProgramChangeToADeletedPatchClearsNothingAndTheNextLoadStillClears)
{
    tessel::test::isolateHome();
    const auto patches = writeWetPatches();
    const auto spare = tessel::test::isolatedRoot().getChildFile ("Wet B kept.xml");
    ASSERT_TRUE (patches.b.copyFileTo (spare));

    constexpr long changeAt = static_cast<long> (0.1 * rate);   // while the chord is held
    constexpr long loadAt = noteAt;
    constexpr long ringFrom = static_cast<long> (0.2 * rate) + 4800, ringTo = loadAt;

    Host kept (patches.a, 256);
    ringChord (kept);
    const double ringing = kept.energy (ringFrom, ringTo);
    const double tail = kept.energy (tailFrom, tailTo);

    struct Case
    {
        const char* what;
        bool inTheBrowser;   // else by another program, which this one hears of only later
        bool fileReturns;    // and the browser then loads it, else another patch
    };
    const Case cases[] = {
        { "deleted in the browser, then another patch", true, false },
        { "deleted in the browser, then a new patch where it was", true, true },
        { "deleted by another program, then put back", false, true },
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.what);
        ASSERT_TRUE (patches.b.existsAsFile() || spare.copyFileTo (patches.b));

        Host changed (patches.a, 256);
        auto& manager = changed.processor->patchManager;
        if (test.inTheBrowser)
        {
            ASSERT_TRUE (manager.library->removePatchEntry (patches.b.getFullPathName(), true, true));   // "Delete Patch"
        }
        else
        {
            ASSERT_TRUE (patches.b.deleteFile());
        }

        ringChord (changed, [&]
        {
            const int tick = changed.playUntil (changeAt);
            changed.block (message (juce::MidiMessage::programChange (1, 0), tick));
            changed.waitForHandling (0);
        });
        EXPECT_EQ (manager.getCurrentPatchName(), "Wet A");
        if (test.inTheBrowser)
        {
            EXPECT_NEAR (changed.energy (ringFrom, ringTo) / ringing, 1.0, 0.02);
        }

        changed.playUntil (loadAt);
        if (test.fileReturns)
        {
            ASSERT_TRUE (spare.copyFileTo (patches.b));
            manager.refreshLibrary (nullptr);
        }
        const auto next = test.fileReturns ? patches.b : patches.c;
        manager.selectInLibrary (next.getFullPathName());   // as a click in the browser's list
        ASSERT_EQ (manager.getCurrentPatchPath(), next.getFullPathName());

        EXPECT_LT (changed.energy (tailFrom, tailTo), 1e-5 * tail);
    }
}
