#pragma once

// The synth: the spine of the engine between the processor and the sound.
//
// What it is. A framework synthesiser with one voice (the whole polyphonic engine) and one
// sound that accepts everything. The framework's own note handling is not used: the MIDI
// pass turns every message into voice events and empties the buffer, so the framework's
// block rendering calls renderVoices once per block.
//
// What it owns: the five event queues and the routing table, the keyboard handler, the
// effects section, the tempo and sync object, the four engine-side macros, the voice
// output buffer (engine-rate interleaved stereo) and a two-channel work buffer (host-rate
// stereo from the effects).
//
// One block, on the audio thread, always in this order: setPlayHead (the queues' rows
// counted for the block, tempo block start, events handed over by foreign threads,
// transport stop), processMidi (MIDI to events), renderVoices (tempo advanced, keyboard
// handler, voice engine at twice the host rate, effects in event-bounded chunks, copy or
// mono fold to the host buffer).
//
// Rows by thread. Every producer decides its queue row by the thread it runs on: the
// message thread writes row 1, the thread running the current block row 0; any other
// thread (a host automating from a thread of its own) owns no row and hands its events to
// the audio thread through a multi-producer ring, emptied at the next block start. A full
// row drops the new event and counts it. Events are served in the order they were posted,
// whichever thread posted them: the rows are counted before the hand-off, so a message-
// thread event posted after it waits for the next block, and one posted while events of
// other threads still wait in the ring goes behind them through the ring. A block run on
// the message thread itself counts row 1 again as it renders, so what its MIDI pass posts
// there (the wheel, the bend, mapped controllers) is served in that block, at its start.
//
// Dropped events. A drop must not leave the engine with an old value: the synth keeps,
// per indexed parameter, the engine value its queues last accepted, and any drop raises
// a resync request. The next render, once the rows of the other threads are counted for
// the block, re-posts on row 0 (served after them) every parameter whose present value
// differs from the accepted one. Only stale values travel again, so keyboard parameters
// with side effects (ChordKey ends every note, Arpeggio restarts its pattern) never
// repeat a value the engine already has. A patch whose closing marker was dropped is
// closed the same way once no patch is loading; markers are never repeated otherwise.
//
// Never on the audio thread: allocation, file access, value trees, locks other than the
// framework synthesiser's own. That one stays because the framework's block rendering
// takes it around every render and offers no way round it; it never waits, because no
// other thread takes it while audio runs: the processor reads the voice once at
// construction, the sample rate is set only while the host has stopped processing, and
// the framework's note, sound and voice calls are not used. Rows are chosen by the
// calling thread's role (ThreadRole), not by asking the message manager, whose answer
// takes a lock.
//
// The sound record. Every event the engine, the keyboard handler, the amplitude section
// and the effects take from the queues is noted in the synth's SoundRecord as they take
// it, with the parameter values held at each block start, the patches' beginnings and
// ends, the effects' resets and the tables' publications: what the instance's sound
// depends on, for a test that compares two instances; kept only where the test asks for it
// (SoundRecord::switchVariable). The processor lets a VST3 test host reach it.
//
// The implementation is split by responsibility: ZentrovaSynth.cpp (construction,
// preparation, block start, rendering, patch notifications), SynthMidi.cpp (the MIDI
// pass), SynthPosting.cpp (rows, router, hand-off, macros, tempo handling),
// SynthParameters.cpp (the parameter listener and the dependent-parameter rules).

#include "effects/Effects.h"
#include "engine/events/HandOffRing.h"
#include "engine/events/SoundRecord.h"
#include "engine/events/SynthQueues.h"
#include "engine/keyboard/KeyboardHandler.h"
#include "engine/keyboard/NoteSlotStatus.h"
#include "processor/synth/AtomicWrapper.h"
#include "processor/synth/EngineVoice.h"
#include "engine/tempo/TempoAndSync.h"
#include "patches/manager/PatchManagerListener.h"
#include "model/parameters/ParameterDelivery.h"
#include "model/ParameterIndex.h"
#include "model/RealtimeHandoff.h"
#include "model/macros/MacroParameter.h"
#include "model/midicc/MidiCCManager.h"
#include "model/parameterset/TreeParameterAccess.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

class Zen_ValueTreeState;
class Zen_MidiCCManager;
class ZentrovaParameter;
namespace tessel { class MacroManager; }
namespace tessel::upb { class ProgramChangeProcessor; }

// Accepts every note on every channel.
class ZentrovaSound : public juce::SynthesiserSound
{
public:
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

class ZentrovaSynth : public juce::Synthesiser,
                      public tessel::upb::PatchManagerListener,
                      public juce::AudioProcessorParameter::Listener,
                      public tessel::MidiCCManager::ValueSink
{
public:
    using Queue = ControlCue<VoiceEvent>;

    // Events of foreign threads that can wait for the audio thread, and how many of them
    // one block start takes over (half a row).
    static constexpr std::size_t handOffCapacity = 4096;
    static constexpr int handOffPerBlock = 1024;

    // Message thread.
    ZentrovaSynth (Zen_ValueTreeState& parameterTree, tessel::MacroManager& macroManager,
                   Zen_MidiCCManager& midiCCManager, std::shared_ptr<juce::ValueTree> userSettings);
    ~ZentrovaSynth() override;

    // The host's prepare call, never during a block.
    void prepareToPlay (float sampleRate, int maximumBlockSize);

    // Audio thread, block start: before any MIDI pass of the block.
    void setPlayHead (juce::AudioPlayHead* playHead) noexcept;

    // Audio thread: every message to voice events; leaves the buffer empty.
    void processMidi (juce::MidiBuffer& midi) noexcept;

    // The patch manager's program-change slots, set by the owner once both exist (or
    // null); their pass runs over each buffer just before processMidi. A program change
    // that will load a patch clears the echo and the reverb on its own tick, before the
    // notes that come with it; the load that follows (on the message thread, or on a
    // host's thread in its save or activation) then leaves their tails alone. One that loads nothing (the current patch, an empty slot, a
    // missing file) clears nothing.
    void setProgramChanges (const tessel::upb::ProgramChangeProcessor* slots) noexcept { programChanges.store (slots); }

    // Routes one event by the routing table. `row` must be the calling thread's row
    // (rowForCallingThread); codes outside 0..822 are ignored.
    void postEvent (ControlCueType row, int code, ParameterValue value, int time) noexcept;

    // Row 1 on the message thread, row 0 on the thread running the current block,
    // ForeignThreadRow on any other thread.
    ControlCueType rowForCallingThread() const noexcept;

    // Audio thread, after the queues' prepareToRead and before their consumers (the render
    // calls it): when a post was dropped since the last time, re-posts on row 0 what the
    // engine is missing (see "Dropped events" above).
    void resyncAfterDrops() noexcept;

    // juce::AudioProcessorParameter::Listener, any thread.
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    // MidiCCManager::ValueSink, audio thread: the value reaches the engine at once, host
    // and listeners hear of it from the message thread. Pitch bend and the mod wheel take
    // this way too.
    void setFromAudioThread (juce::AudioProcessorParameter& parameter, float normalised) noexcept override;

    // Message thread: host and listeners are told now of the values the audio thread set.

    // PatchManager::Listener: on the message thread, except that a host's state restore
    // may announce a patch from its own thread (the patch's events then all travel the
    // foreign threads' way, so their markers stay in order).
    void patchAboutToChange (tessel::upb::PatchManager&) override;
    void patchChanged (tessel::upb::PatchManager&) override;

    // The rules by which parameters follow others: index k (or -1 for all of them), row r
    // for the posts they make (-1 for none), and whether Keyboard Hold is to be left as
    // it is when chord memory is on.
    static constexpr int allParameters = -1;
    static constexpr int noPosting = -1;
    void updateDependentParameters (int index, int row, bool keepHold);

    //==============================================================================
    Effects& getEffects() noexcept { return effects; }
    tessel::SynthQueues& getQueues() noexcept { return queues; }
    Zen_TempoAndSync& getTempo() noexcept { return tempo; }
    Zen_MacroParameter& getMacro (int i) noexcept { return *macros[static_cast<std::size_t> (i)]; }
    tessel::EngineVoice* getEngineVoice() const noexcept { return voice; }

    // The framework's render lock, the one lock a block takes (see the note above).
    const juce::CriticalSection& getRenderLock() const noexcept { return lock; }

    // Host samples rendered so far, modulo 32.
    int getSubBlockPhase() const noexcept { return subBlockPhase.load(); }
    int getPreparedBlockSize() const noexcept { return preparedBlockSize; }
    // Events of foreign threads refused because the hand-off ring was full.
    long getHandOffDropCount() const noexcept { return handOff.droppedCount(); }
    // What the sound depended on, block by block (see the note above).
    const tessel::SoundRecord& getSoundRecord() const noexcept { return soundRecord; }

    // Copies the work buffer's n host-rate samples to the host's buffer at `offset`: one
    // channel gets left + 0.5 x right (the left channel is not halved), two or more get
    // left and right in their first two channels and keep the others.
    static void copyToOutput (juce::AudioBuffer<float>& work, juce::AudioBuffer<float>& output, int offset, int n) noexcept;

protected:
    // Audio thread. The start sample is ignored: the block starts at 0.
    void renderVoices (juce::AudioBuffer<float>& output, int startSample, int numSamples) override;
    using juce::Synthesiser::renderVoices;

private:
    // Steps of one render over at most the prepared block size, written at `offset`.
    void renderPiece (juce::AudioBuffer<float>& output, int offset, int n) noexcept;

    // The sound record's note of the calling thread, and the block start's notes.
    std::uint8_t recordedThread() const noexcept;
    void recordBlockStart() noexcept;
    // Asks the effects to clear their tails before their next chunk, and notes it.
    void askEffectsReset() noexcept;

    // SynthPosting.cpp. Each returns whether every queue (or the hand-off ring) took the
    // event; a refusal raises the resync request.
    bool post (ControlCueType row, int code, ParameterValue value, int time) noexcept;
    bool route (ControlCueType row, int code, int flags, ParameterValue value, int time) noexcept;
    bool pushKeyboard (ControlCueType row, const VoiceEvent& event) noexcept;
    ControlCueType rowBehindWaitingEvents (ControlCueType row) const noexcept;
    void recordAccepted (int code, ParameterValue value) noexcept;
    void postMacroTargets (ControlCueType row, int macro, ParameterValue value, int time) noexcept;
    void handleTempo (ControlCueType row, int code, ParameterValue value) noexcept;
    void setClockTempo (SyncableClock& clock, bool fromMessageThread, int bpm) noexcept;
    void takeHandedOverEvents() noexcept;

    // SynthParameters.cpp
    ZentrovaParameter* parameter (int index) const noexcept;
    void postParameter (ControlCueType row, int index) noexcept;
    // The value the parameter listener posts for a parameter: PitchBend and ModWheelInput
    // in their own units, every other parameter its engine value.
    static ParameterValue eventValueOf (const ZentrovaParameter& p) noexcept;

    // SynthMidi.cpp
    void handleMessage (const juce::uint8* data, int numBytes, int time) noexcept;
    void clearEffectsForProgramChange (int time) noexcept;
    void handleControllerEvent (int channel, int controller, int value, int time) noexcept;
    void setPitchBend (int bend) noexcept;

    struct AlignedFree
    {
        void operator() (float* p) const noexcept;
    };

    Zen_ValueTreeState& parameterTree;
    tessel::TreeParameterAccess parameterAccess;   // what the effects write presets through
    tessel::MacroManager& macroManager;
    Zen_MidiCCManager& midiCCManager;
    std::vector<ZentrovaParameter*> byHostIndex;   // the processor's parameter list, as ours
    tessel::ParameterDelivery delivery;
    tessel::EngineVoice* voice = nullptr;
    tessel::EngineCore* engine = nullptr;
    tessel::SynthQueues queues;
    tessel::NoteSlotStatus noteSlotStatus;
    tessel::NoteSlotLevels noteSlotLevels;
    KeyboardHandler keyboardHandler;
    std::atomic<int> subBlockPhase { 0 };
    std::unique_ptr<float[], AlignedFree> voiceOutput;
    Effects effects;
    Zen_TempoAndSync tempo;
    juce::AudioBuffer<float> workBuffer;
    std::array<std::unique_ptr<Zen_MacroParameter>, 4> macros;
    bool standalone = false;
    juce::CachedValue<tessel::AtomicWrapper<bool>> allowTailOffOnTransportStop;
    juce::CachedValue<tessel::AtomicWrapper<int>> activeMidiChannel;

    std::shared_ptr<juce::ValueTree> userSettings;
    int preparedBlockSize = 0;
    // The thread running the current block (from setPlayHead to the end of the render).
    std::atomic<juce::Thread::ThreadID> blockThread { nullptr };
    tessel::HandOffRing<VoiceEvent, handOffCapacity> handOff;
    std::atomic<bool> patchBeganOnForeignThread { false };
    bool queuesPrepared = false;   // audio thread: the rows were counted at this block's start
    std::atomic<const tessel::upb::ProgramChangeProcessor*> programChanges { nullptr };

    // Dropped events: the engine value the queues last accepted per indexed parameter (its
    // 32 bits), the request raised by any drop, and the patch-marker state.
    std::array<std::atomic<int>, tessel::ParamIndex::NumIndexed> acceptedValues {};
    tessel::AtomicFlag resyncRequested;
    std::atomic<bool> patchInProgress { false };
    std::atomic<bool> closingMarkerDropped { false };

    // The sound record, and what the audio thread last noted in it.
    tessel::SoundRecord soundRecord;
    std::array<int, tessel::ParamIndex::NumIndexed> recordedHeldValues {};
    bool heldValuesRecorded = false;
    std::array<std::uint32_t, 4> recordedTablePublications {};
    long recordedDrops = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZentrovaSynth)
};
