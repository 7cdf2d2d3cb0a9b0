#pragma once

// The sync element of one LFO. Once per block it tells the voice engine how many
// 32-sample sub-blocks remain to the LFO's next sync point and how long a sync period
// is: from the envelope-repeat clock ("ENV Rate Clock") or from the host's bar ("Midi").
// The free modes post nothing.
//
// Threads as for the clocks: the audio thread runs `process`; the message thread only
// sets the pending mode, which the next block start takes over.

#include "engine/tempo/SyncableClock.h"

#include <atomic>

class SyncableLfo : public SyncableTimeElement
{
public:
    enum SyncMode : int
    {
        Free = 0,
        Lock = 1,
        EnvRateClock = 2,
        Midi = 3,
    };

    SyncableLfo (int index, TempoAndSync& owner, SyncableClock& envelopeRepeatClock) noexcept;

    void setSyncMode (bool fromMessageThread, int mode) noexcept;
    int getSyncMode (bool fromMessageThread = false) const noexcept;

    // Audio thread.
    void applyPendingSettings() noexcept;   // block start
    void process() noexcept;                // posts once per block

private:
    const int index;
    TempoAndSync& owner;
    bool recalc = false;
    std::atomic<int> syncMode { Free }, pendingSyncMode { Free };
    std::atomic<bool> modePending { false };
    SyncableClock& clock;
};
