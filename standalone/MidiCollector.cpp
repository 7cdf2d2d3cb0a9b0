/*
 * Queues timestamped MIDI messages under a spin lock and empties the whole queue into one audio
 * block. Adding turns an arrival time into a sample offset from the first waiting message;
 * collecting turns offsets into ages, and ages into positions in the block. Both conversions use
 * the rate that reset() sets.
 */
#include "standalone/MidiCollector.h"

namespace tessel
{
namespace
{
constexpr int squeezedBlocks = 32;
}

void MidiCollector::reset (double newSampleRate)
{
    const juce::SpinLock::ScopedLockType sl (lock);
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 0.0;
    incoming.clear();
    pending = false;
}

void MidiCollector::ensureStorageAllocated (size_t bytes)
{
    const juce::SpinLock::ScopedLockType sl (lock);
    incoming.ensureSize (bytes);
}

void MidiCollector::addMessageToQueue (const juce::MidiMessage& message)
{
    const juce::SpinLock::ScopedLockType sl (lock);
    if (sampleRate <= 0.0)
        return;

    const auto arrivalMs = message.getTimeStamp() * 1000.0;
    // An empty queue restarts the time origin, so offsets stay small however long the program
    // runs.
    if (incoming.isEmpty())
        firstArrivalMs = arrivalMs;

    const auto sampleNumber = (int) ((arrivalMs - firstArrivalMs) * 0.001 * sampleRate);
    incoming.addEvent (message, sampleNumber);

    // Messages nobody collected for over a second are dropped, so the queue cannot grow
    // without end while no device runs.
    if (sampleNumber > sampleRate)
        incoming.clear (0, sampleNumber - (int) sampleRate);

    pending.store (true, std::memory_order_release);
}

void MidiCollector::removeNextBlockOfMessages (juce::MidiBuffer& destination, int numSamples)
{
    if (! pending.load (std::memory_order_acquire) || numSamples <= 0)
        return;

    const juce::SpinLock::ScopedTryLockType sl (lock);
    if (! sl.isLocked())
        return;

    // Ages in samples at the end of this block.
    const auto nowInSamples = (juce::Time::getMillisecondCounterHiRes() - firstArrivalMs) * 0.001 * sampleRate;
    const auto ageOf = [&] (int sampleNumber) { return juce::jmax (0.0, nowInSamples - sampleNumber); };

    // With 100 samples and an oldest age of 400, the factor is 0.25: ages 400 and 200 land at 0
    // and 50. At age 6400 the divisor stops at 3200, and positions below zero are clamped to 0.
    auto squeeze = 1.0;
    if (! incoming.isEmpty())
    {
        const auto oldest = ageOf (incoming.getFirstEventTime());
        if (oldest > numSamples)
            squeeze = numSamples / juce::jmin (oldest, (double) numSamples * squeezedBlocks);
    }

    for (const auto meta : incoming)
    {
        const auto position = numSamples - juce::roundToInt (ageOf (meta.samplePosition) * squeeze);
        destination.addEvent (meta.data, meta.numBytes, juce::jlimit (0, numSamples - 1, position));
    }

    incoming.clear();
    pending.store (false, std::memory_order_relaxed);
}
}
