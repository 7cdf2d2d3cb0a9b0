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

#include "tests/processor/plugin/ProcessorTestSupport.h"

#include "patches/patchfile/PatchIds.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using tessel::test::createProcessor;
using tessel::test::setPlainValue;

namespace ids = tessel::upb::ids;

namespace
{
constexpr double rate = 48000.0;
constexpr long noteAt = 24000;   // samples: half a second in

// One sound with a long reverb and a fed-back echo, saved under two names.
struct WetPatches
{
    juce::File a, b;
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

    for (auto* name : { "Wet A", "Wet B" })
    {
        const juce::ValueTree form (ids::metadata, { { ids::name, name }, { ids::collection, "User" } });
        EXPECT_TRUE (processor->patchManager.savePatch (form, folder.getFullPathName(), false));
    }
    return { folder.getChildFile ("Wet A.xml"), folder.getChildFile ("Wet B.xml") };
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

        // Program change 0 chooses the second file.
        auto slot = processor->patchManager.browserState->getChildWithName (ids::progChangeSlots).getChild (0);
        slot.setProperty (ids::path, patch.getSiblingFile ("Wet B.xml").getFullPathName(), nullptr);
        slot.setProperty (ids::assignedPatch, "Wet B", nullptr);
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
    const auto ringing = [&] (Host& host)
    {
        for (int key : { 48, 55, 64 })
            host.block (message (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100)));
        host.playUntil (static_cast<long> (0.2 * rate));
        host.block (message (juce::MidiMessage::allNotesOff (1)));
    };

    Host kept (patches.a, 256);
    ringing (kept);
    const double tail = kept.energy (tailFrom, tailTo);

    Host changed (patches.a, 256);
    ringing (changed);
    const int tick = changed.playUntil (noteAt);
    changed.block (message (juce::MidiMessage::programChange (1, 0), tick));
    changed.waitForLoad ("Wet B");

    // What is left is the few samples the decimator still held.
    EXPECT_LT (changed.energy (tailFrom, tailTo), 1e-5 * tail);
}
