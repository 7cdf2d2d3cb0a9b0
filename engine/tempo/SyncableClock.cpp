/*
 * Turns a tempo into gate-on and gate-off events at sample positions, timed either by the clock's
 * own tempo or by the host's bar. Setters leave values in atomics; applyPendingSettings brings the
 * message side's values into force and raises recalc, without which recalculate returns at once.
 * recalculate derives the step lengths and places nextEvent, and tick posts the event due there
 * and schedules the following one. These steps share lastTick, nextEvent and gateOn, and rebase
 * moves both positions back together as time advances.
 */
#include "engine/tempo/SyncableClock.h"

#include "engine/events/EventCodes.h"
#include "engine/tempo/TempoAndSync.h"
#include "engine/tempo/TempoMath.h"

#include <algorithm>
#include <cstdint>

namespace EventCode = tessel::EventCode;

using namespace tessel::tempo_math;

namespace
{
// The lower bound also keeps the reciprocal 1 / tempo defined: a request for 0 becomes 1.
constexpr int minimumTempo = 1;
constexpr int maximumTempo = 768;
}

SyncableClock::SyncableClock (int clockIndex, TempoAndSync& tempoOwner) noexcept
    : index (clockIndex), owner (tempoOwner)
{
}

//==============================================================================
// Setters: the audio side writes the live value (and keeps the pending copy equal, so
// the message side reads what is in force); the message side writes the pending copy
// and raises its flag after it.

void SyncableClock::setTempo (bool fromMessageThread, int bpm) noexcept
{
    const int value = std::clamp (bpm, minimumTempo, maximumTempo);

    if (fromMessageThread)
    {
        pendingTempo.store (value, relaxed);
        // The release pairs with the acquire exchange in applyPendingSettings, so a reader that
        // sees the flag also sees the value, though the value itself is stored relaxed.
        tempoPending.store (true, std::memory_order_release);
        return;
    }

    tempo.store (value, relaxed);
    pendingTempo.store (value, relaxed);
    tempoReciprocal.store (1.0f / static_cast<float> (value), relaxed);
}

void SyncableClock::setGateRatio (bool fromMessageThread, float ratio) noexcept
{
    if (fromMessageThread)
    {
        pendingGateRatio.store (ratio, relaxed);
        gatePending.store (true, std::memory_order_release);
        return;
    }

    gateRatio.store (ratio, relaxed);
    pendingGateRatio.store (ratio, relaxed);
}

void SyncableClock::setTempoSource (bool fromMessageThread, int source) noexcept
{
    // Runs on either thread and at once, even when the source itself still waits as a pending
    // value.
    if (source == External)
        owner.raiseSynced();

    if (fromMessageThread)
    {
        pendingTempoSource.store (source, relaxed);
        sourcePending.store (true, std::memory_order_release);
        return;
    }

    tempoSource.store (source, relaxed);
    pendingTempoSource.store (source, relaxed);
}

void SyncableClock::setRateFactor (int stepsPerBar) noexcept
{
    // A count below one step per bar has no step length; the clock rests.
    rateFactor.store (stepsPerBar >= 1 ? 1.0f / static_cast<float> (stepsPerBar) : 0.0f, relaxed);
}

int SyncableClock::getTempo (bool fromMessageThread) const noexcept
{
    return (fromMessageThread ? pendingTempo : tempo).load (relaxed);
}

float SyncableClock::getGateRatio (bool fromMessageThread) const noexcept
{
    return (fromMessageThread ? pendingGateRatio : gateRatio).load (relaxed);
}

int SyncableClock::getTempoSource (bool fromMessageThread) const noexcept
{
    return (fromMessageThread ? pendingTempoSource : tempoSource).load (relaxed);
}

//==============================================================================
void SyncableClock::applyPendingSettings() noexcept
{
    // The exchange reads and clears the flag in one step, before the value is loaded, so a later
    // write raises it again for the next call.
    if (sourcePending.exchange (false, std::memory_order_acquire))
        tempoSource.store (pendingTempoSource.load (relaxed), relaxed);

    if (gatePending.exchange (false, std::memory_order_acquire))
        gateRatio.store (pendingGateRatio.load (relaxed), relaxed);

    if (tempoPending.exchange (false, std::memory_order_acquire))
    {
        const int value = pendingTempo.load (relaxed);
        tempo.store (value, relaxed);
        // The message side of setTempo leaves the reciprocal alone, so it has to follow the tempo
        // here.
        tempoReciprocal.store (1.0f / static_cast<float> (value), relaxed);
    }

    // Raised even when no flag was set, so changes to the rate factor or the owner's timing are
    // picked up too.
    recalc = true;
}

void SyncableClock::recalculate (int position) noexcept
{
    if (! recalc)
        return;

    switch (tempoSource.load (relaxed))
    {
        case Internal: recalculateInternal (position); break;
        case External: recalculateExternal (position); break;
        default: break;
    }
}

void SyncableClock::recalculateInternal (int pos) noexcept
{
    // A step of 4 / n beats at the clock's own tempo.
    const float p = rateFactor.load (relaxed) * 4.0f * owner.getSamplesPerMinute() * tempoReciprocal.load (relaxed);
    // With 16 steps per bar, 2880000 samples per minute and tempo 120, p is 4 / 16 * 2880000 / 120
    // = 6000; a gate ratio of 0.5 gives gate 3000 and rest 3000.
    period = roundHalfUp (p);
    gateLength = roundHalfUp (p * gateRatio.load (relaxed));
    // Taken as a difference, so gate and rest add up to exactly one period whatever the rounding.
    restLength = period - gateLength;

    // Must precede normaliseLastTick, which divides by period.
    if (restWithoutPeriod())
        return;

    normaliseLastTick();

    if (pos < lastTick + gateLength)
    {
        nextEvent = lastTick + (gateOn ? gateLength : period);
    }
    else if (pos > lastTick + period)
    {
        // The whole step has already passed, as after a switch to a shorter period, so the next
        // event is due now.
        nextEvent = pos;
    }
    else
    {
        // Uses the old nextEvent, so it must come before the reassignment below.
        if (gateOn)
            post (EventCode::ClockGateOff, nextEvent);
        nextEvent = lastTick + period;
        gateOn = false;
    }
}

void SyncableClock::recalculateExternal (int pos) noexcept
{
    // A step of 1 / n of the host's bar, aligned to the bar position.
    const float p = rateFactor.load (relaxed) * owner.getBarLength();
    gateLength = roundHalfUp (gateRatio.load (relaxed) * p);
    period = roundHalfUp (p);
    restLength = period - gateLength;

    if (restWithoutPeriod())
        return;

    normaliseLastTick();

    // phase is how far pos lies into the current step. With p = 6000, gate 3000 and phase 1000, an
    // open gate closes 2000 samples after pos.
    const float phase = wrapDown (static_cast<float> (pos) + owner.getBarPosition(), p);

    if (phase == 0.0f)
    {
        if (gateOn)
            post (EventCode::ClockGateOff, pos);
        gateOn = false;
        // A step starts exactly here: with the gate marked off, the next tick posts the gate-on at
        // pos.
        nextEvent = pos;
    }
    else if (static_cast<float> (gateLength) > phase)
    {
        // Inside the gate part of the step.
        if (gateOn)
        {
            nextEvent = pos + gateLength - roundHalfUp (phase);
        }
        else if ((pos - lastTick - gateLength) > (restLength >> 1))
        {
            // Joins the step late, but only once more than half a rest has passed since the last
            // gate's end; otherwise the clock waits for the next step, which avoids a quick
            // retrigger.
            post (EventCode::ClockGateOn, pos);
            lastTick = pos;
            gateOn = true;
            nextEvent = pos + gateLength - roundHalfUp (phase);
        }
        else
        {
            nextEvent = pos + roundHalfUp (p - phase);
        }
    }
    else
    {
        // In the rest part.
        if (gateOn && (pos - lastTick) > (gateLength >> 1))
        {
            post (EventCode::ClockGateOff, pos);
            gateOn = false;
            nextEvent = pos + roundHalfUp (p - phase);
        }
        else if (gateOn)
        {
            // The gate opened only recently, so it is held into the next step. phase - p is
            // negative: with p = 6000, gate 3000 and phase 4000 it closes 5000 samples on, at the
            // end of the next step's gate.
            nextEvent = pos + gateLength - roundHalfUp (phase - p);
        }
        else
        {
            nextEvent = pos + roundHalfUp (p - phase);
        }
    }
}

bool SyncableClock::restWithoutPeriod() noexcept
{
    if (period > 0)
        return false;

    // Nothing to step by: no tick inside any block until a usable period arrives. The
    // last tick stays within the span so its arithmetic never overflows.
    lastTick = std::max (lastTick, -maxSpan);
    nextEvent = maxSpan;
    return true;
}

void SyncableClock::normaliseLastTick() noexcept
{
    // Add whole periods until lastTick + period >= 0, in one step.
    const std::int64_t behind = -(static_cast<std::int64_t> (lastTick) + period);
    if (behind > 0)
    {
        // Rounds up: lastTick -20000 with period 6000 is 14000 behind, so 3 steps bring it to
        // -2000. The 64-bit type keeps the sums from overflowing.
        const std::int64_t steps = (behind + period - 1) / period;
        lastTick = static_cast<int> (lastTick + steps * period);
    }
}

void SyncableClock::tick() noexcept
{
    // With no rest the gate never closes here; each tick posts another gate-on one period later.
    if (gateOn && restLength != 0)
    {
        gateOn = false;
        post (EventCode::ClockGateOff, nextEvent);
        nextEvent += restLength;
    }
    else
    {
        gateOn = true;
        post (EventCode::ClockGateOn, nextEvent);
        lastTick = nextEvent;
        nextEvent += gateLength;
    }
}

void SyncableClock::rebase (int samples) noexcept
{
    // The floor stops repeated calls from driving lastTick below the int range while no tick
    // renews it.
    lastTick = std::max (lastTick - samples, -2 * maxSpan);
    nextEvent -= samples;
}

void SyncableClock::post (int code, int time) noexcept
{
    owner.post (code, index, time);
}
