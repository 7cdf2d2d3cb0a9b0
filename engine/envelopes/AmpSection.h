#pragma once

// The amplitude section of the voice engine: 128 amplitude envelopes over one shared
// shape, driven by the amplifier queue.
//
// What it does per block: reads the amplifier queue (envelope parameters, the Hold 2
// pedal and the keyboard handler's envelope gates, timed in host samples), splits the
// block at the events' times, runs every active voice's envelope over each span of
// engine samples (twice the host rate) into the interleaved stereo output, the first
// voice storing and the others adding; then reports which voices still sound (the active
// set), the highest envelope stage of each note slot (the status record) and each slot's
// level.
//
// The voice lists of the 16 note slots and the pan rule of a starting voice belong to
// the voice engine; it hands them in through NoteSlotVoices.
//
// Thread: audio thread, inside the voice engine's block. No allocation, lock or log.

#include "engine/envelopes/AmpEnvelope.h"
#include "engine/events/EventCue.h"

#include <cstdint>

namespace tessel
{
// The voice engine's view of its note slots, as the amplitude section needs it.
class NoteSlotVoices
{
public:
    virtual ~NoteSlotVoices() = default;

    virtual int voiceCount (int slot) const noexcept = 0;
    virtual int voiceAt (int slot, int index) const noexcept = 0;

    // A gate-on reached a voice of the slot: give it its pan position and call
    // Amp::noteOn (velocity, pan) on its envelope.
    virtual void startVoice (Amp& amp, int voice, int velocity) noexcept = 0;
};
}

class AmpSection
{
public:
    static constexpr int numVoices = 128;
    static constexpr int numNoteSlots = 16;
    static constexpr int numStatusWords = 6;

    // Codes that reach the amplifier queue besides the envelope parameters.
    static constexpr int envelopeGateOn = 661;
    static constexpr int envelopeGateOff = 662;
    static constexpr int envelopeRestart = 663;
    static constexpr int hold2Pedal = 683;

    AmpSection() noexcept;

    // fs is the host rate.
    void setSampleRate (double fs) noexcept;

    // The filter output of each voice (at its buffer start); 128 pointers.
    void connectInputs (const float* const* inputs) noexcept;
    void setVoiceInput (int voice, const float* input) noexcept { inputs[voice] = input; }

    void setNoteSlots (tessel::NoteSlotVoices* slots) noexcept { noteSlots = slots; }

    // Renders n host samples (2n stereo frames at the engine rate) into output.
    // active: 128 voice bits (bit v of word v / 64), rewritten from the envelopes' stages.
    // status: six words, word k = the note slots whose highest envelope stage is k.
    // levels: 16 floats, the level of each slot's first voice.
    // carry: engine samples carried from the previous block before each input's start.
    void render (ControlCue<VoiceEvent>& amplifierQueue, float* output, int n, std::uint64_t* active,
                 std::uint32_t* status, float* levels, int carry) noexcept;

    // Applies every pending amplifier event timed at or before host sample position.
    void handleEvent (int position, int n) noexcept;

    // Every envelope silent and idle at once; pending coefficient changes forgotten.
    void stopAll() noexcept;

    AmpEnvelopeShape& shape() noexcept { return envelopeShape; }
    const AmpEnvelopeShape& shape() const noexcept { return envelopeShape; }
    Amp& amp (int voice) noexcept { return amps[voice]; }
    const Amp& amp (int voice) const noexcept { return amps[voice]; }

private:
    void applyEvent (const VoiceEvent& e) noexcept;
    void nextEvent() noexcept;
    void forEachVoiceOfMaskedSlots (int value, int code) noexcept;

    static bool isActive (const std::uint64_t* active, int voice) noexcept
    {
        return ((active[voice >> 6] >> (voice & 63)) & 1u) != 0;
    }

    AmpEnvelopeShape envelopeShape;
    Amp amps[numVoices];
    VoiceEvent current;
    const float* inputs[numVoices] = {};
    int changeFlags = 0;
    bool sustainFlag = false;
    tessel::NoteSlotVoices* noteSlots = nullptr;
    ControlCue<VoiceEvent>* queue = nullptr;
};
