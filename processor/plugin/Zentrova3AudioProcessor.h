#pragma once

// The audio processor every host and the standalone program create, one per instance.
//
// It owns every long-lived object of the instrument, built in this order and destroyed in
// the reverse one: user settings, per-instance settings, undo manager, parameter tree,
// macro manager, MIDI-controller manager, synth, patch manager, on-screen keyboard state.
// The engine's subsystems are handed the members they work with; the interface (editor,
// browser, table editor) is handed an InstrumentContext made by makeInstrumentContext()
// and never reaches these members past it.
//
// Threads: construction, destruction, state save and restore, and the editor run on the
// message thread; processBlock (and prepareToPlay where a host calls it there) on the
// real-time audio thread. processBlock allocates nothing, takes only the two keyboard
// states' locks and the framework synthesiser's own, and runs with denormals flushed. A
// host block longer than the prepared size is processed as pieces of the prepared size.

#include "model/MidiKeyboardState.h"
#include "model/tree/Zen_ValueTreeState.h"
#include "processor/plugin/DisplaySnapshot.h"
#include "processor/plugin/InstrumentContext.h"
#include "processor/plugin/SoundRecordAccess.h"
#include "processor/plugin/Subsystems.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace tessel::plugin
{
// Holds the message thread still while the processor is built, restored from a host's
// state and taken apart, when that happens on another thread. A VST3 host calls these on a
// thread of its own while the plug-in's message thread runs: without this the message
// thread's timers, pollers and pending updates would reach members half built, half
// restored or already gone. As the processor's first base it is taken before every member
// and let go after the last one; a local one holds a state restore.
class MessageThreadHold
{
public:
    MessageThreadHold() { take(); }
    ~MessageThreadHold() = default;

    void take()
    {
        auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        if (lock == nullptr && messageManager != nullptr && ! messageManager->isThisTheMessageThread())
            lock = std::make_unique<juce::MessageManagerLock>();
    }
    void letGo() { lock.reset(); }

private:
    std::unique_ptr<juce::MessageManagerLock> lock;
};
}

class Zentrova3AudioProcessor : private tessel::plugin::MessageThreadHold,
                                public juce::AudioProcessor,
                                public juce::VST3ClientExtensions
{
public:
    Zentrova3AudioProcessor();
    ~Zentrova3AudioProcessor() override;

    // At activation the host also hears, on its own thread, what the plug-in's own message
    // thread held from it (see HostLink.h and tellHostWhatPlays).
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    // Defined by the interface layer, so the instrument core never names the editor.
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    // A host's listeners (the wrappers' edit controllers) hear the parameters through the
    // parameter tree's HostLink. Removal returns once nothing is being told to the listener
    // from a thread of the plug-in's own.
    void addListener (juce::AudioProcessorListener* listener) override;
    void removeListener (juce::AudioProcessorListener* listener) override;

    const juce::String getName() const override { return "Zentrova3"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    // The program-change slots are the host's programs: program n loads the patch of slot
    // n as a MIDI program change to n does, and is named after it ("Empty" when the slot
    // holds none). A host may call these on any thread, its audio thread included.
    int getNumPrograms() override { return tessel::upb::ProgramChangeProcessor::numPrograms; }
    int getCurrentProgram() override { return patchManager.programChange.getCurrentProgram(); }
    // While the host plays blocks, its choice takes its place at the next block's start;
    // what the host sets after that stands over the patch it loads.
    void setCurrentProgram (int program) override;
    const juce::String getProgramName (int program) override { return patchManager.programChange.getProgramName (program); }
    void changeProgramName (int, const juce::String&) override {}

    // The host state block "VC2!" with root "STATE"; also rewrites the user settings file.
    // A program change still waiting for its load is loaded first, and the host hears what
    // the plug-in's own message thread held from it (tellHostWhatPlays).
    void getStateInformation (juce::MemoryBlock& destData) override;
    // Ignored in the standalone program, and for blocks that fail the checks.
    void setStateInformation (const void* data, int sizeInBytes) override;

    // A VST3 component asked for an interface the framework does not know: the synth's sound
    // record, for the host that names SoundRecordAccess::iid (see SoundRecordAccess.h).
    int32_t queryIAudioProcessor (const Steinberg::TUID asked, void** object) override
    {
        const bool record = tessel::plugin::SoundRecordAccess::isAskedFor (asked);
        *object = record ? &soundRecordAccess : nullptr;
        return record ? 0 : -1;
    }

    // Writes the user settings file from this instance's trees; false when it failed.
    bool saveUserSettings();

    // Message thread: what the interface may reach of this instance (see InstrumentContext.h).
    // Make one per editor or window; it must not outlive the processor.
    tessel::InstrumentContext makeInstrumentContext();

    //==============================================================================
    // The members, in order of construction.
    std::shared_ptr<juce::ValueTree> userSettings;
    juce::ValueTree perInstanceSettings;
    juce::UndoManager undoManager;
    Zen_ValueTreeState parameters;
    tessel::plugin::MacroManager macroManager;
    tessel::plugin::MidiCCManager midiCCManager;
    tessel::plugin::Synth synth;
    std::atomic<tessel::plugin::Voice*> firstVoice { nullptr };
    tessel::plugin::PatchManager patchManager;
    tessel::MidiKeyboardState keyboardState;

private:
    // A host's activation or save, on the host's thread inside that call: a program change
    // that waits for the message thread is loaded now, and what the plug-in's own message
    // thread held is told to the host as edits (HostLink::HostCall). Where the message
    // thread is the plug-in's own (which never waits for the host) it is held only while a
    // program change's load is pending; where a host's loop drives it, that loop does both,
    // and nothing here waits for it.
    void tellHostWhatPlays();

    // One pass of the block road over at most the prepared block size.
    void processPiece (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    // Audio thread, at the end of every host block: what follows a block played, and the
    // engine state the interface shows.
    void endBlock() noexcept;
    void publishDisplaySnapshot() noexcept;

    // The MIDI of one piece of a host block longer than the prepared size.
    juce::MidiBuffer pieceMidi;
    tessel::DisplaySnapshotFeed displayFeed;
    tessel::plugin::SoundRecordAccess soundRecordAccess { synth.getSoundRecord() };
    std::uint64_t blocksProcessed = 0;   // audio thread
    // Where the block being played stands in the order of writes (audio thread; see
    // model/parameters/WriteOrder.h).
    std::uint64_t blockStamp = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Zentrova3AudioProcessor)
};
