#pragma once

// The voice engine: the whole polyphonic sound generator.
//
// What it does: 128 voices grouped under 16 note slots (NoteControl) render at twice the
// host rate in sub-blocks of 64 engine samples (32 host samples). Once per host block the
// synth calls process(): the control pass applies, sub-block by sub-block, the parameter
// events (applyParameterEvent) and the keyboard handler's note events, smooths the
// filter knobs, steps the two global LFOs and lets every note slot update its voices
// (VoiceSlot). Then the block is rendered stage by stage over all active voices:
// oscillator bank, mixer, filter bank, amplitude section, which writes interleaved
// stereo at 2 fs. Whole sub-blocks are always rendered; what lies beyond the host block
// is kept (the carry, always even and below 64) and output at the start of the next.
//
// Data: the engine owns the table set, the oscillator bank and mixer, the filter bank,
// the amplitude section, the two global LFOs with their settings, the note slots, the
// voice records and the free-voice stack. Each stage owns its per-voice buffers; the 128
// VoiceWiring records tell every stage where the others' are. Oscillator buffers keep
// 64 samples of room before their start for the carry.
//
// Threads: construction, setSampleRate, prepare and reset on the thread that prepares the
// processor; process and everything it calls on the audio thread, which never allocates,
// locks or logs here. refreshVoices may come from the message thread (atomic flags).

#include "engine/envelopes/AmpSection.h"
#include "engine/events/SynthQueues.h"
#include "engine/filter/DualFilterBank.h"
#include "engine/keyboard/NoteSlotStatus.h"
#include "engine/lfo/Lfo.h"
#include "engine/lfo/LfoSettings.h"
#include "engine/oscillators/OscillatorMixer.h"
#include "engine/oscillators/OscillatorSettings.h"
#include "engine/oscillators/Oscillators.h"
#include "engine/tables/TableSet.h"
#include "engine/voice/NoteControl.h"
#include "engine/voice/VoiceRecords.h"
#include "engine/voice/VoiceSlot.h"

#include <cstdint>
#include <memory>

namespace tessel
{
class ParameterAccess;
}

class Voice : private tessel::NoteSlotVoices
{
public:
    using Queue = ControlCue<VoiceEvent>;

    static constexpr int numVoices = 128;
    static constexpr int numNoteSlots = 16;
    static constexpr int subBlockSize = 64;
    static constexpr int hostSamplesPerSubBlock = 32;

    // The host parameters are read only at rate changes (the LFO rates); they may be null.
    explicit Voice (const tessel::ParameterAccess* parameters);
    virtual ~Voice();

    Voice (const Voice&) = delete;
    Voice& operator= (const Voice&) = delete;

    // Rate set-up for host rate fs.
    void setSampleRate (float fs);
    // Sizes every per-block buffer for host blocks of up to maxBlockSize samples.
    void prepare (int maxBlockSize);
    // Back to silence.
    void reset() noexcept;

    // Renders one host block of n samples into out (2n interleaved stereo frames at 2 fs,
    // 4n floats). queues: the synth's five queues, already prepared for reading; the
    // engine drains the parameter, note and amplifier queues. inputs: audio input
    // channels (the synth hands none). triggered: the note slots whose amplifier gate the
    // keyboard handler opened. status, levels: the note-slot status record and the 16
    // slot levels, shared with the keyboard handler.
    virtual void process (tessel::SynthQueues& queues, const float* const* inputs, float* out, int n, int triggered,
                          tessel::NoteSlotStatus* status, tessel::NoteSlotLevels* levels) noexcept;

    void setVoicesPerNote (int mode, int count) noexcept;
    // Any thread: every voice of every note slot jumps to its filter cutoffs at its next
    // control step.
    void refreshVoices() noexcept;
    // Silences every voice at once (a stop without tail-off).
    void stopAll() noexcept { ampSection.stopAll(); }

    int getPreparedBlockSize() const noexcept { return preparedSize; }

    // The four tables (oscillator 1, 2, LFO 1, 2) for the table editor and the state.
    TableBase* getTable (int index) noexcept { return tablePointers[index]; }

    // State, for the synth's voice stop and for tests.
    AmpSection& getAmpSection() noexcept { return ampSection; }
    zen3::Oscillators& getOscillators() noexcept { return *oscillators; }
    DualFilterBank& getFilterBank() noexcept { return filterBank; }
    const OscillatorSettings& getOscillatorSettings() const noexcept { return oscillatorSettings; }
    const tessel::ModulationBlock& getModulation() const noexcept { return modulation; }
    const tessel::AuxModulation& getAux() const noexcept { return aux; }
    const ModEnvelopeSettings& getEnvelopeSettings (int k) const noexcept { return envelopeSettings[k]; }
    const tessel::KnobSmoothing& getSmoothing() const noexcept { return smoothing; }
    const Lfo& getGlobalLfo (int k) const noexcept { return globalLfos[k]; }
    const NoteControl& getNoteControl (int s) const noexcept { return noteControls[s]; }
    const VoiceSlot& getVoiceSlot (int v) const noexcept { return voiceSlots[v]; }
    const VoiceWiring& getWiring (int v) const noexcept { return wiring[v]; }
    const tessel::VoiceBitSet& getActive() const noexcept { return active; }
    const tessel::VoiceBitSet& getUnassigned() const noexcept { return unassigned; }
    int getFreeVoiceCount() const noexcept { return freeVoices.count; }
    int getCarry() const noexcept { return carry; }
    int getSubBlockCount() const noexcept { return subBlockCount; }
    int getBendRangeUp() const noexcept { return bendRangeUp; }

private:
    // NoteSlotVoices, for the amplitude section.
    int voiceCount (int slot) const noexcept override { return voiceLists[slot].count; }
    int voiceAt (int slot, int i) const noexcept override { return voiceLists[slot].items[i]->getIndex(); }
    void startVoice (Amp& amp, int voice, int velocity) noexcept override;

    void processBlock (tessel::SynthQueues& queues, float* out, int n, int triggered, std::uint32_t* status, float* levels) noexcept;
    void processControl (std::uint32_t silentSlots) noexcept;
    void dispatchNoteEvents (int i) noexcept;
    void dispatchNoteEvent (const VoiceEvent& e) noexcept;
    void applyParameterEvent (int i) noexcept;
    void applyPitchBend (int value) noexcept;
    void rebend (bool upward) noexcept;
    void smoothKnobs() noexcept;
    void moveCarry() noexcept;
    void setLfoRatesFromTree();

    tessel::VoiceBitSet active;
    const tessel::ParameterAccess* parameters;
    tessel::VoiceBitSet unassigned;

    NoteControl noteControls[numNoteSlots];
    VoiceSlot voiceSlots[numVoices];
    tessel::FreeVoiceStack freeVoices;

public:
    // The engine's wavetables and LFO tables, for the processor's state, the patch
    // manager and the table editor.
    tessel::TableSet tables;

private:
    TableBase* tablePointers[tessel::TableSet::numTables] {};

    std::unique_ptr<zen3::Oscillators> oscillators;
    std::unique_ptr<OscillatorMixer> mixer;
    VoiceWiring wiring[numVoices];

    OscillatorSettings oscillatorSettings;
    tessel::ModulationBlock modulation;
    tessel::AuxModulation aux;
    ModEnvelopeSettings envelopeSettings[2];
    DualFilterBank filterBank;

    LfoSettings lfoSettings[2];
    Lfo globalLfos[2];

    VoiceEvent parameterHead, noteHead;
    Queue* parameterQueue = nullptr;
    Queue* noteQueue = nullptr;
    float hostRate = 48000.0f;
    float engineRate = 96000.0f;
    int subBlockCount = 0;
    int carry = 0;
    int samplesIn10ms = 480;
    float rampFactor = 1.0f, inverseRampFactor = 1.0f;

    AmpSection ampSection;
    tessel::VoiceList voiceLists[numNoteSlots];

    int unisonMode = -1, unisonCount = -1;

    int bendValues[numNoteSlots] {};
    int bendRangeUp = 0, bendRangeDown = 0;

    tessel::KnobSmoothing smoothing;

    int preparedSize = 0;
    int maxSubBlocks = 0;
};
