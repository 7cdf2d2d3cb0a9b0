#pragma once

// The shared record of one LFO index. The voice engine keeps two (LFO 1 and LFO 2) for
// its whole life; the global LFO of the index and the 128 per-voice LFOs of that index
// all read the same record. Parameter events write it through the global LFO
// (Lfo::setParameter), sync events through setSyncPeriod, and each voice writes the rate
// modulation just before stepping its own LFO.
//
// Scales: the phase runs on 24 bits plus a half-cycle bit, so one full cycle of the
// 25-bit phase is 33554430 (2^25 - 2) per sync computation and 2^30 - 64 per second of
// host samples for the free rate (a control step is 32 host samples).
//
// Audio thread only (set-up excepted): plain fields, no locks, nothing allocated.

#include <cstdint>

class LFOTable;

struct LfoSettings
{
    // The choice of LFO1Sync / LFO2Sync.
    enum SyncChoice : std::int32_t { free = 0, lock = 1, envRateClock = 2, midi = 3 };

    static constexpr std::int32_t syncCycle = 33554430;          // 2^25 - 2
    static constexpr float freeRateScale = 1073741760.0f;        // 2^30 - 64, exact in float

    std::int32_t shift = 0;                // 1 for the waveforms that read only 24 bits
    std::int32_t increment = 0;            // phase increment per control step in use
    float rateModulation = 0.0f;           // -1..1, written per voice before its step
    std::int32_t introIncrement = 0;       // per-step increment of a note's intro ramps
    std::int32_t syncChoice = free;
    std::int32_t mode = 0;                 // sync choice, + 4 with retrigger
    bool retrigger = false;
    std::int32_t waveform = 0;             // 0..12, LFO1Waveform / LFO2Waveform
    std::int32_t syncPosition = 0;         // sub-blocks to the next sync point (kept for the engine)
    std::int32_t syncPeriod = 0;           // P: control steps per sync unit; 0 until known
    float syncPeriodFloat = 0.0f;
    float cyclesPerSyncUnit = 1.0f;        // v, the rate while synced
    float inverseCyclesPerSyncUnit = 1.0f; // 1/v
    std::int32_t syncedIncrement = 0;
    float stepsPerCycle = 0.0f;            // P/v
    float cyclesPerStep = 0.0f;            // v/P
    float inverseSyncPeriod = 0.0f;        // 1/P (0 while P is unknown)
    bool notFilterEnvelope = true;         // waveform != 10
    std::int32_t freeIncrement = 0;
    std::int32_t spreadMask = -1;          // -1: per-voice rate spread on (Free, no retrigger)
    std::int32_t tablePosition = 0;        // 0..255, LFO1TablePosition / LFO2TablePosition
    const LFOTable* table = nullptr;
    std::int32_t tableRate = 2;            // frequency of the table oscillator
    float sampleRate = 48000.0f;           // host rate

    // Modes 2, 3, 6 and 7 follow a sync period; 0, 1, 4 and 5 run at the free rate.
    bool isSynced() const noexcept { return (mode & 2) != 0; }
    // Modes 1 and 5: per-voice LFOs copy the global LFO.
    bool isLocked() const noexcept { return (mode & 3) == lock; }

    // Sync event 677: a new period P in control steps. Re-derives the synced increment
    // and table rate and, in the synced modes, takes the increment at once.
    void setSyncPeriod (std::int32_t period) noexcept;
    // In the synced modes, once a period is known: increment = synced increment.
    void applySyncedIncrement() noexcept;
    // Synced increment, table rate and the two ratios from v and P (P must be non-zero).
    void deriveSyncedValues() noexcept;
};
