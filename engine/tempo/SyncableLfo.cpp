/*
 * Turns the sync mode of one LFO into two events per block. At the block start
 * applyPendingSettings takes over a pending mode and arms `recalc`; the first process call then
 * posts the distance and the period, and later calls in the same block return at once. The
 * distances come from the clock's last tick and period, or from the owner's bar, so both must be
 * up to date before process runs.
 */
#include "engine/tempo/SyncableLfo.h"

#include "engine/events/EventCodes.h"
#include "engine/tempo/TempoAndSync.h"
#include "engine/tempo/TempoMath.h"

#include <algorithm>

namespace EventCode = tessel::EventCode;
namespace tempo_math = tessel::tempo_math;

using tempo_math::relaxed;

namespace
{
// The sub-block counts share the event value with the LFO index in bits 24..31.
constexpr int countMask = 0xFFFFFF;

int subBlocks (int samples) noexcept
{
    // The shift rounds down, so 1000 samples give 31. The clamp keeps a negative or oversized
    // count out of the index bits.
    return std::clamp (samples >> 5, 0, countMask);
}
}

SyncableLfo::SyncableLfo (int lfoIndex, TempoAndSync& tempoOwner, SyncableClock& envelopeRepeatClock) noexcept
    : index (lfoIndex), owner (tempoOwner), clock (envelopeRepeatClock)
{
}

void SyncableLfo::setSyncMode (bool fromMessageThread, int mode) noexcept
{
    if (fromMessageThread)
    {
        if (mode == Midi)
            owner.raiseSynced();
        pendingSyncMode.store (mode, relaxed);
        // Released after the value is stored, so a block start that sees the flag also sees the
        // mode.
        modePending.store (true, std::memory_order_release);
        return;
    }

    syncMode.store (mode, relaxed);
    pendingSyncMode.store (mode, relaxed);
}

int SyncableLfo::getSyncMode (bool fromMessageThread) const noexcept
{
    return (fromMessageThread ? pendingSyncMode : syncMode).load (relaxed);
}

void SyncableLfo::applyPendingSettings() noexcept
{
    if (modePending.exchange (false, std::memory_order_acquire))
        syncMode.store (pendingSyncMode.load (relaxed), relaxed);
    recalc = true;
}

void SyncableLfo::process() noexcept
{
    if (! recalc)
        return;
    recalc = false;

    const int mode = syncMode.load (relaxed);
    if (mode < EnvRateClock)
        return;

    int next, length;
    if (mode == EnvRateClock)
    {
        next = subBlocks (clock.getLastTick() + clock.getPeriod());
        length = subBlocks (clock.getPeriod());
    }
    else
    {
        const float bar = owner.getBarLength();
        length = subBlocks (tempo_math::roundHalfUp (bar));
        next = subBlocks (tempo_math::roundHalfUp (bar - owner.getBarPosition()));
    }

    owner.post (EventCode::LfoSyncPhase, (index << 24) + next, 0);
    owner.post (EventCode::LfoSyncPeriod, (index << 24) + length, 0);
}
