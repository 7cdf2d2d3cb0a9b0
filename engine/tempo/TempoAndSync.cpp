/*
 * Runs the clocks and LFO sync elements through each block and keeps the bar they follow.
 * beginBlock takes over settings and reads the play head, processUpTo recalculates the elements
 * and ticks the clocks up to a position, and advance finishes the block and shifts bar and clock
 * positions to the next one. `processed` marks how far the block has been handled, while
 * `positionKnown` tells whether the bar position was already read for it.
 */
#include "engine/tempo/TempoAndSync.h"

#include "engine/tempo/TempoMath.h"

#include <algorithm>

using tessel::tempo_math::wrapDown;

namespace
{
// Until the host prepares us: a common rate, so the bar has a length from the start.
constexpr float startSampleRate = 44100.0f;
}

TempoAndSync::TempoAndSync()
{
    clocks[EnvelopeRepeatClock] = std::make_unique<SyncableClock> (EnvelopeRepeatClock, *this);
    clocks[ArpeggiatorClock] = std::make_unique<SyncableClock> (ArpeggiatorClock, *this);
    // Both LFO elements hold a reference to clock 0, so the clocks must exist first.
    lfoSync[0] = std::make_unique<SyncableLfo> (0, *this, *clocks[EnvelopeRepeatClock]);
    lfoSync[1] = std::make_unique<SyncableLfo> (1, *this, *clocks[EnvelopeRepeatClock]);

    sampleRate = startSampleRate;
    samplesPerMinute = startSampleRate * 60.0f;
    barLength = samplesPerMinute * beatsPerBar / tempo.load();
}

TempoAndSync::~TempoAndSync() = default;

void TempoAndSync::prepare (float newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    blockSize = maximumBlockSize;
    samplesPerMinute = newSampleRate * 60.0f;
}

void TempoAndSync::beginBlock() noexcept
{
    clearBlockFlags();

    for (auto& clock : clocks)
        clock->applyPendingSettings();
    for (auto& lfo : lfoSync)
        lfo->applyPendingSettings();

    // Tested after the pending settings are applied, so a source or mode changed since the last
    // block counts at once, before the play head is read.
    const bool follows = lfoSync[1]->getSyncMode() >= SyncableLfo::Midi
                      || lfoSync[0]->getSyncMode() >= SyncableLfo::Midi
                      || clocks[1]->getTempoSource (false) == SyncableClock::External
                      || clocks[0]->getTempoSource (false) == SyncableClock::External;
    synced.store (follows, std::memory_order_relaxed);

    processed = 0;
    updateFromPlayHead();
}

void TempoAndSync::processUpTo (int samplePosition) noexcept
{
    if (processed >= samplePosition)
        return;

    // The message thread can raise the synced flag after beginBlock has read the play head without
    // taking a bar position. Reading again here supplies one before the elements are recalculated.
    if (isSynced() && ! positionKnown)
        updateFromPlayHead();

    // The clocks come first because the LFO elements read clock 0's last tick and period.
    clocks[0]->recalculate (processed);
    clocks[1]->recalculate (processed);
    lfoSync[0]->process();
    lfoSync[1]->process();

    // Two ticks move a clock on by its period, so with a positive period both loops end;
    // a clock without one does not tick.
    while (clocks[1]->getPeriod() > 0 && clocks[1]->getNextEvent() < samplePosition)
        clocks[1]->tick();
    while (clocks[0]->getPeriod() > 0 && clocks[0]->getNextEvent() < samplePosition)
        clocks[0]->tick();

    processed = samplePosition;
}

void TempoAndSync::advance (int samples) noexcept
{
    // Ticks the gates still due in this block. It must run before the rebase, which makes the
    // clock positions count from the next block.
    processUpTo (samples);

    // Moves the bar on by the block's length, so the position keeps running even when the play
    // head gives no new one.
    if (isSynced())
        barPosition = wrapDown (barPosition + static_cast<float> (samples), barLength);

    for (auto& clock : clocks)
        clock->rebase (samples);
}

void TempoAndSync::post (int code, int value, int time) noexcept
{
    if (! eventSink)
        return;

    // A negative time would read as "no event" to the consumers and end their reading of
    // the block, so times stay inside 0 .. blockSize - 1.
    const int t = std::max (0, std::min (time, blockSize - 1));
    eventSink (AudioThreadRow, code, ParameterValue (value), t);
}

//==============================================================================
Zen_TempoAndSync::Zen_TempoAndSync (std::function<float()> internalTempoSource)
    : internalTempo (std::move (internalTempoSource))
{
}

void Zen_TempoAndSync::prepare (float newSampleRate, int maximumBlockSize)
{
    TempoAndSync::prepare (newSampleRate, maximumBlockSize);
    // At 48000 Hz, 4 beats and 120 beats per minute the bar is 48000 * 60 * 4 / 120 = 96000
    // samples.
    barLength = samplesPerMinute * beatsPerBar / tempo.load();
}

void Zen_TempoAndSync::clearBlockFlags()
{
    tempoKnown = false;
    positionKnown = false;
}

void Zen_TempoAndSync::updateFromPlayHead()
{
    if (playHead == nullptr)
        return;

    const auto position = playHead->getPosition();
    if (! position.hasValue())
        return;

    const bool nowPlaying = position->getIsPlaying();
    transportChanged = nowPlaying != playing;
    playing = nowPlaying;

    const float current = tempo.load (std::memory_order_relaxed);
    // The internal tempo is the fallback: a host tempo above 0 replaces it, a missing, zero or
    // negative one does not.
    float newTempo = internalTempo ? internalTempo() : current;
    if (const auto bpm = position->getBpm(); bpm.hasValue() && *bpm > 0.0)
        newTempo = static_cast<float> (*bpm);

    // A time-signature change alone is not taken; it comes with the next tempo change.
    if (newTempo != current)
    {
        tempo.store (newTempo, std::memory_order_relaxed);

        if (const auto signature = position->getTimeSignature(); signature.hasValue())
        {
            // Beats counted as numerator x (denominator / 4) in integers: 6/8 gives 12.
            const int beats = signature->numerator * (signature->denominator >> 2);
            if (beats > 0)
                beatsPerBar = static_cast<float> (beats);
        }

        // Uses the beats just taken, so a 6/8 bar at 120 beats per minute and 48000 Hz becomes 12
        // * 2880000 / 120 = 288000 samples.
        barLength = beatsPerBar * samplesPerMinute / newTempo;
    }

    tempoKnown = true;

    if (! isSynced())
        return;

    if (playing)
    {
        if (const auto ppq = position->getPpqPosition(); ppq.hasValue() && *ppq != static_cast<double> (lastPpq))
        {
            lastPpq = static_cast<float> (*ppq);
            // Without a reported bar start the position stands in for it, which puts the current
            // point at the start of a bar.
            const double barStart = position->getPpqPositionOfLastBarStart().orFallback (static_cast<double> (lastPpq));
            const auto beatsIntoBar = static_cast<float> (static_cast<double> (lastPpq) - barStart);
            // Beats to samples: 2 beats at 120 beats per minute and 48000 Hz are 2 * 60 / 120 *
            // 48000 = 48000 samples.
            barPosition = beatsIntoBar * 60.0f / tempo.load (std::memory_order_relaxed) * sampleRate;
        }
    }

    barPosition = wrapDown (barPosition, barLength);
    positionKnown = true;
}
