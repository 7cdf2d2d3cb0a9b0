// A host's program changes, through the framework's VST3 host code into the built plug-in:
// MIDI program changes, and the program list a host shows (the slots). One that loads
// nothing (it names the patch that plays, or a slot whose patch file was deleted) leaves
// the echo and the reverb ringing as if it had not come; the next patch that does load
// still clears them. A project reopened keeps the sound it was saved with, whatever
// program the host restores.

#include "patches/patchfile/PatchIds.h"
#include "platform/Folders.h"
#include "processor/plugin/Zentrova3AudioProcessor.h"
#include "tests/plugin/ProgramSlots.h"
#include "tests/support/FactoryData.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/plugin/SoundRecords.h"

// Last: the X11 headers define macros that other headers must not see.
#include "tests/plugin/Vst3HostSupport.h"

using tessel::test::currentPatchName;

namespace ids = tessel::upb::ids;

namespace
{
constexpr double rate = 48000.0;
const juce::String echoPatch { "Echo Pluck" };
const juce::String secondPatch { "Acid Coil" };
const juce::String lastPatch { "Aurora" };

// The timeline every instance plays, in samples: a chord held from chordOn to chordOff,
// and the echo and reverb tail after it.
constexpr long chordOn = 4800, chordOff = 14400;
constexpr long tailFrom = 28800, tailTo = 96000;
const int chordKeys[] = { 48, 55, 64 };

juce::MidiBuffer message (const juce::MidiMessage& m, int time)
{
    juce::MidiBuffer midi;
    midi.addEvent (m, time);
    return midi;
}

// One instance of the bundle as a host plays it, prepared for a block size, every block on
// a thread that is not the message thread.
struct Played
{
    Played (juce::VST3PluginFormat& format, const juce::PluginDescription& description, int blockSize) : n (blockSize)
    {
        juce::String error;
        instance = format.createInstanceFromDescription (description, rate, n, error);
        if (instance == nullptr)
        {
            ADD_FAILURE() << error;
            return;
        }
        instance->enableAllBuses();
        instance->setPlayConfigDetails (0, 2, rate, n);
        instance->prepareToPlay (rate, n);
    }

    ~Played()
    {
        if (instance != nullptr)
            instance->releaseResources();
    }

    void block (juce::MidiBuffer midi = {})
    {
        std::thread audio ([&]
        {
            juce::AudioBuffer<float> buffer (2, n);
            buffer.clear();
            instance->processBlock (buffer, midi);
            left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            right.insert (right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
        });
        audio.join();
    }

    long played() const { return static_cast<long> (left.size()); }

    void playUntil (long time)
    {
        while (played() + n <= time)
            block();
    }

    // The message at sample `time` (played up to its block first).
    void send (const juce::MidiMessage& m, long time)
    {
        playUntil (time);
        block (message (m, static_cast<int> (time - played())));
    }

    // The first program: the slot the musician gave the echo patch. It loads on the message
    // thread after the block.
    bool startOnTheEchoPatch()
    {
        send (juce::MidiMessage::programChange (1, 0), 0);
        return tessel::test::pumpUntil ([&] { return currentPatchName (*instance) == echoPatch; });
    }

    // The chord; `whileHeld` runs after the chord's first block.
    void playChord (const std::function<void()>& whileHeld = {})
    {
        juce::MidiBuffer on;
        for (int key : chordKeys)
            on.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);
        playUntil (chordOn);
        block (on);
        if (whileHeld)
            whileHeld();

        juce::MidiBuffer off;
        for (int key : chordKeys)
            off.addEvent (juce::MidiMessage::noteOff (1, key, (juce::uint8) 64), 0);
        playUntil (chordOff);
        block (off);
    }

    // Signal energy of both channels from `from` to `until` (played on as needed).
    double energy (long from, long until)
    {
        playUntil (until + n);
        double sum = 0.0;
        for (auto i = static_cast<size_t> (from); i < static_cast<size_t> (until); ++i)
            sum += static_cast<double> (left[i]) * left[i] + static_cast<double> (right[i]) * right[i];
        return sum;
    }

    int n;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::vector<float> left, right;
};

// The parameters whose values two instances' saved states hold apart, with both values.
juce::String valuesApart (Played& a, Played& b)
{
    juce::MemoryBlock savedA, savedB;
    a.instance->getStateInformation (savedA);
    b.instance->getStateInformation (savedB);
    const auto stateA = tessel::test::instrumentStateInHostState (savedA), stateB = tessel::test::instrumentStateInHostState (savedB);
    const auto* valuesA = stateA != nullptr ? stateA->getChildByName (ids::parameterData) : nullptr;
    const auto* valuesB = stateB != nullptr ? stateB->getChildByName (ids::parameterData) : nullptr;
    if (valuesA == nullptr || valuesB == nullptr)
        return "(no state)";

    juce::StringArray apart;
    for (const auto* value : valuesA->getChildIterator())
    {
        const auto id = value->getStringAttribute (ids::id.toString());
        const auto* other = valuesB->getChildByAttribute (ids::id.toString(), id);
        const auto first = value->getStringAttribute (ids::value.toString());
        const auto second = other != nullptr ? other->getStringAttribute (ids::value.toString()) : juce::String ("none");
        if (first != second)
            apart.add (id + " " + first + " / " + second);
    }
    return apart.isEmpty() ? juce::String ("none") : apart.joinIntoString (", ");
}

// Where two instances that played the same notes part: the first block whose output
// differs audibly (more than the engine's noise floor), and from the block of `fromSample` on, the first where what their sound
// depends on differs, as their sound records tell (blocks counted from 1).
std::string whereTheyPart (Played& a, const char* nameA, Played& b, const char* nameB, long fromSample)
{
    std::ostringstream out;
    const auto blocks = std::min (a.played(), b.played()) / a.n;
    for (long k = 0; k < blocks; ++k)
    {
        const auto from = static_cast<std::size_t> (k * a.n), to = from + static_cast<std::size_t> (a.n);
        const auto near = [] (float x, float y) { return std::abs (x - y) <= 1e-6f; };
        if (! std::equal (a.left.begin() + from, a.left.begin() + to, b.left.begin() + from, near)
            || ! std::equal (a.right.begin() + from, a.right.begin() + to, b.right.begin() + from, near))
        {
            out << "\nthe first block whose output differs: " << k + 1 << " (samples " << from << " on)\n";
            break;
        }
    }

    const auto* recordA = tessel::test::soundRecordOf (*a.instance);
    const auto* recordB = tessel::test::soundRecordOf (*b.instance);
    if (recordA == nullptr || recordB == nullptr)
        return out.str() + "(no sound record)";
    const auto parting = tessel::test::whereSoundRecordsPart (*recordA, *recordB, nameA, nameB, static_cast<std::uint32_t> (fromSample / a.n + 1));
    return out.str() + (parting.empty() ? std::string ("their sound records do not part") : parting);
}

class Vst3HostProgramChange : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every instance keeps its sound record, which a failure message reads.
        ::setenv (tessel::SoundRecord::switchVariable, "1", 1);
        tessel::test::isolateHome();
        const auto factory = tessel::test::installFactoryPatches();

        // What an earlier session left in the settings: in the browser, program 0 was given
        // the echo patch, program 1 a patch of the user's, which was deleted since,
        // program 2 another factory patch, and the last program a third one.
        {
            auto session = std::make_unique<Zentrova3AudioProcessor>();
            auto& manager = session->patchManager;
            const auto folder = tessel::platform::productDocumentsFolder().getChildFile ("User Patches");
            const juce::ValueTree form (ids::metadata, { { ids::name, "Gone" }, { ids::collection, "User" } });
            ASSERT_TRUE (manager.savePatch (form, folder.getFullPathName(), false));
            gone = folder.getChildFile ("Gone.xml");

            tessel::test::assignProgramSlots (*manager.browserState, { { 0, factory.getChildFile (echoPatch + ".xml") }, { 1, gone },
                                                                     { 2, factory.getChildFile (secondPatch + ".xml") },
                                                                     { 127, factory.getChildFile (lastPatch + ".xml") } });
            ASSERT_TRUE (manager.library->removePatchEntry (gone.getFullPathName(), true, true));   // "Delete Patch"
        }   // the settings, slots included, are written as the session closes
        ASSERT_FALSE (gone.exists());

        const juce::File bundle (ZEN_VST3_BUNDLE);
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle.getFullPathName());
        ASSERT_EQ (found.size(), 1) << bundle.getFullPathName();
        description = *found[0];
    }

    void TearDown() override { ::unsetenv (tessel::SoundRecord::switchVariable); }

    juce::File gone;
    juce::VST3PluginFormat format;
    juce::PluginDescription description;
};
}

// A host that sends the program of the patch that plays (at every loop or clip start, say).
TEST_F (Vst3HostProgramChange, AProgramChangeNamingThePatchThatPlaysLeavesTheTailWhole)
{
    constexpr long changeAt = tailFrom - 2400;

    for (int blockSize : { 64, 256, 1024 })
    {
        SCOPED_TRACE (blockSize);
        Played kept (format, description, blockSize), changed (format, description, blockSize);
        ASSERT_TRUE (kept.instance != nullptr && changed.instance != nullptr);
        for (auto* host : { &kept, &changed })
        {
            ASSERT_TRUE (host->startOnTheEchoPatch()) << "program 0 did not load the echo patch";
            host->playChord();
        }

        changed.send (juce::MidiMessage::programChange (1, 0), changeAt);
        // The message thread hears of it: there is nothing to load, so nothing to wait for.
        tessel::test::pumpFor (100);
        EXPECT_EQ (currentPatchName (*changed.instance), echoPatch);

        const double tail = kept.energy (tailFrom, tailTo);
        ASSERT_GT (tail, 0.0);
        EXPECT_NEAR (changed.energy (tailFrom, tailTo) / tail, 1.0, 0.02)
            << "the two instances play the echo patch with these values apart: " << valuesApart (kept, changed)
            << whereTheyPart (kept, "kept", changed, "changed", chordOn);
    }
}

// A host that saves its project while it plays may save just after a program change, before
// the plug-in's message thread has loaded the patch: the save loads it, on the host's
// thread. The note on the change's tick keeps its echo and reverb all the same, as when the
// message thread loads (a reset after the load would take them).
TEST_F (Vst3HostProgramChange, TheNoteOnAProgramChangesTickKeepsItsTailWhenAHostsSaveLoadsThePatch)
{
    using tessel::test::patchChangesTold;

    for (int blockSize : { 64, 256, 1024 })
    {
        SCOPED_TRACE (blockSize);
        Played waited (format, description, blockSize), saved (format, description, blockSize);
        ASSERT_TRUE (waited.instance != nullptr && saved.instance != nullptr);

        for (auto* host : { &waited, &saved })
        {
            ASSERT_TRUE (host->startOnTheEchoPatch()) << "program 0 did not load the echo patch";
            host->playUntil (chordOn);
        }
        juce::MidiBuffer changeWithNote;
        const auto tick = static_cast<int> (chordOn - waited.played());
        changeWithNote.addEvent (juce::MidiMessage::programChange (1, 2), tick);
        changeWithNote.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), tick);

        // The plug-in's message thread loads the patch, and tells the listeners.
        const auto* record = tessel::test::soundRecordOf (*waited.instance);
        ASSERT_NE (record, nullptr);
        const auto toldBefore = patchChangesTold (*record).size();
        waited.block (changeWithNote);
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return patchChangesTold (*record).size() > toldBefore; }));

        // The host saves at once: the patch is loaded now, unless that thread was quicker.
        saved.block (changeWithNote);
        juce::MemoryBlock project;
        saved.instance->getStateInformation (project);

        for (auto* host : { &waited, &saved })
        {
            host->send (juce::MidiMessage::noteOff (1, 60, (juce::uint8) 64), chordOff);
            EXPECT_EQ (currentPatchName (*host->instance), secondPatch);
        }
        const double tail = waited.energy (tailFrom, tailTo);
        ASSERT_GT (tail, 0.0);
        const auto* savedRecord = tessel::test::soundRecordOf (*saved.instance);
        ASSERT_NE (savedRecord, nullptr);
        EXPECT_NEAR (saved.energy (tailFrom, tailTo) / tail, 1.0, 0.02)
            << "the save's load was told on the " << (patchChangesTold (*savedRecord).back() == tessel::SoundRecord::OtherThread ? "host's" : "message")
            << " thread" << whereTheyPart (waited, "waited", saved, "saved", chordOn);
    }
}

// The program change comes while the chord is held, to a slot whose file was deleted; then
// the host's program list chooses another slot, whose patch loads through the library as
// the editor's arrows and a click in the browser's list do, with no tick of a block of its
// own. (The editor would open on the alert that names the deleted patch.)
TEST_F (Vst3HostProgramChange, AProgramChangeToADeletedPatchLeavesTheTailAndTheNextLoadClearsIt)
{
    constexpr long ringFrom = chordOff + 4800, loadAt = tailFrom - 4800;

    Played kept (format, description, 256), changed (format, description, 256);
    ASSERT_TRUE (kept.instance != nullptr && changed.instance != nullptr);
    for (auto* host : { &kept, &changed })
        ASSERT_TRUE (host->startOnTheEchoPatch()) << "program 0 did not load the echo patch";

    kept.playChord();
    changed.playChord ([&]
    {
        changed.send (juce::MidiMessage::programChange (1, 1), chordOn + 2400);
        tessel::test::pumpFor (100);
    });
    EXPECT_EQ (currentPatchName (*changed.instance), echoPatch);

    const double ringing = kept.energy (ringFrom, loadAt);
    ASSERT_GT (ringing, 0.0);
    EXPECT_NEAR (changed.energy (ringFrom, loadAt) / ringing, 1.0, 0.02);

    changed.playUntil (loadAt);
    changed.instance->setCurrentProgram (2);
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return currentPatchName (*changed.instance) == secondPatch; }))
        << "program 2 loaded nothing";

    EXPECT_LT (changed.energy (tailFrom, tailTo), 1e-5 * kept.energy (tailFrom, tailTo));
}

// The host lists the slots as the plug-in's programs and sets them through its program
// parameter, as a host's program list or a MIDI program change the host turns into that
// parameter does; an empty slot, or one whose file was deleted, changes nothing.
TEST_F (Vst3HostProgramChange, TheHostsProgramListIsTheSlotsAndItsParameterLoadsThem)
{
    Played host (format, description, 256);
    ASSERT_TRUE (host.instance != nullptr);
    auto& plugin = *host.instance;

    ASSERT_EQ (plugin.getNumPrograms(), 128);
    const std::pair<int, juce::String> names[] = { { 0, echoPatch }, { 1, "Gone" }, { 2, secondPatch }, { 3, "Empty" }, { 126, "Empty" }, { 127, lastPatch } };
    for (const auto& [program, name] : names)
        EXPECT_EQ (plugin.getProgramName (program), name) << program;

    const auto choose = [&] (int program)
    {
        plugin.setCurrentProgram (program);   // the controller hears it at once, the processor in its next block
        host.block();
    };

    choose (2);
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return currentPatchName (plugin) == secondPatch; })) << "program 2 loaded nothing";
    EXPECT_EQ (plugin.getCurrentProgram(), 2);

    for (int program : { 3, 1 })
    {
        choose (program);
        tessel::test::pumpFor (100);
        EXPECT_EQ (currentPatchName (plugin), secondPatch) << program;
    }

    choose (0);
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return currentPatchName (plugin) == echoPatch; })) << "program 0 loaded nothing";
}

// The musician chose program 0, then another patch in the editor, edited it and saved the
// project. Reopened, the host restores the state and its program parameter (still 0): the
// edited patch plays, not program 0's. A program the musician chooses afterwards loads.
TEST_F (Vst3HostProgramChange, AProjectReopenedKeepsItsSoundWhenTheHostRestoresItsProgram)
{
    const auto findParameter = [] (juce::AudioPluginInstance& plugin, const juce::String& name)
    {
        for (auto* parameter : plugin.getParameters())
            if (parameter->getName (100) == name)
                return parameter;
        return static_cast<juce::AudioProcessorParameter*> (nullptr);
    };
    constexpr float edit = 0.3125f;

    juce::MemoryBlock project;
    juce::String chosen;
    {
        Played musician (format, description, 256);
        ASSERT_TRUE (musician.instance != nullptr);
        auto& plugin = *musician.instance;
        plugin.setCurrentProgram (0);
        musician.block();
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return currentPatchName (plugin) == echoPatch; }));
        {
            tessel::test::OpenEditor open (plugin);
            ASSERT_NE (open.window, 0u) << "the plug-in's window did not appear";
            open.clickNextPatch();
            ASSERT_TRUE (tessel::test::pumpUntil ([&] { return currentPatchName (plugin) != echoPatch; })) << "the click changed no patch";
        }
        chosen = currentPatchName (plugin);

        auto* cutoff = findParameter (plugin, "Filter Freq");
        ASSERT_NE (cutoff, nullptr);
        ASSERT_GT (std::abs (cutoff->getValue() - edit), 0.01f);
        cutoff->setValueNotifyingHost (edit);
        musician.block();
        plugin.getStateInformation (project);
    }

    Played reopened (format, description, 256);
    ASSERT_TRUE (reopened.instance != nullptr);
    auto& plugin = *reopened.instance;
    plugin.setStateInformation (project.getData(), static_cast<int> (project.getSize()));
    plugin.setCurrentProgram (0);   // the host's program parameter, as the project holds it
    for (int i = 0; i < 4; ++i)
        reopened.block();
    tessel::test::pumpFor (200);

    EXPECT_EQ (currentPatchName (plugin), chosen);
    auto* cutoff = findParameter (plugin, "Filter Freq");
    ASSERT_NE (cutoff, nullptr);
    EXPECT_NEAR (cutoff->getValue(), edit, 1e-6f);

    plugin.setCurrentProgram (0);
    reopened.block();
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return currentPatchName (plugin) == echoPatch; })) << "program 0 chosen again loaded nothing";
}

// A host may set the program parameter to any number: one that is not a number in 0..1
// names no program, so it loads no slot (not the first for NaN or a value under 0, not the
// last for one above 1) and changes the current program on neither side of the plug-in.
TEST_F (Vst3HostProgramChange, AProgramParameterThatIsNotAProgramChangesNothing)
{
    Played host (format, description, 256);
    ASSERT_TRUE (host.instance != nullptr);
    auto& plugin = *host.instance;
    juce::AudioProcessorParameter* program = nullptr;
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (100) == "Program")
            program = parameter;
    ASSERT_NE (program, nullptr);

    // As a host sets it: the controller hears it at once, the processor in its next block.
    const auto set = [&] (float value)
    {
        program->setValueNotifyingHost (value);
        host.block();
    };

    constexpr auto inf = std::numeric_limits<float>::infinity();
    for (const float value : { std::numeric_limits<float>::quiet_NaN(), -inf, -1.0f, -0.25f, -1e-6f, 1.0001f, 1.5f, inf })
    {
        set (2.0f / 127.0f);
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return currentPatchName (plugin) == secondPatch; })) << "program 2 loaded nothing";
        set (value);
        tessel::test::pumpFor (100);
        EXPECT_EQ (currentPatchName (plugin), secondPatch) << value;
    }

    // The ends of the range are programs all the same.
    set (1.0f);
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return currentPatchName (plugin) == lastPatch; })) << "1 loaded nothing";
    set (0.0f);
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return currentPatchName (plugin) == echoPatch; })) << "0 loaded nothing";
}
