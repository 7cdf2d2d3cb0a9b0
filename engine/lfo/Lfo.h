#pragma once

// One LFO: a 24-bit phase accumulator stepped once per control step (32 host samples),
// a half-cycle bit that extends it to a 25-bit cycle, thirteen byte waveforms read from
// the phase, and a table waveform that plays the LFO table through a WavetableOscillator.
//
// Each LFO index exists once as a global LFO (owned by the voice engine, reader slot
// 128 + index) and once per voice (reader slot = voice index, master = the global LFO of
// the index). All of them share the index's LfoSettings. Parameter events go to the
// global LFO only; per-voice LFOs follow it in Lock, copy its phase at note starts in
// the synced modes without retrigger, and spread their rates by a fixed per-voice
// offset in Free without retrigger.
//
// Typical wiring and use (audio thread after set-up):
//     settings[k].table = &lfoTable[k];  settings[k].sampleRate = fs;
//     global[k].setReaderSlot (Lfo::globalReaderSlot + k);  global[k].setSettings (&settings[k]);
//     voiceLfo.setVoiceIndex (v);  voiceLfo.setSettings (&settings[k]);  voiceLfo.setMaster (&global[k]);
//   per control step: global[0].process(); global[1].process(); then per voice:
//     voiceLfo.setTablePositionOffset (offset); voiceLfo.setRateModulation (r);
//     out = voiceLfo.computeValue (heldRandom, envelope2Level, velocityFactor) after process().
//
// Never allocates, locks or logs; the table is read through its reader flags.

#include "engine/lfo/LfoSettings.h"
#include "engine/tables/WavetableOscillator.h"
#include "model/ParameterValue.h"

#include <array>
#include <atomic>
#include <cstdint>

// Entry i = int(63 cos(pi i / 256) + 63 + 0.5): 126 at 0 falling to 0 at 255. The
// "Guitar" waveform reads it.
const std::array<std::uint8_t, 256>& raisedCosineTable() noexcept;

class Lfo
{
public:
    enum Waveform : int
    {
        triangle = 0, triangle3Step, triangle5Step, sawtooth, saw4Step, saw8Step, square,
        pattern1, pattern2, guitar, filterEnvelope, random, userTable,
        numWaveforms
    };

    // Reader slots of the two global LFOs in the LFO tables (per-voice LFOs use 0..127).
    static constexpr int globalReaderSlot = 128;

    // Spreads the voices' free rates apart: voice i runs at (1 + offset / 2048) times the
    // global rate with offset = table[i & 15] * 16 + table[i >> 4].
    static constexpr std::array<int, 16> voiceScrambleTable { 0, 4, -3, 5, -1, -4, 2, 7, 1, 6, -8, 3, -2, -6, -5, -7 };
    static constexpr int voiceOffsetFor (int voice) noexcept
    {
        return voiceScrambleTable[(size_t) (voice & 15)] * 16 + voiceScrambleTable[(size_t) ((voice >> 4) & 15)];
    }

    Lfo() noexcept;

    // Wiring (set-up).
    // Attaches the index's record; takes its table when it differs from the oscillator's.
    void setSettings (LfoSettings* newSettings) noexcept;
    // Makes this a per-voice LFO following the given global LFO.
    void setMaster (Lfo* global) noexcept;
    // Per-voice LFOs: reader slot = voice index, and the voice's rate offset.
    void setVoiceIndex (int voice) noexcept;
    // Global LFOs: their reader slot in the table (globalReaderSlot + LFO index).
    void setReaderSlot (int slot) noexcept { oscillator.setReaderIndex (slot); }

    // Parameter events, on the global LFO: codes 55..60 (LFO 2's 61..66 arrive as 55..60)
    // with the parameter's engine value (float for rate and intro, int otherwise).
    void setParameter (int code, ParameterValue value) noexcept;
    void setSyncChoice (int choice) noexcept;
    void setRetrigger (bool on) noexcept;
    void applySyncedIncrement() noexcept { settings->applySyncedIncrement(); }

    // One control step. Global LFOs step before the voices in each sub-block.
    void process() noexcept;
    // The signed 8-bit value of the step just taken (call once, after process). The
    // "Random" waveform keeps its held value in the voice's byte and draws a new one in
    // a step that wrapped; "Filter Env" reads the 24-bit level of the note's envelope 2
    // scaled by the note's envelope-2 velocity factor.
    int computeValue (std::uint8_t& heldRandom, std::int32_t envelope2Level, float velocityFactor) noexcept;
    // The pure byte waveforms 0..9 at phase byte p (0..255) and half cycle h.
    static int byteWaveform (int waveform, int phaseByte, int halfCycle) noexcept;

    // Note start: restarts the phase with retrigger on; without it, the synced modes take
    // the global LFO's phase so that every voice starts in step with the sync.
    void retrigger() noexcept;
    // Per-voice table-position modulation (-255..255); also moves the master's frame.
    void setTablePositionOffset (float offset) noexcept;
    void setRateModulation (float modulation) noexcept { settings->rateModulation = modulation; }

    // State.
    std::int32_t getPhase() const noexcept { return phase; }
    std::int32_t getHalfCycle() const noexcept { return halfCycle; }
    std::int32_t getWrapped() const noexcept { return wrapped; }
    std::int32_t getTableOutput() const noexcept { return tableOutput; }
    std::int32_t getTableOffset() const noexcept { return tableOffset; }
    std::int32_t getLastTablePosition() const noexcept { return lastTablePosition; }
    std::int32_t getVoiceOffset() const noexcept { return voiceOffset; }
    bool isGlobal() const noexcept { return global; }
    const Lfo* getMaster() const noexcept { return master; }
    const LfoSettings* getSettings() const noexcept { return settings; }
    const WavetableOscillator& getOscillator() const noexcept { return oscillator; }

    // Any thread: the table frame this LFO plays (for the LFO-table display, which polls
    // the global LFOs while the audio thread runs).
    int getDisplayedFrame() const noexcept { return displayedFrame.load (std::memory_order_relaxed); }

private:
    void copyPhaseFrom (const Lfo& other) noexcept;
    void showFrame (int frame) noexcept;
    void processTable() noexcept;

    std::int32_t wrapped = 0;
    std::int32_t phase = 0;
    std::int32_t halfCycle = 0;
    std::int32_t tableOutput = 0;
    WavetableOscillator oscillator;
    std::int32_t lastTablePosition = 0;
    std::int32_t tableOffset = 0;
    LfoSettings* settings = nullptr;
    bool global = true;
    Lfo* master = nullptr;
    std::int32_t voiceOffset = 0;
    std::atomic<int> displayedFrame { 0 };
};
