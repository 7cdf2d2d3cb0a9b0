/*
 * Runs the assembled plugin processor without a host and checks what a host or player would
 * notice: its wiring after construction, patch loading, buses and programs, MIDI inside
 * processBlock, and what one instance leaves for the next. Every test starts in an isolated home,
 * builds processors with createProcessor and reads their public members directly. Construction
 * already reads that home, so factory files must be installed before it, and settings written by a
 * destroyed processor reach the next one built. The block tests call prepareToPlay before the
 * first processBlock, and those that count allocations queue their MIDI before the counter starts.
 */
#include "tests/processor/plugin/ProcessorTestSupport.h"
#include "tests/support/FactoryData.h"

#include "effects/reverb/ReverbPresets.h"
#include "patches/patchfile/PatchIds.h"
#include "engine/events/EventCodes.h"
#include "model/CompressedTreeFile.h"
#include "model/settings/Settings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

using tessel::test::createProcessor;
using tessel::test::plainValue;

namespace
{
class Processor : public ::testing::Test
{
protected:
    // Runs before each test body, so the processor built there finds no settings or patches left
    // by an earlier test.
    void SetUp() override { tessel::test::isolateHome(); }
};

// A play head that is present but has no position to give: the empty Optional makes the block code
// cope without tempo or time from the host.
struct StoppedPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return {}; }
};

// A layout with the given set as its single output bus and no input bus, the shape of an
// instrument.
juce::AudioProcessor::BusesLayout outputLayout (const juce::AudioChannelSet& set)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (set);
    return layout;
}
}

TEST_F (Processor, ConstructionWiresTheMembers)
{
    auto processor = createProcessor();

    // An ASSERT, because the lines below dereference this pointer.
    ASSERT_NE (processor->firstVoice.load(), nullptr);
    EXPECT_EQ (processor->firstVoice.load(), dynamic_cast<tessel::plugin::Voice*> (processor->synth.getVoice (0)));
    // Compares addresses, not contents: the patch manager must work on the very tables the first
    // voice plays from, since equal copies would drift apart with the first edit.
    EXPECT_EQ (processor->patchManager.tables, &processor->firstVoice.load()->tables);
    EXPECT_EQ (processor->patchManager.macroManager, &processor->macroManager);
    EXPECT_EQ (processor->getParameters().size(), 182);

    // Without factory patches nothing was loaded; the synth hears the patch manager: its
    // markers open and close the patch's events.
    auto& keyboardQueue = processor->synth.getQueues().keyboardQueue;
    // Empties the queue of whatever construction left there, so that the events read below stem
    // from applyPatch alone. An empty event marks the end of the queue.
    keyboardQueue.prepareToRead();
    while (! keyboardQueue.pop().isEmpty())
    {
    }
    processor->patchManager.applyPatch (processor->parameters.initPatch);
    std::vector<std::pair<int, int>> markers;
    keyboardQueue.prepareToRead();
    // Keeps the two marker codes and skips the patch's other events, however many there are.
    for (auto e = keyboardQueue.pop(); ! e.isEmpty(); e = keyboardQueue.pop())
        if (e.code == tessel::EventCode::PatchLoading || e.code == tessel::EventCode::ChordMemoryReload)
            markers.emplace_back (e.code, e.value.i);
    // The order counts as well as the content: 684 with value 1 comes first, 685 lies between, and
    // 684 with value 0 closes the patch.
    EXPECT_EQ (markers, (std::vector<std::pair<int, int>> { { 684, 1 }, { 685, 0 }, { 684, 0 } }));

    // The lock listener and the effects follow the per-instance settings.
    processor->perInstanceSettings.setProperty ("delayLock", true, nullptr);
    // Read straight after the property is set, with no message loop run between: the lock has to
    // follow the setting synchronously, as ValueTree listeners are called.
    EXPECT_TRUE (dynamic_cast<ZentrovaParameter*> (processor->parameters.getParameter ("DelayMixLeft"))->locked.load());

    // Choosing a preset by its number must move each parameter the preset's text names, again at
    // once.
    processor->perInstanceSettings.setProperty ("reverbPreset", 3, nullptr);
    const auto preset = juce::parseXML (juce::String::fromUTF8 (tessel::ReverbPresets::text (3)));
    ASSERT_NE (preset, nullptr);
    for (const auto* param : preset->getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = param->getStringAttribute ("id");
        auto* parameter = processor->parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        // The parameter holds a normalised 0 to 1 value, so it is converted back to its own units
        // before comparing. The small tolerance covers the rounding of that trip there and back.
        EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValue()), param->getDoubleAttribute ("value"), 1e-6) << id;
    }
}

TEST_F (Processor, FactoryPatchLoadsExceptUnderAax)
{
    // Has to come before the processors are built: the patch is loaded during construction, and
    // the checks below follow without any further call.
    const auto factory = tessel::test::installFactoryPatches();
    const std::pair<juce::AudioProcessor::WrapperType, bool> cases[] = {
        { juce::AudioProcessor::wrapperType_VST3, true },
        { juce::AudioProcessor::wrapperType_Standalone, true },
        { juce::AudioProcessor::wrapperType_AAX, false },
    };

    for (const auto& [wrapper, loads] : cases)
    {
        SCOPED_TRACE (juce::AudioProcessor::getWrapperTypeDescription (wrapper));
        auto processor = createProcessor (wrapper);
        EXPECT_EQ (processor->wrapperType, wrapper);
        EXPECT_EQ (processor->patchManager.getCurrentPatchName(), loads ? "First Light" : "");
        EXPECT_EQ (processor->patchManager.getCurrentPatchPath(),
                   loads ? factory.getChildFile ("First Light.xml").getFullPathName() : juce::String());

        // Under AAX the parameters stand at the layout's defaults until the host restores.
        if (! loads)
        {
            // Entries of this array can be null, hence the test inside the loop. Comparing
            // normalised values avoids each parameter's own units.
            for (auto* parameter : processor->parameters.parametersByIndex)
            {
                if (parameter != nullptr)
                {
                    EXPECT_EQ (parameter->getValue(), parameter->getDefaultValue()) << parameter->getIdentifier();
                }
            }
        }
    }
}

TEST_F (Processor, HostFacingConstantsBusesAndPrograms)
{
    auto processor = createProcessor();

    // Mono and stereo outputs are accepted and 5.1 is refused; the processor itself starts out in
    // stereo, as the channel count below shows.
    EXPECT_TRUE (processor->isBusesLayoutSupported (outputLayout (juce::AudioChannelSet::mono())));
    EXPECT_TRUE (processor->isBusesLayoutSupported (outputLayout (juce::AudioChannelSet::stereo())));
    EXPECT_FALSE (processor->isBusesLayoutSupported (outputLayout (juce::AudioChannelSet::create5point1())));
    EXPECT_EQ (processor->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor->getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor->getTotalNumInputChannels(), 0);

    EXPECT_EQ (processor->getName(), "Zentrova3");
    EXPECT_EQ (processor->getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    EXPECT_FALSE (processor->isMidiEffect());
    EXPECT_TRUE (processor->hasEditor());

    // The programs are the 128 program-change slots, named after their patches; a program
    // out of range or to an empty slot changes nothing.
    EXPECT_EQ (processor->getNumPrograms(), 128);
    // A ValueTree is a handle to shared data, so writing through this local changes the patch
    // manager's own slots.
    auto slots = processor->patchManager.browserState->getChildWithName (tessel::upb::ids::progChangeSlots);
    slots.getChild (3).setProperty (tessel::upb::ids::assignedPatch, "Deep Bass", nullptr);
    slots.getChild (3).setProperty (tessel::upb::ids::path, "/nowhere/Deep Bass.xml", nullptr);
    // 0, 7 and 127 are empty slots within the range, -1 and 128 lie just outside it on either
    // side. All five must leave program 0 current and answer with the same placeholder name.
    for (int index : { 0, 7, 127, -1, 128 })
    {
        processor->setCurrentProgram (index);
        EXPECT_EQ (processor->getCurrentProgram(), 0) << index;
        EXPECT_EQ (processor->getProgramName (index), "Empty") << index;
    }
    // The slot's path leads to no real patch, yet the program becomes current: an assigned slot is
    // enough, whether or not its file can be read.
    processor->setCurrentProgram (3);
    EXPECT_EQ (processor->getCurrentProgram(), 3);
    EXPECT_EQ (processor->getProgramName (3), "Deep Bass");
    // Repeats the empty slot from a program other than 0, which tells "nothing changes" apart from
    // "falls back to 0".
    processor->setCurrentProgram (7);
    EXPECT_EQ (processor->getCurrentProgram(), 3);
}

TEST_F (Processor, HostMidiPassesTheSynthAndTheBufferComesBackEmpty)
{
    auto processor = createProcessor();
    StoppedPlayHead playHead;
    processor->setPlayHead (&playHead);
    processor->prepareToPlay (44100.0, 256);
    EXPECT_EQ (processor->midiCCManager.getSampleRate(), 44100.0f);
    EXPECT_EQ (processor->synth.getPreparedBlockSize(), 256);

    // The target has to be set first, because assignMapping is given only the controller number
    // and binds it to the parameter being learned.
    processor->midiCCManager.setLearnTarget ("FilterQ");
    processor->midiCCManager.assignMapping (74);
    processor->keyboardState.noteOn (1, 64, 0.5f);                          // played on screen
    processor->patchManager.audition.keyboardState.noteOn (1, 67, 0.5f);    // patch audition

    juce::AudioBuffer<float> buffer (2, 256);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 1.0f, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);   // from the host
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 20);          // mod wheel
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, 127), 30);         // mapped to FilterQ

    processor->processBlock (buffer, midi);

    EXPECT_TRUE (midi.isEmpty());
    EXPECT_TRUE (processor->keyboardState.isNoteOn (1, 60));   // the host's note lights the screen keyboard
    // Controller value 127 is the top of the range and must arrive as exactly 1.0, for the fixed
    // mod wheel and the learned mapping alike.
    EXPECT_EQ (processor->parameters.getParameter ("ModWheelInput")->getValue(), 1.0f);
    EXPECT_EQ (processor->parameters.getParameter ("FilterQ")->getValue(), 1.0f);
    // The phase is the number of samples rendered, modulo 32. One block of 256 is eight whole
    // sub-blocks, so it ends at phase 0.
    EXPECT_EQ (processor->synth.getSubBlockPhase(), 256 & 31);

    // A fresh home has no factory data: the embedded initial patch plays the host's note.
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_GT (buffer.getMagnitude (channel, 0, 256), 0.0f) << channel;
}

// A host may send more samples than it announced. Here 300 samples meet a prepared size of 64, so
// at least five pieces are needed (four of 64 and a rest of 44), with no allocation and no event
// lost.
TEST_F (Processor, BlocksLongerThanPreparedRunInPieces)
{
    auto processor = createProcessor();
    processor->prepareToPlay (48000.0, 64);

    juce::AudioBuffer<float> buffer (2, 300);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    // A first block outside the counter, so that one-time work is not counted. It also advances
    // the sub-block phase, which the check further down includes.
    processor->processBlock (buffer, midi);

    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 1.0f, 300);
    // The events are spread over the long block: 10 lies in the first 64 samples, 200 beyond the
    // third stretch of 64, and 299 is the very last sample, so positions must be carried over
    // correctly from piece to piece.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 200);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 299);

    {
        const tessel::test::AllocationCounter allocations;
        processor->processBlock (buffer, midi);
        EXPECT_EQ (allocations.count(), 0);
    }

    EXPECT_TRUE (midi.isEmpty());
    EXPECT_EQ (processor->parameters.getParameter ("ModWheelInput")->getValue(), 64.0f / 127.0f);
    // The phase runs on across pieces and blocks instead of restarting: two blocks of 300 make 600
    // samples, which is 18 sub-blocks of 32 and 24 samples over.
    EXPECT_EQ (processor->synth.getSubBlockPhase(), (300 + 300) & 31);
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_GT (buffer.getMagnitude (channel, 0, 300), 0.0f) << channel;   // the initial patch's note
}

TEST_F (Processor, ProcessBlockAllocatesNothing)
{
    auto processor = createProcessor();
    processor->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);   // as the framework's client layers reserve theirs
    processor->processBlock (buffer, midi);

    for (int block = 0; block < 4; ++block)
    {
        // Each round combines a note from the screen with a note, a controller and a program
        // change from the host, so that all these routes into one block are counted together.
        processor->keyboardState.noteOn (1, 60 + block, 0.8f);
        midi.addEvent (juce::MidiMessage::noteOn (1, 40 + block, (juce::uint8) 90), 3);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 5);
        midi.addEvent (juce::MidiMessage::programChange (1, 2), 7);

        // Starts after the events are queued, since adding them is the caller's work and not part
        // of what is measured.
        const tessel::test::AllocationCounter allocations;
        processor->processBlock (buffer, midi);
        EXPECT_EQ (allocations.count(), 0) << "block " << block;
    }
}

TEST_F (Processor, SysExInTheBlockAllocatesNothingAndLeavesTheKeysAlone)
{
    auto processor = createProcessor();
    processor->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (8192);
    processor->processBlock (buffer, midi);

    // The body bytes look like note-ons: only the status byte may decide what a message is.
    for (const int size : { 16, 1024 })
    {
        // Gives F0 90 40 40 ... F7. A reader that skipped the first byte would take 90 40 40 for a
        // note-on of key 64 on channel 1. JUCE's MidiMessage stores only a few bytes in itself and
        // allocates for longer ones, so turning either size into such an object would show up in
        // the count.
        std::vector<juce::uint8> sysex (static_cast<size_t> (size), 0x40);
        sysex.front() = 0xF0;
        sysex[1] = 0x90;
        sysex.back() = 0xF7;
        midi.addEvent (sysex.data(), size, 10);
        // A real note between the two SysEx messages: ignoring them must not swallow their
        // neighbours.
        midi.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 90), 20);
        midi.addEvent (sysex.data(), size, 30);

        {
            const tessel::test::AllocationCounter allocations;
            processor->processBlock (buffer, midi);
            EXPECT_EQ (allocations.count(), 0) << size << "-byte SysEx";
        }
        EXPECT_TRUE (processor->keyboardState.isNoteOn (1, 62));
        // 0x40 is key 64, the one a misread body would press, on the screen keyboard or on the
        // audition keyboard.
        EXPECT_FALSE (processor->keyboardState.isNoteOn (1, 0x40));
        EXPECT_FALSE (processor->patchManager.audition.keyboardState.isNoteOn (1, 0x40));
        midi.clear();
    }
}

TEST_F (Processor, BendWheelAndMappedControllersTellListenersOnlyOnTheMessageThread)
{
    // Every parameter listener records the thread it was called on and what it heard.
    struct Recorder : juce::AudioProcessorParameter::Listener
    {
        // Sets the flag instead of failing on the spot, as the call may come from the audio
        // thread; the test thread checks it at the end. The flag is atomic for that reason, while
        // the map relies on calls arriving on the message thread.
        void parameterValueChanged (int index, float value) override
        {
            if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
                offMessageThread = true;
            heard[index] = value;
        }
        void parameterGestureChanged (int, bool) override {}
        std::atomic<bool> offMessageThread { false };
        std::map<int, float> heard;   // message thread only
    };

    auto processor = createProcessor();
    processor->prepareToPlay (48000.0, 256);
    processor->midiCCManager.setLearnTarget ("FilterFreq");
    processor->midiCCManager.assignMapping (74);

    Recorder recorder;
    for (auto* p : processor->getParameters())
        p->addListener (&recorder);

    juce::AudioBuffer<float> buffer (2, 256);
    // Stands in for the host's audio thread, so that a listener called directly from processBlock
    // would be caught by the recorder's thread check.
    std::thread audio ([&] {
        juce::MidiBuffer midi;
        midi.ensureSize (1024);
        midi.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 1);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 2);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, 0), 3);
        const tessel::test::AllocationCounter allocations;
        processor->processBlock (buffer, midi);
        EXPECT_EQ (allocations.count(), 0);
    });
    // The join makes the thread's writes visible here. The test thread does not pump messages
    // while it waits, so notifications left for the message thread are still pending when the
    // values are read below.
    audio.join();

    auto& bend = *processor->parameters.getParameter ("PitchBend");
    auto& wheel = *processor->parameters.getParameter ("ModWheelInput");
    auto& cutoff = *processor->parameters.getParameter ("FilterFreq");

    // The values are set at once; host and listeners hear of them from the message thread.
    EXPECT_GT (bend.getValue(), 0.99f);
    EXPECT_EQ (wheel.getValue(), 1.0f);
    EXPECT_EQ (cutoff.getValue(), 0.0f);
    // The map is keyed by parameter index, so this waits for three different parameters, not three
    // calls. Without pumping, the pending notifications would not be delivered.
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return recorder.heard.size() >= 3; }));
    EXPECT_FALSE (recorder.offMessageThread.load());
    EXPECT_EQ (recorder.heard[bend.getParameterIndex()], bend.getValue());
    EXPECT_EQ (recorder.heard[wheel.getParameterIndex()], 1.0f);
    EXPECT_EQ (recorder.heard[cutoff.getParameterIndex()], 0.0f);

    // The recorder is declared after the processor and so destroyed before it; left registered, it
    // would leave dangling pointers in the parameters.
    for (auto* p : processor->getParameters())
        p->removeListener (&recorder);
}

TEST_F (Processor, DestroyingAProcessorWritesTheSettingsFile)
{
    const juce::File file (tessel::settings::getUserSettingsFile());
    {
        auto processor = createProcessor();
        processor->userSettings->setProperty ("pluginWidth", 1024, nullptr);
        // Changing a setting does not write the file by itself. It appears when the processor is
        // destroyed at the end of this scope.
        EXPECT_FALSE (file.exists());
    }

    const auto written = tessel::loadGzippedValueTree (file);
    ASSERT_TRUE (written.isValid());
    // The children are compared by index, so their order is checked along with their names. The
    // count is asserted first to keep the loop within both lists.
    const juce::StringArray expectedChildren { "user", "UPB_Props", "MIDICC" };
    ASSERT_EQ (written.getNumChildren(), expectedChildren.size());
    for (int i = 0; i < written.getNumChildren(); ++i)
        EXPECT_EQ (written.getChild (i).getType().toString(), expectedChildren[i]);

    // The next instance starts from it.
    auto next = createProcessor();
    EXPECT_EQ (int (next->userSettings->getProperty ("pluginWidth")), 1024);
}

// The inner scope matters: the first processor must be destroyed, and its settings thereby
// written, before the second is built and reads them.
TEST_F (Processor, LearnedControllerMappingsSurviveARebuiltProcessor)
{
    {
        auto processor = createProcessor();
        processor->midiCCManager.setLearnTarget ("FilterQ");
        processor->midiCCManager.assignMapping (74);
        ASSERT_EQ (processor->midiCCManager.getMappedCC ("FilterQ"), 74);
    }

    auto rebuilt = createProcessor();
    EXPECT_EQ (rebuilt->midiCCManager.getMappedCC ("FilterQ"), 74);
    // The mapping comes back, but the new instance must not start out waiting for a controller.
    EXPECT_FALSE (rebuilt->midiCCManager.isLearning());
}
