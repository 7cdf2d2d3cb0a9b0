#pragma once

// A tempo clock: a gate that opens and closes at sample positions inside the block.
// Clock 0 drives the repeating envelope triggers, clock 1 the arpeggiator steps.
//
// Schedule: a step lasts `period` samples, of which the first `gateLength` have the gate
// on. With the Internal source the step is 4 / n beats at the clock's own tempo; with the
// External source it is 1 / n of the host's bar, aligned to the bar position. Positions
// (`lastTick`, `nextEvent`) count from the current block's start and carry over blocks.
//
// Threads: the audio thread runs the schedule and is the only reader of the live
// settings. The message thread only calls the setters with fromMessageThread = true,
// which store a pending copy and raise its flag; the next block start takes it over.
// Every setting is an atomic.
//
// A period of 0 samples (no rate or tempo yet, or a bar of no length) leaves the clock
// resting: it posts nothing until a usable period arrives.

#include "engine/tempo/TempoMath.h"

#include <atomic>

class TempoAndSync;

class SyncableTimeElement
{
public:
    virtual ~SyncableTimeElement() = default;
};

class SyncableClock : public SyncableTimeElement
{
public:
    enum TempoSource : int
    {
        Internal = 0,   // the Tempo parameter
        External = 1,   // the tempo and bar of the host
    };

    SyncableClock (int index, TempoAndSync& owner) noexcept;

    // Setters of the synth's tempo handling. fromMessageThread selects the pending copy.
    void setTempo (bool fromMessageThread, int bpm) noexcept;               // clamped to 1..768
    void setGateRatio (bool fromMessageThread, float ratio) noexcept;
    void setTempoSource (bool fromMessageThread, int source) noexcept;
    void setRateFactor (int stepsPerBar) noexcept;                          // any thread, at once

    // The settings as the given side sees them (the pending copy for the message thread).
    int getTempo (bool fromMessageThread) const noexcept;
    float getGateRatio (bool fromMessageThread) const noexcept;
    int getTempoSource (bool fromMessageThread) const noexcept;
    float getRateFactor() const noexcept { return rateFactor.load (std::memory_order_relaxed); }

    // Audio thread, driven by the tempo object.
    void applyPendingSettings() noexcept;   // block start
    void recalculate (int position) noexcept;
    void tick() noexcept;
    void rebase (int samples) noexcept;     // block end: positions count from the next block

    int getIndex() const noexcept { return index; }
    int getPeriod() const noexcept { return period; }
    int getGateLength() const noexcept { return gateLength; }
    int getRestLength() const noexcept { return restLength; }
    int getLastTick() const noexcept { return lastTick; }
    int getNextEvent() const noexcept { return nextEvent; }
    bool isGateOn() const noexcept { return gateOn; }

private:
    void recalculateInternal (int position) noexcept;
    void recalculateExternal (int position) noexcept;
    bool restWithoutPeriod() noexcept;
    void normaliseLastTick() noexcept;
    void post (int code, int time) noexcept;

    const int index;
    TempoAndSync& owner;

    bool recalc = false;
    int lastTick = 0;
    int nextEvent = tessel::tempo_math::maxSpan;   // no gate change before the first schedule
    int gateLength = 0;
    int restLength = 0;
    int period = 0;
    bool gateOn = false;

    std::atomic<float> tempoReciprocal { 0.0f };
    std::atomic<float> rateFactor { 0.0f };
    std::atomic<int> tempo { 120 }, pendingTempo { 120 };
    std::atomic<bool> tempoPending { false };
    std::atomic<float> gateRatio { 0.5f }, pendingGateRatio { 0.5f };
    std::atomic<bool> gatePending { false };
    std::atomic<int> tempoSource { Internal }, pendingTempoSource { Internal };
    std::atomic<bool> sourcePending { false };
};
