#pragma once

// One voice's control computation, once per sub-block (64 engine samples).
//
// The voice engine keeps 128 voice slots. The note slot that owns a voice (NoteControl)
// calls updateGlide and then update in every sub-block; the slot turns the note's state
// (key, velocity, controllers, envelopes, glide), the engine's parameters and its own two
// LFOs into the per-sub-block values the signal stages read: the pitches of oscillators 1
// and 2, the pulse widths and wavetable-position offsets (oscillator bank), the four
// mixer levels (mixer) and the packed filter control word (filter bank). This is where
// the modulation routing lives: four controller sources with an amount per destination,
// the LFO pair mixed in quarters, two envelopes and the aux modulation.
//
// Fixed-point throughout: pitches are 16.16 semitones, the 24-bit intro levels enter as
// (level >> 13), envelope levels as their top byte.
//
// Audio thread only, except the ramp-reset request (an atomic byte any thread may set).

#include "engine/filter/DualFilterBank.h"
#include "engine/lfo/Lfo.h"
#include "engine/oscillators/OscillatorSettings.h"
#include "engine/voice/VoiceRecords.h"

#include <atomic>
#include <cstdint>

class NoteControl;

namespace tessel
{
// A cutoff index that moves to a new target in four equal steps, one per sub-block.
struct CutoffRamp
{
    static constexpr int length = 4;

    float value = 0.0f;
    float target = 0.0f;
    int remaining = 0;
    float step = 0.0f;

    void setTarget (float t) noexcept;
    void jump (float t) noexcept
    {
        value = target = t;
        remaining = 0;
        step = 0.0f;
    }
    float next() noexcept;
};
}

class VoiceSlot
{
public:
    VoiceSlot() noexcept = default;

    VoiceSlot (const VoiceSlot&) = delete;
    VoiceSlot& operator= (const VoiceSlot&) = delete;

    // Set-up: the voice number (also the LFOs' reader slot and rate spread).
    void setIndex (int i) noexcept;
    // Set-up: the engine's two global LFOs and their settings records, and the shared
    // parameter blocks.
    void assign (Lfo* globalLfos, LfoSettings* lfoSettingsPair, OscillatorSettings* oscillatorSettings,
                 const DualFilterBank::Parameters* filterParameters, const tessel::AuxModulation* auxParameters) noexcept;
    // Prepare: the per-sub-block arrays this slot writes.
    void connectOutputs (const VoiceWiring& wiring) noexcept;

    void updateGlide() noexcept;
    void update (int s, bool lfoOnly) noexcept;
    void copyGlide (const VoiceSlot& other) noexcept;
    void resetLfos() noexcept;
    void requestRampReset() noexcept { rampReset.store (1, std::memory_order_release); }
    bool isRampResetPending() const noexcept { return rampReset.load (std::memory_order_acquire) != 0; }

    int getIndex() const noexcept { return index; }
    int getGlided() const noexcept { return glided; }
    int getGlideStep() const noexcept { return glideStep; }

    // Written by the owning note slot.
    NoteControl* note = nullptr;
    float spreadFactor = 0.0f;       // unison position -1..1
    float glideSpreadFactor = 0.0f;

private:
    void modulateLfoTablePosition (int k) noexcept;
    void modulateLfoRate (int k) noexcept;
    void computeLfoValue (int k) noexcept;
    void computeAuxValue() noexcept;
    void computeLevels (int s) noexcept;
    int computeTablePosition (int osc, int source, int amount) const noexcept;
    void computePulseWidths (int s) noexcept;
    void advancePwmSweeps() noexcept;
    void computePitches (int s) noexcept;
    void computeFilterControl (int s) noexcept;

    int index = 0;
    Lfo lfo[2];
    LfoSettings* lfoSettings[2] {};
    int auxValue = 0;
    OscillatorSettings* settings = nullptr;
    std::int8_t lfoOut[2] {};
    int pitchMod1 = 0, pitchMod2 = 0;
    std::int32_t* pitch1 = nullptr;
    std::int32_t* pitch2 = nullptr;
    std::int32_t* position1 = nullptr;
    std::int32_t* position2 = nullptr;
    const DualFilterBank::Parameters* filter = nullptr;
    tessel::CutoffRamp cutoffRamp1, cutoffRamp2;
    std::uint32_t* filterControl = nullptr;
    float* noiseLevel = nullptr;
    float* ringLevel = nullptr;
    float* osc1Level = nullptr;
    float* osc2Level = nullptr;
    std::int16_t* pulseWidth1 = nullptr;
    std::int16_t* pulseWidth2 = nullptr;
    float pwmPhase1 = 0.0f, pwmPhase2 = 0.0f;
    std::uint8_t sampleHold[2] { 0x80, 0x80 };
    const tessel::AuxModulation* aux = nullptr;
    int glideTarget = -1;
    int glidePitch = 60 * 65536;
    int glideStep = 0;
    int glided = 60 * 65536;
    float intervalFactor = 1.0f;
    std::atomic<std::uint8_t> rampReset { 0 };
};
