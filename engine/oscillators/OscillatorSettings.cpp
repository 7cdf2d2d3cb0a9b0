/*
 * Builds the block's list of waveform segments, each holding the types in force up to its end
 * sub-block. After clearSegments, setWaveType calls must come in rising sub-block order and
 * closeSegment last, before the bank reads the list. Mix values and rates are latched here too.
 */
#include "engine/oscillators/OscillatorSettings.h"

#include "engine/oscillators/Oscillators.h"

void OscillatorSettings::allocateSegments (int maxSubBlocks)
{
    // One more than the sub-blocks: a change in every sub-block (the first included)
    // still leaves room for the closing segment, so no stretch of a block goes unrendered.
    segments.assign ((size_t) (maxSubBlocks + 1), Segment { 0, 0, 0, 0 });
    segmentCount = 0;
}

void OscillatorSettings::appendSegment (int endSubBlock) noexcept
{
    if (segmentCount < (int) segments.size())
        segments[(size_t) segmentCount++] = { osc1Type, osc2Type, noiseType, endSubBlock };
}

void OscillatorSettings::setWaveType (int kind, int value, int subBlock) noexcept
{
    int& current = kind == noiseKind ? noiseType : (kind == osc1Kind ? osc1Type : osc2Type);
    if (value == current)
        return;

    // Changes at the same sub-block share one segment: if oscillator 1 and then the noise change
    // at 3, the first call stores the old types up to 3, and the second finds that end and only
    // replaces its value.
    if (segmentCount == 0 || segments[(size_t) (segmentCount - 1)].endSubBlock != subBlock)
        appendSegment (subBlock);

    current = value;

    if (kind != noiseKind && value == 10 && bank != nullptr)
        bank->attachWavetable (kind - 1);
}

void OscillatorSettings::closeSegment (int subBlock) noexcept
{
    if (segmentCount == 0 || segments[(size_t) (segmentCount - 1)].endSubBlock != subBlock)
        appendSegment (subBlock);
}

void OscillatorSettings::applyMixChanges() noexcept
{
    if (oscMixPending != oscMix)
    {
        oscMix = oscMixPending;
        oscMixFactor = (float) oscMix * 0.01f;
    }
    noiseMix = noiseMixPending;
    mixChanged = 0;
}

void OscillatorSettings::setSampleRate (float fs)
{
    pwmSweepRate = 0.23712f / fs;
    if (bank != nullptr)
    {
        bank->getMipMap().setSampleRate (fs);
        bank->setSampleRate (fs);
    }
}
