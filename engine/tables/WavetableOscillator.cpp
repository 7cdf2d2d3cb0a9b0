#include "engine/tables/WavetableOscillator.h"

#include <cmath>

const float* WavetableOscillator::centRatios() noexcept
{
    struct Table
    {
        float values[numCentRatios];
        Table()
        {
            for (int c = 0; c < numCentRatios; ++c)
                values[c] = (float) std::pow (2.0, c / 1200.0);
        }
    };
    static const Table table;
    return table.values;
}

WavetableOscillator::WavetableOscillator() noexcept
{
    centRatios();   // filled here, never first on the audio thread
}

void WavetableOscillator::setSampleRate (float newRate) noexcept
{
    if (newRate == sampleRate)
        return;

    sampleRate = newRate;
    sampleCounter = counterReload = (int) (newRate / 10.0f);
    updateIncrement();
}

void WavetableOscillator::updateIncrement() noexcept
{
    if (sampleRate <= 0.0f)
    {
        increment = 0.0f;
        return;
    }

    increment = 256.0f / sampleRate * frequency;
    if (increment > 128.0f)
        increment = 128.0f;
}

void WavetableOscillator::setTable (const TableBase* newTable) noexcept
{
    if (newTable != table)
    {
        table = newTable;
        extractedFrame = -1;
    }
}

void WavetableOscillator::extractFrame() noexcept
{
    if (table == nullptr)
        return;

    // Clear the flag before reading, so a rebuild that lands after the read raises it
    // again and is picked up next time.
    const bool contentChanged = table->isReaderFlagSet (readerIndex) && table->takeReaderFlag (readerIndex);
    const int bins = table->getBinLimit (frequency);

    if (contentChanged || frame != extractedFrame || bins != extractedBins)
    {
        table->getFrame (frequency, frame, frameBuffer);
        extractedFrame = frame;
        extractedBins = bins;
    }
}

void WavetableOscillator::setFrequency (float newFrequency) noexcept
{
    if (newFrequency == frequency && (table == nullptr || ! table->isReaderFlagSet (readerIndex)))
        return;

    frequency = newFrequency;
    extractFrame();
    updateIncrement();
}

void WavetableOscillator::retune (float newFrequency) noexcept
{
    if (newFrequency != frequency)
    {
        frequency = newFrequency;
        updateIncrement();
    }
    extractFrame();
}

void WavetableOscillator::render (float* out, int numSamples) noexcept
{
    if (table == nullptr)
    {
        for (int i = 0; i < numSamples; ++i)
            out[i] = 0.0f;
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const float value = readHermite();
        advancePhase();
        out[i] = value < -1.0f ? -1.0f : (value > 1.0f ? 1.0f : value);
    }
}
